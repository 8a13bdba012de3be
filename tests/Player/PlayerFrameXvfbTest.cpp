// The playback frame on a real X server (Xvfb): the sink draws into the frame's native video
// window and a screenshot of the screen shows the picture.
#include "Player/Frame/PlayerFrame.h"
#include "support/MediaClips.h"
#include "support/QtTestApp.h"
#include "support/ScreenLook.h"
#include "support/XvfbServer.h"

#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An Xvfb server on a free display for the whole test program.
XvfbServer& Server()
{
    static XvfbServer server("800x600x24");
    return server;
}

class PlayerFrameXvfbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(Server().Display.empty()) << "Xvfb did not start";
        setenv("DISPLAY", Server().Display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);  // the test script asks for offscreen everywhere
        TestApp("player_frame_xvfb_tests");
        ASSERT_TRUE(Clips().Made);
    }
};

int LitPixels(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            lit += qGray(image.pixel(x, y)) > 40;
    return lit;
}

// A frame filling a 400 x 300 window on the screen, sound to a fake sink.
TDShowPlayerFrame* ShowFrameIn(QWidget& window)
{
    window.setGeometry(50, 50, 400, 300);
    auto* frame = new TDShowPlayerFrame(&window);
    frame->setGeometry(0, 0, 400, 300);
    frame->SetGraphMode(gmFile);
    frame->SetSinks("", "fakeaudiosink sync=true");
    window.show();
    ProcessFor(200);
    return frame;
}

TEST_F(PlayerFrameXvfbTest, PicturesReachTheNativeWindow)
{
    QWidget window;
    TDShowPlayerFrame* frame = ShowFrameIn(window);
    ASSERT_TRUE(frame->NativeVideo());
    QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    int before = LitPixels(QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area));
    EXPECT_LT(before, 100) << "a black frame before anything plays";

    ASSERT_TRUE(frame->Open(Clips().VideoAvi, true));
    ASSERT_NE(frame->VideoWindow(), nullptr);
    EXPECT_EQ(frame->Graph()->WindowHandle(), uintptr_t(frame->VideoWindow()->winId()));
    ProcessFor(800);
    QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
    EXPECT_GT(LitPixels(shot), 5000) << "the test pattern is on the screen";
    frame->Close();
}

// A phone video whose matrix turns it by 90 degrees: an upright portrait window, white bar on
// top and blue at the bottom (the colour bars run down the picture instead of across).
TEST_F(PlayerFrameXvfbTest, TurnedPhoneVideoStandsUpright)
{
    ASSERT_TRUE(Phone().Made);
    QWidget window;
    TDShowPlayerFrame* frame = ShowFrameIn(window);
    frame->OnChangeSize = [](TDShowPlayerFrame*, TScreenProportion& p) { p = sc1To1; };
    ASSERT_TRUE(frame->Open(Phone().Turned[1], true));
    EXPECT_EQ(frame->FrameWidth(), 240);
    EXPECT_EQ(frame->FrameHeight(), 320);
    TVideoRect r = frame->VideoRect();
    EXPECT_EQ(r.Height, 300);
    EXPECT_EQ(r.Width, 225) << "the picture keeps its portrait proportion";
    ProcessFor(800);
    QPoint origin = window.mapToGlobal(QPoint(r.Left, r.Top));
    QImage shot = GrabScreen("turned-phone-video");
    auto colourAt = [&](double x, double y) {
        return shot.pixel(origin.x() + int(x * r.Width), origin.y() + int(y * r.Height));
    };
    QRgb top = colourAt(0.8, 0.04), bottom = colourAt(0.8, 0.96);
    EXPECT_TRUE(qRed(top) > 150 && qGreen(top) > 150 && qBlue(top) > 150) << std::hex << top;
    EXPECT_TRUE(qBlue(bottom) > 150 && qRed(bottom) < 60 && qGreen(bottom) < 60) << std::hex << bottom;
    frame->Close();
}

} // namespace
