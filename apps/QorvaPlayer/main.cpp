// QorvaPlayer: the program entry. The controller is created before any window and freed after
// the message loop; the main window lives until the controller has stored its placement.
#include "Player/PlayerView.h"
#include "Player/QorvaPlayerApp.h"
#include "Player/ScreenHooks.h"
#include "Settings/Languages.h"
#include "qlib/Trace.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>
#include <memory>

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

} // namespace

int main(int argc, char** argv)
{
    TQorvaApplication application(argc, argv);
    InstallScreenHooks();

    TQorvaPlayer& player = CreateQorvaPlayer(std::vector<std::string>(argv + 1, argv + argc));
    auto view = std::make_unique<TPlayerView>(player.Settings.get(), player.PlayerMode == 1);
    player.Initialize(view.get());

    int result = application.exec();
    FreeQorvaPlayer();
    view.reset();
    return result;
}
