// QorvaPlayer: the program entry. The controller is created before any window and freed after
// the message loop; the main window lives until the controller has stored its placement.
#include "Platform/Desktop/DesktopMimeTypes.h"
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
#include <cstdlib>
#include <exception>
#include <memory>
#include <unistd.h>

namespace {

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
            QMessageBox::critical(activeWindow(), QString::fromStdString(GetText(151)), QString::fromUtf8(error.what()));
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
    qInstallMessageHandler(TraceQtMessage);
    TQorvaApplication application(argc, argv);
    application.setApplicationVersion(QORVA_VERSION);  // the about box shows it
    InstallScreenHooks();

    TQorvaPlayer& player = CreateQorvaPlayer(std::vector<std::string>(argv + 1, argv + argc));
    ExitOnTerminationSignals(player);
    InstallFileAssociations(player.Settings->Associations);
    std::unique_ptr<TSplashForm> splash = ShowSplash(*player.Settings, player.PlayerMode == 1);
    auto view = std::make_unique<TPlayerView>(player.Settings.get(), player.PlayerMode == 1);
    player.Initialize(view.get());
    splash.reset();

    int result = application.exec();
    FreeQorvaPlayer();
    view.reset();
    return result;
}
