// The AC3 decoder's registry values.
#include "Settings/AudioDecoderSettings.h"

#include "Platform/Registry.h"

namespace {

const char* const DecoderKey = "\\SOFTWARE\\InterVideo\\WinDVD";
// Indexed by dvAudio and dvKaraoke; the range checks in both functions keep the index inside these
// two names.
const char* const ValueNames[] = {"AUDIO", "KARAOKE"};

} // namespace

int ReadDecoderValue(int index)
{
    if (index < dvAudio || index > dvKaraoke)
        return -1;
    try {
        TRegistry registry(HKEY_LOCAL_MACHINE);
        // A value stored with a non-integer data type counts as missing and gives -1, just as a
        // missing key does.
        if (!registry.OpenKeyReadOnly(DecoderKey) || registry.GetDataType(ValueNames[index]) != rdInteger)
            return -1;
        return registry.ReadInteger(ValueNames[index]);
    } catch (const ERegistryException&) {
        return -1;
    }
}

bool WriteDecoderValue(int index, int value, bool createKey)
{
    if (index < dvAudio || index > dvKaraoke)
        return false;
    try {
        TRegistry registry(HKEY_LOCAL_MACHINE);
        // With createKey false, a missing key makes the write fail instead of creating it.
        if (!registry.OpenKey(DecoderKey, createKey))
            return false;
        registry.WriteInteger(ValueNames[index], value);
    } catch (const ERegistryException&) {
        return false;
    }
    // Success is judged by reading the value back, so true means the registry now holds exactly
    // value.
    return ReadDecoderValue(index) == value;
}
