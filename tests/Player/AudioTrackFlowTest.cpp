// The controller and a film with two audio tracks: the Audio track submenu, the choice kept
// per film, and preferred languages, on the real media graph under Qt offscreen.
#include "Platform/Media/MediaGraph.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Settings/QorvaSettings.h"
#include "support/MediaClips.h"
#include "support/QtTestApp.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace {

class AudioTrackFlowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The two-track film is made once per suite; if ffmpeg fails, every test stops here.
        TestApp("audio_track_flow_tests");
        ASSERT_TRUE(TwoTracks().Made) << "ffmpeg could not make the film";
    }

    // Each test points the player's registry at its own folder.
    void SetUp() override { setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1); }
    void TearDown() override { Stop(); }

    // The player opened on the film with the settings in settingsFile.
    TQorvaPlayer& Start(const std::string& settingsFile)
    {
        // A message box answers false at once, so no dialog waits for a user. A load that takes
        // more than 10000 ms is only recorded as a failure, and the player is still returned.
        TQorvaPlayer& player = CreateQorvaPlayer({TwoTracks().File}, settingsFile);
        player.MessageBox = [](const std::string&, const std::string&, TMessageKind) { return false; };
        View = std::make_unique<TPlayerView>(player.Settings.get(), false);
        player.Initialize(View.get());
        EXPECT_TRUE(ProcessUntil([&] { return player.Frame()->IsLoaded() && player.Frame()->Graph(); }, 10000));
        return player;
    }

    void Stop()
    {
        // Stop runs both from the tests and from TearDown. Checking View makes the second call do
        // nothing.
        if (View) {
            FreeQorvaPlayer();
            View.reset();
        }
    }

    std::vector<QAction*> TrackItems() const
    {
        QMenu* menu = View->MenuItem(PlayerMenu::MenuAudioTrack)->menu();
        auto actions = menu->actions();
        return {actions.begin(), actions.end()};
    }

    TempFolder Folder;
    std::unique_ptr<TPlayerView> View;
};

TEST_F(AudioTrackFlowTest, ChosenTrackPlaysAndIsRememberedForTheFilm)
{
    std::string settings = Folder / "QorvaPlayer.ini";
    TQorvaPlayer& player = Start(settings);
    auto items = TrackItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->text().toStdString(), "Polski (pl)");
    EXPECT_EQ(items[1]->text().toStdString(), "Director's commentary (en)");
    EXPECT_TRUE(items[0]->isChecked()) << "the film's first track plays without a choice";
    EXPECT_TRUE(View->MenuItem(PlayerMenu::MenuAudioTrack)->isEnabled());

    // Triggering the item must switch the graph to track 1 and move the check mark to it.
    items[1]->trigger();
    EXPECT_EQ(player.Frame()->Graph()->CurrentAudioTrack(), 1);
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[0]->isChecked());
    Stop();

    // The same settings file and registry folder, so the choice made above must come back.
    TQorvaPlayer& again = Start(settings);
    EXPECT_EQ(again.Frame()->Graph()->CurrentAudioTrack(), 1) << "the film's track is remembered";
    EXPECT_TRUE(TrackItems()[1]->isChecked());
}

TEST_F(AudioTrackFlowTest, PreferredLanguageChoosesTheTrackOfANewFilm)
{
    // "eng, pl" picks track 1 because the first preference that matches wins. "de, POL" picks
    // track 0, so the match ignores case and takes the three-letter code. "fr" matches nothing, so
    // the first track plays.
    for (auto [preferred, track] : {std::pair{"eng, pl", 1}, std::pair{"de, POL", 0}, std::pair{"fr", 0}}) {
        SCOPED_TRACE(preferred);
        std::string settings = Folder / (std::string(preferred) + ".ini");
        {
            // The preference is saved to its own file before the player reads it.
            TSettings stored(settings);
            stored.Load();
            stored.PreferredAudioLanguages = preferred;
            ASSERT_TRUE(stored.Save());
        }
        TQorvaPlayer& player = Start(settings);
        EXPECT_EQ(player.Frame()->Graph()->CurrentAudioTrack(), track);
        Stop();
    }
}

} // namespace
