// The built QorvaPlayerSetup's wizard on an Xvfb desktop with a window manager, driven as a
// user drives it: the installed player starts from its menu entry and the uninstaller asks
// with its box; and the Polish wizard under a Polish locale, as the screen shows it.
#include "Installer/SystemFolders.h"
#include "Installer/Window/ChooseDirForm.h"
#include "Installer/Window/SetupForm.h"
#include "WizardHome.h"
#include "support/QtTestApp.h"
#include "support/RunProgram.h"
#include "support/ScreenLook.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"

#include "Components/Widgets/MyProgressBar.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <csignal>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string Bin = QORVA_BIN_DIR;
const std::string SetupFile = Bin + "/QorvaPlayerSetup";

std::string DesktopDisplay()
{
    static XvfbServer server("1024x768x24", XvfbServer::WithWindowManager);
    return server.Display;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void Click(QAbstractButton* button)
{
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->text().toStdString();
    bool option = qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(option ? 8 : button->width() / 2, button->height() / 2));
    ProcessFor(30);
}

// The real installer's project and package, in a throw-away home on the Xvfb desktop.
struct DesktopWizard {
    TempFolder Folder;
    std::string Home = Folder / "home";
    std::unique_ptr<TSetupConfig> Config;
    std::unique_ptr<TRunInstall> Install;
    std::unique_ptr<TSetupForm> Form;

    explicit DesktopWizard(const char* language)
    {
        UseThrowAwayHome(Folder, language);
        std::ostringstream project;
        EXPECT_TRUE(ExtractEntry(SetupFile, project, true, ""));
        Config = std::make_unique<TSetupConfig>();
        EXPECT_TRUE(Config->LoadFromString(project.str())) << Config->LastError;
        SetSystemVariables(*Config, SetupFile, "", false);
        Config->OnNeedFile = PackageFiles(SetupFile);
        Install = std::make_unique<TRunInstall>(*Config);
        Install->SetupFile = SetupFile;
        Install->SourceFolder = Bin;
        Form = std::make_unique<TSetupForm>(*Config, *Install);
        Form->Start();
        Form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        ProcessFor(300);
    }
    ~DesktopWizard()
    {
        Form.reset();
        fs::remove_all(Config->Variable("Temporary"));
    }
    void Next(TWizardPage expected)
    {
        Click(Form->btNext);
        ASSERT_EQ(Form->CurrentPage(), expected);
        ProcessFor(100);
    }
    QImage Shot(const QString& name)
    {
        ProcessFor(200);
        return GrabScreen(name).copy(QRect(Form->mapToGlobal(QPoint(0, 0)), Form->size()));
    }
};

// Answers the folder dialog when it opens: checks where it opened, writes the folder, OK.
struct FolderDialogAnswer {
    FolderDialogAnswer(std::string folder) : Folder(std::move(folder))
    {
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            auto* dialog = dynamic_cast<TChooseDirForm*>(QApplication::activeModalWidget());
            if (!dialog || Done)
                return;
            Done = true;
            OpenedAt = dialog->edFolder->text().toStdString();
            ProcessFor(300);
            GrabScreen("setup-folder-dialog");
            dialog->edFolder->setText(QString::fromStdString(Folder));
            dialog->accept();
        });
        Timer.start(50);
    }
    std::string Folder, OpenedAt;
    bool Done = false;
    QTimer Timer;
};

} // namespace

class SetupWizardDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string display = DesktopDisplay();
        if (display.empty())
            return;
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        TestApp("setup_wizard_desktop_tests");
    }
    void SetUp() override
    {
        if (DesktopDisplay().empty())
            GTEST_SKIP() << "Xvfb did not start";
    }
};

TEST_F(SetupWizardDesktop, InstallsThePlayerLikeAUserAndUninstallsWithTheQuestion)
{
    DesktopWizard wizard("C");
    TSetupForm& form = *wizard.Form;
    ASSERT_EQ(form.CurrentPage(), wpLanguage);
    EXPECT_EQ(form.windowTitle().toStdString(), "Installer - Qorva Player");
    EXPECT_TRUE(form.ImageBanner->isVisible());
    wizard.Next(wpWelcome);
    wizard.Shot("setup-welcome");
    wizard.Next(wpDir);

    // The folder dialog opens at the proposed folder's nearest existing folder, still holding
    // the proposal (neither it nor the program folder exists yet in a new home), and gives a
    // new one.
    const std::string target = wizard.Home + "/Programy/Qorva Żółw";
    {
        FolderDialogAnswer answer(target);
        Click(form.Page()->findChild<QPushButton*>("btBrowse"));
        ASSERT_TRUE(ProcessUntil([&] { return answer.Done; }, 10000));
        EXPECT_EQ(answer.OpenedAt, wizard.Home + "/.local/opt/Qorva Player");
    }
    EXPECT_EQ(form.Page()->findChild<QLineEdit*>("edFolder")->text().toStdString(), target);
    wizard.Shot("setup-folder");
    wizard.Next(wpInstallType);
    Click(form.Page()->findChild<QRadioButton*>("custom"));
    wizard.Next(wpFeatures);
    auto* features = form.Page()->findChild<QListWidget*>("lvFeatures");
    ASSERT_EQ(features->count(), 2);
    EXPECT_EQ(features->item(1)->text().toStdString(), "Desktop icon");
    QRect tick = features->visualItemRect(features->item(1));
    QTest::mouseClick(features->viewport(), Qt::LeftButton, {}, QPoint(tick.left() + 10, tick.center().y()));
    ProcessFor(50);
    ASSERT_EQ(features->item(1)->checkState(), Qt::Unchecked);
    wizard.Shot("setup-features");
    wizard.Next(wpStart);

    // Watching the progress: the overall bar moves while the window keeps answering.
    Click(form.btNext);
    ASSERT_EQ(form.CurrentPage(), wpProgress);
    int moves = 0, last = -1;
    bool shot = false;
    ASSERT_TRUE(ProcessUntil(
        [&] {
            if (form.CurrentPage() != wpProgress)
                return true;
            auto* total = static_cast<TMyProgressBar*>(form.Page()->findChild<QWidget*>("pbTotal"));
            if (total && total->Position() != last) {
                last = total->Position();
                ++moves;
                if (!shot && total->Percent() > 20) {
                    wizard.Shot("setup-progress");
                    shot = true;
                }
            }
            return false;
        },
        240000));
    ASSERT_EQ(form.CurrentPage(), wpFinish) << wizard.Install->EventLog.back();
    EXPECT_GT(moves, 3);
    Click(form.Page()->findChild<QCheckBox*>("cbAutoRun"));  // not started by the test's wizard
    QImage finished = wizard.Shot("setup-finished");
    // The banner's graphite across the top, the page's light colour below.
    EXPECT_LT(qGray(finished.pixel(100, 30)), 80);
    EXPECT_GT(qGray(finished.pixel(100, 200)), 200);
    Click(form.btOK);
    EXPECT_FALSE(form.isVisible());

    // Installed where chosen, without the unticked desktop icon.
    EXPECT_TRUE(fs::exists(target + "/QorvaPlayer"));
    EXPECT_FALSE(fs::exists(wizard.Home + "/Desktop/qorvaplayer.desktop"));
    const std::string menu = wizard.Home + "/.local/share/applications/qorvaplayer.desktop";
    std::string entry = Read(menu);
    ASSERT_NE(entry.find("Exec="), std::string::npos) << menu;

    // The player starts from its menu entry's Exec line (still running when stopped after 8 s).
    size_t exec = entry.find("Exec=") + 5;
    std::string command = entry.substr(exec, entry.find(" %F\n", exec) - exec);
    for (size_t at = 0; (at = command.find("\\\\", at)) != std::string::npos; ++at)
        command.erase(at, 1);
    std::string output = CommandOutput("cd " + ShellQuote(target) + " && ASAN_OPTIONS=detect_leaks=0 timeout -s TERM 8 " +
                                       command + " </dev/null >/dev/null 2>&1; echo \"#exit $?\"");
    EXPECT_NE(output.find("#exit 124"), std::string::npos) << command << "\n" << output;

    // The uninstaller from its menu entry asks with its box; yes removes the installation.
    std::string uninstall = target + "/Uninstall";
    ASSERT_TRUE(fs::exists(uninstall));
    std::string started = CommandOutput("(ASAN_OPTIONS=detect_leaks=0 " + ShellQuote(uninstall) +
                                        " >/dev/null 2>&1 &) ; sleep 0.1; echo ok");
    std::string window = CommandOutput("timeout 60 xdotool search --sync --onlyvisible --name " +
                                       ShellQuote("^Qorva Player - Uninstall$") + " 2>/dev/null | head -1");
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty()) << "no question box";
    GrabScreen("uninstall-question");
    // Yes by its mnemonic, again should the box not have taken the focus yet.
    EXPECT_TRUE(ProcessUntil(
        [&] {
            CommandOutput("xdotool windowfocus --sync " + window + " 2>&1; xdotool key alt+y 2>&1");
            return ProcessUntil([&] { return !fs::exists(uninstall); }, 1000);
        },
        60000));
    EXPECT_TRUE(ProcessUntil([&] { return !fs::exists(target + "/QorvaPlayer"); }, 10000));
    EXPECT_FALSE(fs::exists(menu));
    // a box says it is done (and what it kept); OK ends the uninstaller
    std::string done = CommandOutput("timeout 30 xdotool search --sync --onlyvisible --name " +
                                     ShellQuote("^Qorva Player - Uninstall$") + " 2>/dev/null | head -1");
    done = done.substr(0, done.find('\n'));
    ASSERT_FALSE(done.empty()) << "no closing box";
    GrabScreen("uninstall-finished");
    CommandOutput("xdotool windowfocus --sync " + done + " 2>&1; xdotool key Return 2>&1");
}

// The installed player asks once, at its first start, whether it opens the media types; the
// answer stays, and a type the user gives to another player later is never taken back.
TEST_F(SetupWizardDesktop, FirstStartAsksOnceAboutFileTypes)
{
    TempFolder folder;
    std::string home = UseThrowAwayHome(folder, "C");
    fs::create_directories(home + "/.local/share/applications");
    fs::create_directories(home + "/.config");
    std::ofstream(home + "/.local/share/applications/userplayer.desktop")
        << "[Desktop Entry]\nType=Application\nName=User Player\nExec=/bin/true %f\nMimeType=video/x-msvideo;\n";
    std::ofstream(home + "/.config/mimeapps.list") << "[Default Applications]\nvideo/x-msvideo=userplayer.desktop;\n";
    auto defaultPlayer = [] {
        std::string text = CommandOutput("xdg-mime query default video/x-msvideo 2>/dev/null");
        return text.substr(0, text.find('\n'));
    };
    ASSERT_EQ(defaultPlayer(), "userplayer.desktop");
    ASSERT_EQ(CommandOutput(ShellQuote(SetupFile) + " --silent --user >/dev/null 2>&1; echo $?"), "0\n");
    const std::string installed = home + "/.local/opt/Qorva Player";
    const std::string pidFile = folder / "player.pid";
    auto start = [&] {
        CommandOutput("(cd " + ShellQuote(installed) + " && ASAN_OPTIONS=detect_leaks=0 ./QorvaPlayer </dev/null >/dev/null "
                      "2>&1 & echo $! > " + ShellQuote(pidFile) + ")");
    };
    auto stop = [&] {
        pid_t pid = std::atoi(Read(pidFile).c_str());
        ASSERT_GT(pid, 0);
        ::kill(pid, SIGTERM);
        ASSERT_TRUE(ProcessUntil([&] { return ::kill(pid, 0) != 0; }, 30000));
    };
    auto visibleWindow = [](const std::string& pattern, int seconds) {
        std::string found = CommandOutput("timeout " + std::to_string(seconds) + " xdotool search --sync --onlyvisible --name " +
                                          ShellQuote(pattern) + " 2>/dev/null | head -1");
        return found.substr(0, found.find('\n'));
    };

    start();
    std::string question = visibleWindow("^Question", 60);
    ASSERT_FALSE(question.empty()) << "no question at the first start";
    EXPECT_EQ(defaultPlayer(), "userplayer.desktop") << "nothing is taken before the answer";
    GrabScreen("player-first-start-file-types");
    EXPECT_TRUE(ProcessUntil(
        [&] {
            CommandOutput("xdotool windowfocus --sync " + question + " 2>&1; xdotool key alt+y 2>&1");
            return ProcessUntil([&] { return defaultPlayer() == "qorvaplayer.desktop"; }, 2000);
        },
        60000));
    ASSERT_TRUE(ProcessUntil(
        [&] { return Read(installed + "/QorvaPlayer.ini").find("RegisterExtentionsOnPlayerStart=1") != std::string::npos; },
        10000));
    stop();

    // the user gives AVI films back to the other player
    CommandOutput("xdg-mime default userplayer.desktop video/x-msvideo");
    ASSERT_EQ(defaultPlayer(), "userplayer.desktop");
    start();
    ASSERT_FALSE(visibleWindow("^Qorva Player XP 3.5$", 60).empty());
    EXPECT_TRUE(visibleWindow("^Question", 3).empty()) << "asked again";
    EXPECT_EQ(defaultPlayer(), "userplayer.desktop");
    stop();
}

TEST_F(SetupWizardDesktop, PolishWizardUnderAPolishLocale)
{
    DesktopWizard wizard("pl_PL.UTF-8");
    TSetupForm& form = *wizard.Form;
    ASSERT_EQ(wizard.Config->Language, slPolish);
    EXPECT_EQ(form.windowTitle().toStdString(), "Instalator - Qorva Player");
    EXPECT_TRUE(form.Page()->findChild<QRadioButton*>("plk")->isChecked());
    wizard.Next(wpWelcome);
    EXPECT_EQ(form.laDialogTitile->text().toStdString(), "Witamy!");
    EXPECT_EQ(form.btNext->text().toStdString(), "Dalej >");
    EXPECT_EQ(form.btPrev->text().toStdString(), "< Wstecz");
    QImage shot = wizard.Shot("setup-polish-welcome");
    // The title is written in white on the banner, the page's text in dark on the light page.
    QRect title = form.laDialogTitile->geometry();
    int white = 0, dark = 0;
    for (int y = title.top(); y <= title.bottom(); ++y)
        for (int x = title.left(); x <= title.right(); ++x)
            white += qGray(shot.pixel(x, y)) > 220;
    for (int y = 80; y < 200; ++y)
        for (int x = 30; x < 460; ++x)
            dark += qGray(shot.pixel(x, y)) < 90;
    EXPECT_GT(white, 40);
    EXPECT_GT(dark, 200);
    wizard.Next(wpDir);
    wizard.Shot("setup-polish-folder");
    EXPECT_EQ(form.Page()->findChild<QPushButton*>("btBrowse")->text().toStdString(), "Szukaj...");
    // Closing asks in Polish; no keeps the wizard.
    QTimer::singleShot(300, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            GrabScreen("setup-polish-cancel");
            box->button(QMessageBox::No)->click();
        }
    });
    form.close();
    EXPECT_TRUE(form.isVisible());
}

TEST_F(SetupWizardDesktop, SetupWithoutSilentShowsTheWizard)
{
    TempFolder folder;
    std::string home = UseThrowAwayHome(folder, "C");
    std::string pidFile = folder / "pid";
    CommandOutput("(ASAN_OPTIONS=detect_leaks=0 " + ShellQuote(SetupFile) + " --user >/dev/null 2>&1 & echo $! > " +
                  ShellQuote(pidFile) + ")");
    std::string window = CommandOutput("timeout 60 xdotool search --sync --onlyvisible --name " +
                                       ShellQuote("^Installer - Qorva Player$") + " 2>/dev/null | head -1");
    EXPECT_FALSE(window.empty()) << "no wizard window";
    pid_t pid = std::atoi(Read(pidFile).c_str());
    ASSERT_GT(pid, 0);
    kill(pid, SIGKILL);
    // Killed on its first page: nothing was installed.
    EXPECT_FALSE(fs::exists(home + "/.local/opt"));
}
