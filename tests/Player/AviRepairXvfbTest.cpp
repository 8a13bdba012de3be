// A user repairs a damaged AVI from the player's menu on a real X server: the options dialog,
// the repair window with its bar and log, a question, the report, then the repaired film
// plays through the damage to its end.
#include "Avi/Window/AviFixSetupWindow.h"
#include "Avi/Window/AviFixWindow.h"
#include "Components/Widgets/MyProgressBar.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Settings/QorvaSettings.h"
#include "support/PlayerSession.h"
#include "support/QtTestApp.h"
#include "support/RunProgram.h"
#include "support/ScreenLook.h"
#include "support/TempFolder.h"

#include "../Avi/AviBytes.h"

#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TAviFixForm* RepairWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TAviFixForm*>(widget); form && form->isVisible())
            return form;
    return nullptr;
}

// Colourful pixels (the test pattern's bars) inside the window's client area.
int PatternPixels(const QImage& shot, const QWidget& window)
{
    QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    return CountPixels(shot, area, [](int r, int g, int b) { return std::max({r, g, b}) - std::min({r, g, b}) > 120; });
}

} // namespace

TEST(AviRepairXvfb, UserRepairsADamagedFilmFromTheMenuAndPlaysIt)
{
    ASSERT_TRUE(StartQtOnXvfbDesktop("avi_repair_xvfb_tests")) << "Xvfb did not start";
    TempFolder folder;
    setenv("QORVA_REGISTRY_DIR", (folder / "registry").c_str(), 1);

    // Six seconds of a moving test pattern with sound; the index is lost, 4 KB in the middle are
    // overwritten, and the download stopped between two chunks near the end.
    std::string made = folder / "made.avi";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25:d=6 -f lavfi "
                           "-i sine=d=6 -c:v mpeg4 -vtag XVID -g 25 -c:a libmp3lame " + ShellQuote(made)).c_str()),
              0);
    std::string bytes = WithoutIdx1(ReadAll(made));
    auto chunks = MoviChunks(bytes);
    std::fill_n(bytes.begin() + long(chunks[chunks.size() / 2].Position + 100), 4096, '\x5a');
    bytes.resize(chunks[chunks.size() * 95 / 100].Position);
    std::string film = folder.Write("film.avi", bytes);

    std::string settingsFile = folder / "QorvaPlayer.ini";
    PlayerSession session;
    session.RealDialogs = true;  // the repair's questions are answered on screen
    TQorvaPlayer& player = session.Start(settingsFile, {}, true);
    TPlayerView& view = *session.View;
    player.OpenFilesDialog = [&](const std::string&, const std::string& filter, bool multi) {
        EXPECT_FALSE(multi);
        EXPECT_EQ(filter, "Avi files (*.Avi)|*.Avi|All files (*.*)|*.*");
        return std::vector<std::string>{film};
    };

    std::vector<std::string> asked;
    QTimer answerer;
    QWidget* answered = nullptr;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == answered || !modal->isVisible())
            return;
        answered = modal;
        ProcessFor(200);
        if (auto* options = dynamic_cast<TAviFixSetupForm*>(modal)) {
            GrabScreen("avi-repair-options");
            asked.push_back("options");
            options->btOk->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            GrabScreen(QString("avi-repair-question-%1").arg(asked.size()));
            asked.push_back(box->text().toStdString());
            box->button(QMessageBox::Yes)->click();
        }
    });
    answerer.start(50);
    // The finished window: looked at, the report asked for, closed.
    bool reportAsked = false;
    QTimer finisher;
    QObject::connect(&finisher, &QTimer::timeout, [&] {
        TAviFixForm* window = RepairWindow();
        if (!window || !window->btClose->isEnabled() || QApplication::activeModalWidget())
            return;
        finisher.stop();
        ProcessFor(200);
        QImage shot = GrabScreen("avi-repair-finished");
        // The bar is drawn in its two greens over the window.
        QRect bar(window->MyProgressBar->mapToGlobal(QPoint(0, 0)), window->MyProgressBar->size());
        EXPECT_GT(CountPixels(shot, bar, [](int r, int g, int b) { return g > 200 && r < 60 && b < 60; }), 1000);
        window->btReport->click();
        reportAsked = true;
        window->btClose->click();
    });
    finisher.start(50);

    QAction* item = view.MenuItem(PlayerMenu::MenuFixAviFile);
    ASSERT_TRUE(item && item->isEnabled());
    item->trigger();  // returns when the repair and the questions are over
    answerer.stop();

    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], "options");
    EXPECT_EQ(asked[1].rfind("(A) Error encountered while reading frame number ", 0), 0u) << asked[1];
    EXPECT_EQ(asked[2], " File \"" + film + "\" has been fixed succesful\nDo you want to load fixed file?");
    EXPECT_TRUE(reportAsked);
    EXPECT_NE(ReadAll(folder / "AviFixInfo.Txt").find("00dc"), std::string::npos);
    EXPECT_EQ(player.Settings->AviFixPath(), folder.Path + "/");

    // The repaired film is loaded: it plays past the damage to its end, the picture moving.
    TDShowPlayerFrame& frame = *view.Frame();
    ASSERT_TRUE(frame.IsLoaded());
    EXPECT_EQ(player.CurrentFileName, film);
    double duration = frame.FileDuration();
    EXPECT_GT(duration, 5.0);
    frame.Play();
    std::vector<QImage> shots;
    for (double at : {1.0, 3.5, duration - 0.6}) {
        ASSERT_TRUE(ProcessUntil([&] { return frame.FilePosition() >= at || !frame.IsPlaying(); }, 20000));
        ASSERT_TRUE(frame.IsPlaying()) << "stopped before " << at << " s";
        shots.push_back(GrabScreen(QString("avi-repair-playing-%1").arg(at)));
        EXPECT_GT(PatternPixels(shots.back(), view), 5000) << "at " << at << " s";
    }
    EXPECT_NE(shots[0], shots[1]);
    EXPECT_NE(shots[1], shots[2]);
    EXPECT_TRUE(ProcessUntil([&] { return !frame.IsPlaying(); }, 20000));
    session.Stop();
}
