// The playback frame under Qt offscreen with the real media graph (pictures drawn by the frame).
#include "Platform/Registry.h"
#include "Settings/AudioDecoderSettings.h"
#include "Player/Window/FilterGraphProperitesWindow.h"
#include "Player/Window/FilterPropertiesDialog.h"
#include "Player/Window/InterVideoAC3Form.h"
#include "Player/Frame/PlayerFrame.h"
#include "Settings/QorvaSettings.h"
#include "support/FileTimes.h"
#include "support/MediaClips.h"
#include "support/QtTestApp.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <sstream>

namespace {

// Reads the whole file as text. A missing file leaves the string empty, so a later find gives npos
// and the check fails instead of throwing.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the value of the first property of the element with this name. Returns "(none)" when
// there is no such property, which no expected value in these tests equals.
std::string PropertyValue(const TMediaGraph& graph, const std::string& element, const std::string& property)
{
    for (const auto& p : graph.Properties(element))
        if (p.Name == property)
            return p.Value;
    return "(none)";
}

// A 400 x 300 parent with a frame that fills it, the settings and the registry in a temp folder.
class PlayerFrameTest : public ::testing::Test {
protected:
    // Runs once for the suite. The Qt application must exist before any widget is made, and every
    // test needs the generated clips.
    static void SetUpTestSuite()
    {
        TestApp("player_frame_tests");
        ASSERT_TRUE(Clips().Made) << "gst-launch-1.0 could not make the clips";
    }

    // The registry and the trace are pointed at this test's own folder before the settings and the
    // frame are made. Sound goes to a fake sink with clock sync on, so playback takes real time
    // without audio hardware.
    void SetUp() override
    {
        setenv("QORVA_REGISTRY_DIR", (Folder / "registry").c_str(), 1);
        setenv("QORVA_TRACE", TracePath.c_str(), 1);
        Settings = std::make_unique<TSettings>(Folder / "QorvaPlayer.ini");
        Parent.resize(400, 300);
        Frame = new TDShowPlayerFrame(&Parent);
        Frame->setGeometry(0, 0, 400, 300);
        Frame->SetGraphMode(gmFile);
        Frame->SetLinkSettings(Settings.get());
        Frame->SetSinks("", "fakeaudiosink sync=true");
        // ChangedState and EndPlaying append to States in call order, with -1 marking the end of
        // the stream, so tests can compare whole sequences.
        Frame->ChangedState = [this](TDShowPlayerFrame* f) { States.push_back(f->State()); };
        Frame->EndPlaying = [this](TDShowPlayerFrame*) { States.push_back(-1); };
        // The proportion is read from Settings on every call, so a test that changes
        // ScreenProportionOnNewViewSize before Open sees it in the layout.
        Frame->OnChangeSize = [this](TDShowPlayerFrame*, TScreenProportion& p) {
            p = ScreenProportionFromInt(Settings->ScreenProportionOnNewViewSize);
        };
        // ErrorBox is static on the frame class. It is reassigned in each SetUp so boxes land in
        // this fixture's Boxes instead of showing a dialog.
        TDShowPlayerFrame::ErrorBox = [this](const std::string& text) { Boxes.push_back(text); };
    }

    void TearDown() override
    {
        // The frame goes first, while the Settings it was linked to still exist. The environment
        // is cleared so no value leaks into the next test.
        delete Frame;
        unsetenv("QORVA_TRACE");
        unsetenv("QORVA_REGISTRY_DIR");
        unsetenv("QORVA_ALSA_DEVICE");
    }

    bool WaitForEnd(int timeoutMs = 10000)
    {
        // Processes events until the newest recorded entry is the end marker. Returns false on
        // timeout.
        return ProcessUntil([&] { return !States.empty() && States.back() == -1; }, timeoutMs);
    }

    TempFolder Folder;
    // Declared after Folder, so the folder exists when this path is built from it.
    std::string TracePath = Folder / "trace.txt";
    std::unique_ptr<TSettings> Settings;
    QWidget Parent;
    TDShowPlayerFrame* Frame = nullptr;
    std::vector<int> States;  // states in order; -1 for EndPlaying
    std::vector<std::string> Boxes;
};

TEST_F(PlayerFrameTest, OpenReadsTheMediumWithoutPlaying)
{
    // With false, Open loads the medium and stops short of playing.
    ASSERT_TRUE(Frame->Open(Clips().VideoAvi, false));
    // Open closes and PlayMovieInWindow closes again: only the change to initialized is reported.
    EXPECT_EQ(States, (std::vector<int>{stInitialized}));
    EXPECT_EQ(Frame->FileName(), Clips().VideoAvi);
    EXPECT_EQ(Frame->FrameWidth(), 320);
    EXPECT_EQ(Frame->FrameHeight(), 240);
    EXPECT_TRUE(Frame->VideoRendererActive());
    EXPECT_DOUBLE_EQ(Frame->FrameRate(), 25.0);
    EXPECT_DOUBLE_EQ(Frame->FrameSpeed(), 1.0);
    EXPECT_NEAR(Frame->FileDuration(), 2.04, 0.05);
    EXPECT_DOUBLE_EQ(Frame->FilePosition(), 0.0);
    EXPECT_TRUE(Frame->HasVolumeControl());
    int volume = -1;
    EXPECT_TRUE(Frame->GetAudioVolume(volume));
    EXPECT_EQ(volume, 100);
    EXPECT_FALSE(Frame->FilterList().empty());
    EXPECT_TRUE(Frame->CanPause());
    EXPECT_FALSE(Frame->CanStop());
    // The stored proportion (sc1To1 by default) fits 4:3 into 4:3: the whole area.
    EXPECT_EQ(Frame->VideoRect(), (TVideoRect{0, 0, 400, 300}));
    // The trace shows that the stored mode was applied during Open.
    EXPECT_NE(ReadAll(TracePath).find("[TDShowPlayerFrame.SetScreenProportion] Setting \"sc1To1\" ScreenProportion mode"),
              std::string::npos);
}

TEST_F(PlayerFrameTest, EndOfStreamClosesTheGraphAndKeepsTheFile)
{
    ASSERT_TRUE(Frame->Open(Clips().VideoAvi, true));
    EXPECT_EQ(Frame->State(), stPlaying);
    // Drops what Open reported, so the comparison below holds only what end of stream causes.
    States.clear();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(States, (std::vector<int>{stStopped, stUninitialized, -1}));
    EXPECT_EQ(Frame->FileName(), Clips().VideoAvi);
    // At the end the graph is torn down (not loaded, no filters, zero width) while FileName stays,
    // which lets the Play below rebuild from it.
    EXPECT_FALSE(Frame->IsLoaded());
    EXPECT_TRUE(Frame->FilterList().empty());
    EXPECT_EQ(Frame->FrameWidth(), 0);
    // The trace records the end-of-stream notification code handed to the frame.
    EXPECT_NE(ReadAll(TracePath).find("TDShowPlayerFrame.WndProc] WM_GRAPHNOTIFY evCode = $1 (Param1=0, Param2=0)"),
              std::string::npos);
    // Play rebuilds the graph and starts from the beginning.
    ASSERT_TRUE(Frame->Play());
    EXPECT_EQ(Frame->State(), stPlaying);
    EXPECT_LT(Frame->FilePosition(), 0.5);
}

TEST_F(PlayerFrameTest, PauseStopAndPlayPause)
{
    ASSERT_TRUE(Frame->Open(Clips().VideoAvi, true));
    // Lets playback pass 0.3 s, so the Stop below shows the position reset to 0.
    ProcessUntil([&] { return Frame->FilePosition() > 0.3; }, 5000);
    ASSERT_TRUE(Frame->Pause());
    EXPECT_EQ(Frame->State(), stPaused);
    // Stop once said "paused" and kept the place.
    ASSERT_TRUE(Frame->Stop(false));
    EXPECT_EQ(Frame->State(), stStopped);
    EXPECT_DOUBLE_EQ(Frame->FilePosition(), 0.0);
    ASSERT_TRUE(Frame->PlayPause());
    EXPECT_EQ(Frame->State(), stPlaying);
    ASSERT_TRUE(Frame->PlayPause());
    EXPECT_EQ(Frame->State(), stPaused);
    ASSERT_TRUE(Frame->Stop(true));
    EXPECT_EQ(Frame->State(), stStopped);
    EXPECT_TRUE(Frame->Play());
    EXPECT_EQ(Frame->State(), stPlaying);
    // Close drops the graph. After it, Stop still reports success while PlayPause and Pause fail.
    Frame->Close();
    EXPECT_EQ(Frame->State(), stUninitialized);
    EXPECT_TRUE(Frame->Stop(true)) << "nothing loaded: nothing to stop";
    EXPECT_FALSE(Frame->PlayPause());
    EXPECT_FALSE(Frame->Pause());
}

TEST_F(PlayerFrameTest, SeekRules)
{
    ASSERT_TRUE(Frame->Open(Clips().VideoAvi, false));
    // Seek returns false when the target equals the current position, and also when nothing is
    // loaded.
    EXPECT_FALSE(Frame->Seek(false, 0.0)) << "already there";
    EXPECT_TRUE(Frame->Seek(false, 1.0));
    // The tolerance of 0.041 is just over one frame at 25 fps (0.04 s), so landing on a
    // neighbouring frame passes.
    EXPECT_NEAR(Frame->FilePosition(), 1.0, 0.041);
    EXPECT_FALSE(Frame->Seek(false, Frame->FilePosition()));
    EXPECT_TRUE(Frame->Seek(false, -5.0));
    EXPECT_DOUBLE_EQ(Frame->FilePosition(), 0.0) << "a negative target seeks to 0";
    // With the first argument true, the result is checked only after WaitForState. It may land
    // before 1.5 but never past it.
    EXPECT_TRUE(Frame->Seek(true, 1.5));
    TGraphState state;
    Frame->WaitForState(10000, state);
    EXPECT_LE(Frame->FilePosition(), 1.5 + 1e-6);
    Frame->SeekBy(0.25);
    double position = -1;
    // PositionChangedSinceLast is true once after SeekBy moved the position, then false on the
    // next call with nothing new.
    EXPECT_TRUE(Frame->PositionChangedSinceLast(position));
    EXPECT_FALSE(Frame->PositionChangedSinceLast(position));
    Frame->Close();
    EXPECT_FALSE(Frame->Seek(false, 1.0));
    EXPECT_DOUBLE_EQ(Frame->FilePosition(), 0.0);
}

TEST_F(PlayerFrameTest, SeekPastTheEndStopsCleanly)
{
    ASSERT_TRUE(Frame->Open(Clips().VideoAvi, true));
    // 99 s is far past the 2.04 s clip. The frame must still reach end of stream and end
    // uninitialized.
    Frame->SetFilePosition(99.0);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Frame->State(), stUninitialized);
}

TEST_F(PlayerFrameTest, VolumeInHundredthsOfDecibel)
{
    // Without a graph SetAudioVolume fails but still stores the value, and Open then applies it to
    // the new graph.
    EXPECT_FALSE(Frame->SetAudioVolume(50)) << "no graph";
    EXPECT_EQ(Frame->Volume(), 50);
    ASSERT_TRUE(Frame->Open(Clips().VideoAvi, false));
    int volume = -1;
    ASSERT_TRUE(Frame->GetAudioVolume(volume));
    EXPECT_EQ(volume, 50) << "the volume given before is applied to the new graph";
    // 150 is clamped to 100 in the stored volume.
    EXPECT_TRUE(Frame->SetAudioVolume(150));
    EXPECT_EQ(Frame->Volume(), 100);
    EXPECT_TRUE(Frame->SetAudioVolume(0));
    long level = 1;
    // Volume 0 becomes -10000 in the graph. The trace below shows 37 becoming -6300, in hundredths
    // of a decibel.
    ASSERT_TRUE(Frame->Graph()->GetVolume(level));
    EXPECT_EQ(level, -10000);
    EXPECT_TRUE(Frame->SetAudioVolume(37));
    ASSERT_TRUE(Frame->GetAudioVolume(volume));
    EXPECT_EQ(volume, 37);
    EXPECT_FALSE(Frame->SetAudioVolume(-1)) << "no lower clamp: the graph refuses it";
    EXPECT_NE(ReadAll(TracePath).find("[TDShowPlayerFrame.SetAudioVolume] Current Volume = 37 (-6300)"),
              std::string::npos);
}

TEST_F(PlayerFrameTest, RateSteps)
{
    ASSERT_TRUE(Frame->Open(Clips().VideoAvi, true));
    // Multiplying and then dividing by the same step returns to 1.0 within 1e-9, and playback
    // stays playing. A speed of 0 is refused and traced as a warning.
    ASSERT_TRUE(Frame->SetFrameSpeed(Frame->FrameSpeed() * 1.259921));
    EXPECT_NEAR(Frame->FrameSpeed(), 1.259921, 1e-9);
    EXPECT_EQ(Frame->State(), stPlaying);
    ASSERT_TRUE(Frame->SetFrameSpeed(Frame->FrameSpeed() / 1.259921));
    EXPECT_NEAR(Frame->FrameSpeed(), 1.0, 1e-9);
    EXPECT_FALSE(Frame->SetFrameSpeed(0));
    EXPECT_NE(ReadAll(TracePath).find("[TDShowPlayerFrame.SetFrameSpeed] warning: Result=False"), std::string::npos);
}

TEST_F(PlayerFrameTest, AudioOnlyHasNoVideoWindow)
{
    // Audio only: there is no video window, speed and rate report -1 and speed cannot be set, but
    // the volume works.
    ASSERT_TRUE(Frame->Open(Clips().AudioMp3, true));
    EXPECT_EQ(Frame->State(), stPlaying);
    EXPECT_FALSE(Frame->VideoRendererActive());
    EXPECT_EQ(Frame->VideoWindow(), nullptr);
    EXPECT_DOUBLE_EQ(Frame->FrameSpeed(), -1);
    EXPECT_DOUBLE_EQ(Frame->FrameRate(), -1);
    EXPECT_FALSE(Frame->SetFrameSpeed(2.0));
    EXPECT_TRUE(Frame->FilterList().empty()) << "the list is only made for a graph with a video window";
    EXPECT_TRUE(Frame->HasVolumeControl());
    ASSERT_TRUE(WaitForEnd());
}

TEST_F(PlayerFrameTest, RenderErrorsAreLoggedAndLeaveTheFrameUninitialized)
{
    // Each case pairs a file that cannot be rendered with the message expected in the trace after
    // the PlayMovieInWindow prefix. The folder case builds its message from the path.
    const std::pair<std::string, std::string> cases[] = {
        {Clips().EmptyAvi, "Error rendering file: Stream contains no data."},
        {Clips().TextAvi, "Error rendering file: Could not determine type of stream."},
        {Clips().UnsupportedAvi, "Error rendering file: Unsupported stream"},
        {Folder / "missing.avi", "Error rendering file: File not found"},
        {Folder.Path, "Error rendering file: \"" + Folder.Path + "\" is a folder"},
    };
    for (const auto& [file, text] : cases) {
        SCOPED_TRACE(file);
        // A failed Open still stores the file name and leaves the frame uninitialized, and Play
        // then fails too.
        EXPECT_FALSE(Frame->Open(file, true));
        EXPECT_EQ(Frame->State(), stUninitialized);
        EXPECT_EQ(Frame->FileName(), file);
        EXPECT_FALSE(Frame->Play());
        EXPECT_NE(ReadAll(TracePath).find("[TDShowPlayerFrame.PlayMovieInWindow] " + text),
                  std::string::npos);
    }
    EXPECT_TRUE(Boxes.empty()) << "render errors show no message box";
    // An empty name fails and also clears FileName.
    EXPECT_FALSE(Frame->Open("", true));
    EXPECT_EQ(Frame->FileName(), "");

    // A stream without a decoder: the rest plays, and the log says what is missing.
    ASSERT_TRUE(Frame->Open(Clips().PartialAvi, true));
    EXPECT_EQ(Frame->State(), stPlaying);
    // The video stream cannot play, so no video renderer is made while the rest of the file plays.
    EXPECT_FALSE(Frame->VideoRendererActive());
    EXPECT_NE(ReadAll(TracePath).find("Error rendering file: Cannot play back the video stream"), std::string::npos);
}

TEST_F(PlayerFrameTest, DiscModeFailsCleanlyUntilDiscsArePlayed)
{
    // In disc mode, opening a plain file fails and leaves the frame uninitialized.
    Frame->SetGraphMode(gmDVD);
    EXPECT_FALSE(Frame->Open(Clips().VideoAvi, true));
    EXPECT_EQ(Frame->State(), stUninitialized);
}

TEST_F(PlayerFrameTest, FileCutWhilePlayingEndsCleanly)
{
    std::string copy = Folder / "cut.avi";
    std::filesystem::copy_file(Clips().VideoAvi, copy);
    ASSERT_TRUE(Frame->Open(copy, true));
    ProcessUntil([&] { return Frame->FilePosition() > 0.2; }, 5000);
    // The copy is cut to 20000 bytes and removed while playing. The frame must unload within 10 s,
    // and Play then fails because the file is gone.
    std::filesystem::resize_file(copy, 20000);
    std::filesystem::remove(copy);
    ASSERT_TRUE(ProcessUntil([&] { return !Frame->IsLoaded(); }, 10000));
    EXPECT_EQ(Frame->State(), stUninitialized);
    EXPECT_FALSE(Frame->Play()) << "the file is gone";
}

TEST_F(PlayerFrameTest, PicturesAreDrawnIntoTheFrame)
{
    // Offscreen has no native video window, so the frame paints the pictures itself and a grab of
    // Parent sees them.
    ASSERT_FALSE(Frame->NativeVideo());
    Parent.show();
    ASSERT_TRUE(Frame->Open(Clips().VideoAvi, true));
    ProcessUntil([&] { return Frame->FilePosition() > 0.5; }, 5000);
    QImage shot = Parent.grab().toImage();
    // Samples every fourth pixel each way. On 400 x 300 that is 100 x 75 = 7500 samples, and over
    // 1000 must be brighter than grey level 40.
    int lit = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            lit += qGray(shot.pixel(x, y)) > 40;
    EXPECT_GT(lit, 1000) << "the test pattern covers the frame";
}

TEST_F(PlayerFrameTest, GeometryFollowsTheStoredProportion)
{
    Settings->ScreenProportionOnNewViewSize = sc4To3Plus10Percent;
    Parent.show();
    ASSERT_TRUE(Frame->Open(Clips().VideoAvi, false));
    // sc4To3Plus10Percent makes the picture 10% larger each way: 440 x 330, centred, so it
    // overhangs by 20 and 15 on each side.
    EXPECT_EQ(Frame->VideoRect(), (TVideoRect{-20, -15, 440, 330}));
    EXPECT_EQ(Frame->VideoWindow()->geometry(), QRect(-20, -15, 440, 330));
    Frame->SetScreenProportion(sc16To9);
    EXPECT_EQ(Settings->ScreenProportionOnNewViewSize, sc16To9);
    // SetScreenProportion also stores the mode in Settings. 16:9 across 400 wide gives height 225,
    // and top (300-225)/2 = 37.5, rounded down to 37.
    EXPECT_EQ(Frame->VideoRect(), (TVideoRect{0, 37, 400, 225}));
    Frame->ZoomPercent(50);
    // 50% of the 320 x 240 frame is 160 x 120, centred: left (400-160)/2 = 120, top (300-120)/2 =
    // 90.
    EXPECT_EQ(Frame->VideoRect(), (TVideoRect{120, 90, 160, 120}));
    Frame->ZoomBy(20);
    // ZoomBy(20) widens to 180 and the height follows 4:3 to 135. Centring gives left 110 and top
    // 82 (82.5 rounded down).
    EXPECT_EQ(Frame->VideoRect(), (TVideoRect{110, 82, 180, 135}));
    Frame->NarrowBy(10);
    // NarrowBy(10) takes 10 from each side: width 160, left 120, height unchanged.
    EXPECT_EQ(Frame->VideoRect(), (TVideoRect{120, 82, 160, 135}));
    // A resize re-applies the stored mode and drops the step zoom.
    Parent.resize(800, 300);
    Frame->setGeometry(0, 0, 800, 300);
    // On 800 x 300 the stored 16:9 applies again: height 300, width 533, left 133 (both rounded
    // down). The earlier step zoom is gone.
    EXPECT_EQ(Frame->VideoRect(), (TVideoRect{133, 0, 533, 300}));
    Frame->ZoomPercent(200);
    // 200% of 320 x 240 is 640 x 480, which does not fit 300 high.
    EXPECT_EQ(Frame->VideoRect(), (TVideoRect{0, 0, 800, 300})) << "out of range fills the area";
}

TEST_F(PlayerFrameTest, LabelFontAndLines)
{
    // The font height is clamped to 4..50: 2 gives 4 and 70 gives 50.
    Frame->SetTextFontHeight(2);
    EXPECT_EQ(Frame->TextFontHeight(), 4);
    Frame->SetTextFontHeight(70);
    EXPECT_EQ(Frame->TextFontHeight(), 50);
    Frame->SetTextFontHeight(20);
    int line = Frame->LineHeight();
    EXPECT_GT(line, 10);
    Frame->SetText("Hello");
    Frame->SetTextVisible(true);
    EXPECT_EQ(Frame->Text(), "") << "placing the picture empties the label until the next subtitle tick";
    Frame->SetText("Hello");
    EXPECT_EQ(Frame->Text(), "Hello");
    // The text area is LineHeight times the line count. Two lines double it, and a count of 0 is
    // raised to 1.
    EXPECT_EQ(Frame->TextAreaHeight(), line);
    Frame->SetTextLinesCount(2);
    EXPECT_EQ(Frame->TextAreaHeight(), 2 * line);
    EXPECT_GE(Frame->laText()->height(), 2 * line);
    Frame->SetTextLinesCount(0);
    EXPECT_EQ(Frame->TextLinesCount(), 1);
    // With the text shown, the video client area loses one line at the bottom.
    EXPECT_EQ(Frame->GetVideoWindowClientRect(), (TVideoRect{0, 0, 400, 300 - line}));
    Frame->SetTextVisible(false);
    // Hidden text takes no height.
    EXPECT_EQ(Frame->TextAreaHeight(), 0);
}

TEST_F(PlayerFrameTest, Ac3DecoderSettingsAndTheDirectSoundDevice)
{
    // A stored channel count of 9 reaches the decoder as 6, and karaoke 1 passes through
    // unchanged.
    Settings->SetAC3AudioChannels(9);
    Settings->SetAC3Karaoke(1);
    ASSERT_TRUE(Frame->Open(Clips().Ac3, false));
    EXPECT_EQ(ReadDecoderValue(dvAudio), 6) << "a stored 9 is used as 6";
    EXPECT_EQ(ReadDecoderValue(dvKaraoke), 1);
    EXPECT_FALSE(Frame->IsRerouted()) << "the option is off";
    EXPECT_FALSE(Frame->HasDecoderFilter());

    // With channels 0 and rerouting on, the "null" ALSA device opens. Audio is rerouted without
    // any box, and speaker mode 0 shows as mono on the decoder.
    Settings->SetAC3AudioChannels(0);
    Settings->DetectAC3AndSetWaveOut = true;
    setenv("QORVA_ALSA_DEVICE", "null", 1);
    ASSERT_TRUE(Frame->Open(Clips().Ac3, true));
    EXPECT_TRUE(Frame->IsRerouted());
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(PropertyValue(*Frame->Graph(), Frame->Graph()->Ac3DecoderName(), "mode"), "mono")
        << "speaker mode 0 from the registry";
    ASSERT_TRUE(WaitForEnd());

    // A device that does not open: two boxes, and the film plays on the desktop sink.
    setenv("QORVA_ALSA_DEVICE", "no-such-device", 1);
    // The failing device gives exactly these two boxes in this order. The graph keeps a decoder
    // filter and still plays.
    ASSERT_TRUE(Frame->Open(Clips().Ac3, true));
    EXPECT_FALSE(Frame->IsRerouted());
    EXPECT_TRUE(Frame->HasDecoderFilter());
    EXPECT_EQ(Boxes, (std::vector<std::string>{"Cannot connect Wave Audio renderer",
                                               "ConnectInterVideoAudioDecoderToWaveOut failed!!!"}));
    EXPECT_EQ(Frame->State(), stPlaying);
    ASSERT_TRUE(WaitForEnd());
}

TEST_F(PlayerFrameTest, FilterPropertiesDialogEditsWritableProperties)
{
    // Rerouting is off, so the graph keeps the decoder whose properties the dialog lists.
    Settings->DetectAC3AndSetWaveOut = false;
    ASSERT_TRUE(Frame->Open(Clips().Ac3, false));
    std::string decoder = Frame->Graph()->Ac3DecoderName();
    TFilterPropertiesDialog dialog(*Frame->Graph(), decoder);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Properties: " + decoder);
    QTableWidget* table = dialog.Table();
    int modeRow = -1;
    // Finds the row whose name column reads "mode". If there are several, the last match wins.
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == "mode")
            modeRow = row;
    ASSERT_GE(modeRow, 0);
    EXPECT_TRUE(table->item(modeRow, 1)->flags() & Qt::ItemIsEditable);
    // Apply returns whether the element accepted the value. A refused value restores the cell to
    // the element's current value.
    EXPECT_TRUE(dialog.Apply("mode", "2f2r"));
    EXPECT_EQ(table->item(modeRow, 1)->text(), "2f2r");
    EXPECT_FALSE(dialog.Apply("mode", "seven-speakers"));
    EXPECT_EQ(table->item(modeRow, 1)->text(), "2f2r") << "a refused value shows the element's own again";
    // Typing into the cell applies too.
    table->item(modeRow, 1)->setText("stereo");
    // Editing the cell text alone pushes the value to the element.
    EXPECT_EQ(PropertyValue(*Frame->Graph(), decoder, "mode"), "stereo");
}

TEST_F(PlayerFrameTest, FiltersInUseWindow)
{
    ASSERT_TRUE(Frame->Open(Clips().VideoAvi, false));
    TFilterGraphProperties window(Frame);
    EXPECT_EQ(window.windowTitle(), "Properties");
    auto size = std::filesystem::file_size(Clips().VideoAvi);
    // The clip is under 1 MB, so the whole-megabyte part is 0, followed by the exact byte count.
    EXPECT_EQ(window.laFileSizeWork->text().toStdString(), "0 MB (" + std::to_string(size) + " b)");
    EXPECT_EQ(window.laVideoSizeWork->text(), "320 x 240");
    EXPECT_EQ(window.laMediaLengthWork->text(), "0:00:02");
    EXPECT_EQ(window.laFileNameWork->text().toStdString(), Clips().VideoAvi);
    EXPECT_FALSE(window.laCreatedWork->text().isEmpty());
    ASSERT_EQ(window.lvFilters->topLevelItemCount(), int(Frame->FilterList().size()));
    // The properties button is disabled until a row is selected, and then enabled only for rows
    // with properties, the ones marked "*".
    EXPECT_FALSE(window.bbShowProperties->isEnabled());
    for (int i = 0; i < window.lvFilters->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = window.lvFilters->topLevelItem(i);
        const auto& entry = Frame->FilterList()[i];
        EXPECT_EQ(item->text(0), entry.PropertyCount > 0 ? "*" : " ");
        EXPECT_EQ(item->text(1).toStdString(), entry.Name);
        window.lvFilters->setCurrentItem(item);
        EXPECT_EQ(window.bbShowProperties->isEnabled(), entry.PropertyCount > 0) << entry.Name;
    }

    // Whole megabytes rounded down, then the exact size; a file that did not play keeps its name.
    std::string big = Folder / "big.avi";
    // Write makes a 4-byte file, and the resize grows it to 3 * 1048576 + 1048575 = 4194303 bytes,
    // one byte short of 4 MB, so it shows as 3 MB.
    std::filesystem::resize_file(Folder.Write("big.avi", "junk"), 3 * 1048576 + 1048575);
    // The junk does not open. The window still shows its size but lists no filters and a 0 x 0
    // video.
    EXPECT_FALSE(Frame->Open(big, false));
    TFilterGraphProperties failed(Frame);
    EXPECT_EQ(failed.laFileSizeWork->text(), "3 MB (4194303 b)");
    EXPECT_EQ(failed.lvFilters->topLevelItemCount(), 0);
    EXPECT_EQ(failed.laVideoSizeWork->text(), "0 x 0");
}

// A mouse event at a screen position, as the pointer gives it whatever the window does.
void SendMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
    // The local position is mapped from the global one at send time. Move events carry no button
    // of their own, only the held buttons.
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

TEST_F(PlayerFrameTest, DragMovesTheWindowAndAClickPlays)
{
    Parent.move(100, 100);
    ASSERT_TRUE(Frame->Open(Clips().VideoAvi, false));
    // The window follows the pointer by its distance from the press, from the first move on.
    QPoint press = Frame->mapToGlobal(QPoint(10, 10));
    SendMouse(Frame, QEvent::MouseButtonPress, press, Qt::LeftButton);
    SendMouse(Frame, QEvent::MouseMove, press + QPoint(10, 5), Qt::LeftButton);
    // Each move puts the parent at its start plus the pointer's offset from the press: +10,+5
    // gives 110,105 and +20,+15 gives 120,115.
    EXPECT_EQ(Parent.pos(), QPoint(110, 105));
    SendMouse(Frame, QEvent::MouseMove, press + QPoint(20, 15), Qt::LeftButton);
    EXPECT_EQ(Parent.pos(), QPoint(120, 115));
    SendMouse(Frame, QEvent::MouseButtonRelease, press + QPoint(20, 15), Qt::NoButton);
    EXPECT_EQ(Frame->State(), stInitialized) << "a drag is no click";

    // A press and release with no move between them is a click, which toggles play and pause.
    auto click = [&] {
        QPoint at = Frame->mapToGlobal(QPoint(10, 10));
        SendMouse(Frame, QEvent::MouseButtonPress, at, Qt::LeftButton);
        SendMouse(Frame, QEvent::MouseButtonRelease, at, Qt::NoButton);
    };
    click();
    EXPECT_EQ(Frame->State(), stPlaying) << "FrameClick plays";
    click();
    EXPECT_EQ(Frame->State(), stPaused) << "and pauses while playing";

    // Switching dragging off ends the drag that runs.
    press = Frame->mapToGlobal(QPoint(10, 10));
    SendMouse(Frame, QEvent::MouseButtonPress, press, Qt::LeftButton);
    SendMouse(Frame, QEvent::MouseMove, press + QPoint(10, 10), Qt::LeftButton);
    // The first move took the parent from 120,115 to 130,125. Turning dragging off keeps the next
    // move from moving it further.
    Frame->SetEnabledMouseDragWindow(false);
    SendMouse(Frame, QEvent::MouseMove, press + QPoint(30, 30), Qt::LeftButton);
    EXPECT_EQ(Parent.pos(), QPoint(130, 125));
}

TEST(FileDate, DayMonthNameYearAndTime)
{
    TempFolder folder;
    std::string file = folder.Write("a.avi", "x");
    // FileDateText shows the day and hour without leading zeros, the full month name, the year,
    // four spaces and the time. A missing file gives empty text.
    ASSERT_TRUE(SetLocalModificationTime(file, 2024, 3, 5, 9, 7, 3));
    EXPECT_EQ(FileDateText(file), "5 March 2024    9:07:03");
    EXPECT_EQ(FileDateText(folder / "missing"), "");
}

TEST(InterVideoAC3Form, ButtonsFollowTheValues)
{
    // The Qt application must exist before the form is made.
    TestApp("player_frame_tests");
    TInterVideoAC3Form form;
    EXPECT_EQ(form.size(), QSize(385, 228));
    // Two channels check the two-speaker button and Dolby Surround, and five check the six-speaker
    // mode. Nine matches no button, clearing all of them, disabling OK and reading back 0.
    form.SetAudioChannels(2);
    EXPECT_TRUE(form.tb2SpeakerMode->isChecked());
    EXPECT_TRUE(form.rbDolbySurround->isChecked());
    EXPECT_FALSE(form.rbMono->isChecked());
    EXPECT_EQ(form.AudioChannels(), 2);
    form.SetAudioChannels(5);
    EXPECT_FALSE(form.tb2SpeakerMode->isChecked());
    EXPECT_FALSE(form.rbDolbySurround->isChecked());
    EXPECT_TRUE(form.rb6SpeakerMode->isChecked());
    EXPECT_EQ(form.AudioChannels(), 5);
    EXPECT_TRUE(form.btOK->isEnabled());
    form.SetAudioChannels(9);
    EXPECT_FALSE(form.btOK->isEnabled());
    EXPECT_EQ(form.AudioChannels(), 0) << "none checked";

    // Clicking a button sets the channel count it stands for. S/PDIF gives 6, the two-speaker
    // button re-selects Mono (0), and 3D audio gives 3 with two-speaker checked.
    form.rbEnabledSPDIFOutput->click();
    EXPECT_EQ(form.AudioChannels(), 6);
    form.tb2SpeakerMode->click();
    EXPECT_EQ(form.AudioChannels(), 0);
    EXPECT_TRUE(form.rbMono->isChecked());
    form.rb3DAudio->click();
    EXPECT_EQ(form.AudioChannels(), 3);
    EXPECT_TRUE(form.tb2SpeakerMode->isChecked());

    // A karaoke value outside the accepted ones reads back 0, and OK stays enabled.
    form.SetKaraoke(2);
    EXPECT_EQ(form.Karaoke(), 2);
    form.SetKaraoke(7);
    EXPECT_EQ(form.Karaoke(), 0);
    EXPECT_TRUE(form.btOK->isEnabled());
}

} // namespace
