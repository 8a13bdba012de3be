// The AC3 decoder's registry values in a registry kept in a temp folder.
#include "Platform/Registry.h"
#include "Settings/AudioDecoderSettings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

TEST(AudioDecoderSettings, WriteCreatesTheKeyAndReadsBack)
{
    TempFolder folder;
    // Points the registry at the temp folder, so the test starts with no key.
    setenv("QORVA_REGISTRY_DIR", folder.Path.c_str(), 1);
    EXPECT_EQ(ReadDecoderValue(dvAudio), -1) << "no key yet";
    // Without the create flag, a write to a missing key fails. With the flag the key is made, and
    // later writes need no flag.
    EXPECT_FALSE(WriteDecoderValue(dvAudio, 5, false)) << "the key is only made when asked";
    EXPECT_EQ(ReadDecoderValue(dvAudio), -1);
    EXPECT_TRUE(WriteDecoderValue(dvAudio, 5, true));
    EXPECT_TRUE(WriteDecoderValue(dvKaraoke, 2, false));
    EXPECT_EQ(ReadDecoderValue(dvAudio), 5);
    EXPECT_EQ(ReadDecoderValue(dvKaraoke), 2);
    // The value id 7 is refused and reads as missing.
    EXPECT_FALSE(WriteDecoderValue(7, 1, true));
    EXPECT_EQ(ReadDecoderValue(7), -1);

    TRegistry registry(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\InterVideo\\WinDVD", false));
    // A string stored under the audio value's name reads back as -1.
    registry.WriteString("AUDIO", "six");
    EXPECT_EQ(ReadDecoderValue(dvAudio), -1) << "a value of another type reads as missing";
    unsetenv("QORVA_REGISTRY_DIR");
}
