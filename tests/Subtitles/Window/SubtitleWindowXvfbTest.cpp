// Under a real X server: the caption window is shaped to its letters (the video shows around
// them) and shows each caption's text exactly while it is due, paced by the real threads.
#include "Subtitles/Rendering/CaptionRegion.h"
#include "Subtitles/Rendering/MakeRegionThread.h"
#include "Subtitles/SubtitleThread.h"
#include "Subtitles/Window/MainThreadCall.h"
#include "Subtitles/Window/SubtitleForm.h"
#include "support/QtTestApp.h"
#include "support/ScreenLook.h"
#include "support/XvfbServer.h"

#include <QElapsedTimer>
#include <QScreen>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

constexpr double Day = 86400.0;

struct TScreenshot {
    int Caption = 0;    // caption-yellow pixels over the video
    int Video = 0;      // video-blue pixels inside the caption window's rectangle
};

class SubtitleWindowX11 : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Server = new XvfbServer;
        if (Server->Display.empty())
            return;
        setenv("DISPLAY", Server->Display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        App = &TestApp();
        TMakeRegionThread::Niceness = 0;  // a loaded machine starves idle threads
    }
    static void TearDownTestSuite()
    {
        // The application stays (Qt's globals are gone at exit before it could be freed);
        // nothing talks to the X server after the tests.
        delete Server;
    }
    void SetUp() override
    {
        if (!App)
            GTEST_SKIP() << "Xvfb did not start";
    }

    // The screen as the user sees it, measured over the video window.
    static TScreenshot Look(const QWidget& video, const QWidget& window, double time)
    {
        QImage shot = GrabScreen(QString("caption-%1").arg(time));
        QRect area(video.mapToGlobal(QPoint(0, 0)), video.size());
        QRect captionArea = window.isVisible() ? window.geometry().intersected(area) : QRect();
        TScreenshot result;
        result.Caption = CountPixels(shot, area, [](int r, int g, int b) { return r > 200 && g > 200 && b < 80; });
        result.Video = CountPixels(shot, captionArea, [](int r, int g, int b) { return r < 30 && g < 30 && b > 100; });
        return result;
    }

    static inline XvfbServer* Server = nullptr;
    static inline QApplication* App = nullptr;
};

} // namespace

TEST_F(SubtitleWindowX11, CaptionsAppearShapedWhenDue)
{
    QWidget video;
    video.setGeometry(100, 80, 800, 450);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0, 0, 160));
    video.setPalette(palette);
    video.setAutoFillBackground(true);
    video.show();

    auto* window = new TSubtitleForm(&video);
    window->SetCaptionBottom(380);
    TFilmCaptionList list;
    InstallCaptionRendering(list);
    TCaptionFont font;
    font.Size = 32;
    list.SetFont(font);
    list.AddCaption("Hello there", 2.0 / Day, 1.0 / Day);
    list.AddCaption("Right after", 3.0 / Day, 2.0 / Day);
    list.AddCaption("After a pause", 5.0 / Day, 4.0 / Day);
    list.StartRegionThread();

    QElapsedTimer clock;
    auto thread = std::make_unique<TSubtitleThread>(window, 40);
    thread->RunOnMainThread = MainThreadRunner(window);
    clock.start();
    ASSERT_TRUE(thread->Link(&list, [&] { return clock.elapsed() / 1000.0; }, true));

    // (time in s, caption expected): looked at around the middle of each stretch.
    struct Sample {
        double Time;
        bool Caption;
    } samples[] = {{0.5, false}, {1.5, true}, {2.5, true}, {3.5, false}, {4.5, true}, {5.6, false}};
    for (const Sample& sample : samples) {
        while (clock.elapsed() < sample.Time * 1000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        TScreenshot look = Look(video, *window, sample.Time);
        if (sample.Caption) {
            EXPECT_GT(look.Caption, 100) << "at " << sample.Time << " s";
            EXPECT_GT(look.Video, 100) << "at " << sample.Time << " s: the video shows between the letters";
            EXPECT_FALSE(window->mask().isEmpty());
            QRect bounds = window->geometry().translated(-video.mapToGlobal(QPoint(0, 0)));
            EXPECT_EQ(bounds.bottom() + 1, 380);
            EXPECT_NEAR(bounds.center().x(), QGuiApplication::primaryScreen()->size().width() / 2, 2);
        } else {
            EXPECT_EQ(look.Caption, 0) << "at " << sample.Time << " s";
        }
    }
    TQDCThread::CloseThread(thread, 500);
    list.Clear();
}
