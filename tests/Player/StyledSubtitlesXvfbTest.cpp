// Styled ASS subtitles on a real X desktop, as the user sees them: the sign at the top and the
// dialogue at the bottom in their own colours, edits shown, the Lector still reading, and the
// plain captions back when the styled drawing is switched off.
#include "Player/Frame/PlayerFrame.h"
#include "Player/LectorFlow.h"
#include "Settings/QorvaSettings.h"
#include "Subtitles/TextCaptionList.h"
#include "Subtitles/Window/SubtitleForm.h"
#include "support/CaptionedFilm.h"
#include "support/PlayerSession.h"
#include "support/ScreenLook.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A red sign at the top (\an8) and yellow dialogue at the bottom, from 1 s to 4 s.
const char* const Script =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
    "MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,36,&H0000FFFF,&H000000FF,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,2,0,2,10,10,20,1\n"
    "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:04.00,Default,,0,0,0,,{\\an8\\c&H0000FF&}SIGN\n"
    "Dialogue: 0,0:00:01.00,0:00:04.00,Default,,0,0,0,,Hello there\n";

struct TLook {
    int TopRed = 0;        // the sign's red in the picture's top third
    int BottomYellow = 0;  // the dialogue's yellow in its bottom third
    int Lime = 0;          // the plain captions' colour anywhere over the player
};

class StyledSubtitlesXvfb : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartQtOnXvfbDesktop("styled_subtitles_xvfb_tests")); }

    void SetUp() override
    {
        setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1);
        ASSERT_TRUE(MakeCaptionedFilm(Folder, "", 150, Film, SettingsFile));
        std::filesystem::remove(Folder / "film.srt");
        Folder.Write("film.ass", Script);
    }

    TLook Look(const std::string& name)
    {
        QImage shot = GrabScreen(QString::fromStdString("styled-" + name));
        // The film's blue on the screen: where Qt believes the window is lags behind the window
        // manager's moves on a loaded machine.
        QRect area;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                QRgb pixel = shot.pixel(x, y);
                if (qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) > 150)
                    area |= QRect(x, y, 1, 1);
            }
        int third = area.height() / 3;
        TLook look;
        look.TopRed = CountPixels(shot, area.adjusted(0, 0, 0, -2 * third),
                                  [](int r, int g, int b) { return r > 180 && g < 80 && b < 80; });
        look.BottomYellow = CountPixels(shot, area.adjusted(0, 2 * third, 0, 0),
                                        [](int r, int g, int b) { return r > 180 && g > 180 && b < 80; });
        look.Lime = CountPixels(shot, area, [](int r, int g, int b) { return g > 200 && r < 80 && b < 80; });
        return look;
    }

    // Waits until the screen looks as wanted (the picture is drawn anew after each change).
    TLook LookUntil(const std::string& name, const std::function<bool(const TLook&)>& wanted)
    {
        TLook look;
        ProcessUntil([&] { return wanted(look = Look(name)); }, 10000);
        return look;
    }

    TempFolder Folder;
    std::string Film, SettingsFile;
    PlayerSession Session;
};

} // namespace

TEST_F(StyledSubtitlesXvfb, SignOnTopDialogueBelowEditsShownPlainWhenSwitchedOff)
{
    TQorvaPlayer& player = Session.Start(SettingsFile, {Film});
    std::vector<std::string> spoken;
    player.Settings->TTSEnabled = true;
    player.Lector().ReplaceSpeaking([&](const std::string& text) { spoken.push_back(text); });
    TDShowPlayerFrame& frame = *Session.View->Frame();
    ASSERT_TRUE(ProcessUntil([&] { return frame.IsPlaying(); }, 10000));
    ASSERT_TRUE(player.StyledMode());
    ASSERT_EQ(player.CaptionList->Count(), 2) << "the caption list is read from the script as before";

    // Played through the captions: the Lector reads them though no plain caption shows.
    ASSERT_TRUE(ProcessUntil([&] { return frame.FilePosition() > 1.6; }, 10000));
    frame.Pause();
    EXPECT_NE(std::find(spoken.begin(), spoken.end(), "Hello there"), spoken.end());

    frame.SetFilePosition(2.0);
    TLook look = LookUntil("shown", [](const TLook& l) { return l.TopRed > 100 && l.BottomYellow > 100; });
    EXPECT_GT(look.TopRed, 100) << "the sign is at the top, in red";
    EXPECT_GT(look.BottomYellow, 100) << "the dialogue is at the bottom, in yellow";
    EXPECT_EQ(look.Lime, 0) << "no plain caption on top of the styled ones";
    EXPECT_FALSE(player.SubtitleWindow->isVisible());

    frame.SetFilePosition(0.5);
    look = LookUntil("before", [](const TLook& l) { return l.TopRed == 0 && l.BottomYellow == 0; });
    EXPECT_EQ(look.TopRed + look.BottomYellow, 0) << "nothing before the captions start";

    // An edit of the sign's text in the caption list shows in the styled picture.
    frame.SetFilePosition(2.0);
    int signBefore = LookUntil("shown-again", [](const TLook& l) { return l.TopRed > 100; }).TopRed;
    TFilmCaptionList& list = *player.CaptionList;
    list.Lock();
    for (int i = 0; i < list.Count(); ++i)
        if (list.Get(i)->GetText() == "SIGN")
            list.Get(i)->SetText("A MUCH LONGER SIGN");
    list.Edited();
    list.Unlock();
    look = LookUntil("edited", [&](const TLook& l) { return l.TopRed > 2 * signBefore; });
    EXPECT_GT(look.TopRed, 2 * signBefore) << "the edited sign is drawn";
    EXPECT_GT(look.BottomYellow, 100) << "the dialogue keeps its style";

    // Switched off: the same captions as plain outlined captions, no styled sign.
    player.ToggleStyledSubtitles();
    EXPECT_FALSE(player.Settings->StyledSubtitles);
    EXPECT_FALSE(player.StyledMode());
    look = LookUntil("plain", [](const TLook& l) { return l.Lime > 100 && l.TopRed == 0; });
    EXPECT_GT(look.Lime, 100) << "the plain captions show";
    EXPECT_EQ(look.TopRed, 0);
    EXPECT_EQ(look.BottomYellow, 0);

    // And on again.
    player.ToggleStyledSubtitles();
    look = LookUntil("styled-again", [](const TLook& l) { return l.TopRed > 100 && l.Lime == 0; });
    EXPECT_GT(look.TopRed, 100);
    EXPECT_EQ(look.Lime, 0);
}
