// QorvaPlayer: the program entry. The controller is created before any window and freed after
// the message loop; the main window lives until the controller has stored its placement.
#include "Platform/Desktop/DesktopMimeTypes.h"
#include "Settings/TextIds.h"
#include "Player/Window/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Player/ScreenHooks.h"
#include "Player/Window/SplashWindow.h"
#include "Settings/QorvaSettings.h"
#include "Settings/Languages.h"
#include "qlib/Trace.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <unistd.h>

namespace {

// Also the text of the manual page's options (dist/man).
const char* const Usage =
    "Usage: QorvaPlayer [FILE...] [OPTION...]\n"
    "Opens the films, sound files and playlists given; a subtitle file given with them\n"
    "is shown with the film.\n"
    "\n"
    "Options (the letter case does not matter):\n"
    "  /F, /FullScreen           play in full screen\n"
    "  /P, /AutoPlay             start playing at once\n"
    "  /T, /AutoText             look for subtitles beside the film when none is given\n"
    "  /X, /ExitOnMediaFinished  close the player when the media ends\n"
    "  /H, /HidePanel            start with the control panel hidden\n"
    "  /B0 ... /B9               open bookmark 0 to 9 (also /Z0 ... /Z9)\n"
    "  /StartMode MODE           start as DivX (the film player, default), DVD, AviDoctor,\n"
    "                            Update or TextEditor (also /StartMode=MODE, -StartMode MODE)\n"
    "  -h, --help                print this help and exit\n";

// An exception escaping an event handler is logged and shown, and the program goes on.
class TQorvaApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            TraceLine(std::string("[Exception]") + error.what());
            QMessageBox::critical(activeWindow(), QString::fromStdString(GetText(Text::Error)), QString::fromUtf8(error.what()));
        }
        return false;
    }
};

// Qt's own warnings (a missing runtime folder, a font, the window system) go to the trace with
// ours, not to the user's terminal.
void TraceQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    TraceLine("[Qt] " + message.toStdString());
    if (type == QtFatalMsg)
        std::abort();
}

int SignalPipe[2] = {-1, -1};

void SignalHandler(int)
{
    char byte = 1;
    [[maybe_unused]] ssize_t written = write(SignalPipe[1], &byte, 1);
}

// Ctrl+C in the terminal or the session's SIGTERM at logout end the player the normal way, so
// that the settings are stored as on any other exit.
void ExitOnTerminationSignals(TQorvaPlayer& player)
{
    if (pipe(SignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &player);
    QObject::connect(notifier, &QSocketNotifier::activated, &player, [&player] {
        char byte;
        [[maybe_unused]] ssize_t got = read(SignalPipe[0], &byte, 1);
        player.ExitPlayer();
    });
    struct sigaction action = {};
    action.sa_handler = SignalHandler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    qInstallMessageHandler(TraceQtMessage);
    TQorvaApplication application(argc, argv);
    application.setApplicationVersion(QORVA_VERSION);  // the about box shows it
    InstallScreenHooks();

    TQorvaPlayer& player = CreateQorvaPlayer(std::vector<std::string>(argv + 1, argv + argc));
    ExitOnTerminationSignals(player);
    InstallFileAssociations(player.Settings->Associations);
    std::unique_ptr<TSplashForm> splash = ShowSplash(*player.Settings, player.IsDvdMode());
    auto view = std::make_unique<TPlayerView>(player.Settings.get(), player.IsDvdMode());
    player.Initialize(view.get());
    splash.reset();

    int result = application.exec();
    FreeQorvaPlayer();
    view.reset();
    return result;
}
