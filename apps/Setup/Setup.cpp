// Setup: the installer stub. Its own file carries the package with the project file and every
// file to install; it walks the user through the wizard, or with --silent installs without a
// window and prints what it did.
#include "Installer/RunInstall.h"
#include "Installer/SystemFolders.h"
#include "Installer/Window/SetupForm.h"

#include <QApplication>
#include <QMessageBox>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Printed to stdout with exit code 0 for --help. Any other unknown argument, or --dir, --type or
// --lang given last without its value, prints it to stderr with exit code 2.
const char* const Usage =
    "Usage: Setup [--silent] [--dir PATH] [--type N] [--lang plk|eng]\n"
    "       Setup --silent --undo-interrupted [--dir PATH]\n"
    "  --silent            installs without the wizard\n"
    "  --dir PATH          install into PATH instead of the project's folder\n"
    "  --type N            the install type, counted from 0 (a custom type installs every feature)\n"
    "  --lang CODE         the language of the texts\n"
    "  --user              installs for this user only, also when run as root\n"
    "  --undo-interrupted  undoes an installation that was cut short\n";

// Reads the running executable's path through the /proc/self/exe link. readlink does not end the
// buffer with a zero, so the returned length builds the string. The result is empty when the link
// cannot be read.
std::string OwnPath()
{
    char path[4096];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

// Any one of the three variables that is set and non-empty counts as a desktop, including a
// QT_QPA_PLATFORM value alone.
bool OnDesktop()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

// Said on the terminal, and in a box when the wizard would have shown.
int Refuse(const std::string& text, bool window, int argc, char** argv)
{
    std::fprintf(stderr, "Setup: %s\n", text.c_str());
    // No QApplication exists yet on these early paths, so one is made just for the box. It is
    // destroyed on return, and the result is always 1.
    if (window) {
        QApplication application(argc, argv);
        QMessageBox(QMessageBox::Critical, QString::fromStdString(TSetupConfig().Text(96)), QString::fromStdString(text),
                    QMessageBox::Ok)
            .exec();
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Without --user, a non-root user still installs for this user only; --user only changes the
    // result when run as root.
    bool silent = false, undo = false, user = ::geteuid() != 0;
    std::string dir, type, lang;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A value option as the last argument fails this test and falls through to the usage error
        // below.
        bool hasValue = i + 1 < argc;
        if (arg == "--silent")
            silent = true;
        else if (arg == "--user")
            user = true;
        else if (arg == "--undo-interrupted")
            undo = true;
        else if (arg == "--dir" && hasValue)
            dir = argv[++i];
        else if (arg == "--type" && hasValue)
            type = argv[++i];
        else if (arg == "--lang" && hasValue)
            lang = argv[++i];
        else {
            std::fputs(Usage, arg == "--help" ? stdout : stderr);
            return arg == "--help" ? 0 : 2;
        }
    }
    // A file size limit must show up as a failed write (and a rollback), not kill the installer.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string self = OwnPath();
    const bool window = !silent && OnDesktop();
    std::ostringstream project;
    try {
        // Copies the packaged project file out of the installer's own executable into the project
        // stream; false means the executable carries no package.
        if (!ExtractEntry(self, project, true, ""))
            return Refuse(self + " carries no install package", window, argc, argv);
    } catch (const EDecompressError& error) {
        return Refuse(TSetupConfig().Text(1724, error.Entry), window, argc, argv);
    }
    TSetupConfig config;
    if (!config.LoadFromString(project.str())) {
        std::fprintf(stderr, "Setup: the project file cannot be used: %s\n", config.LastError.c_str());
        return 1;
    }
    // The last argument is true only when running as root without --user.
    SetSystemVariables(config, self, argc > 1 ? argv[1] : "", !user);
    std::string temporary = config.Variable("Temporary");
    // Its destructor removes the temporary folder on every return from here on, wizard paths
    // included. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    struct RemoveTemporary {
        std::string Path;
        ~RemoveTemporary() { std::error_code e; std::filesystem::remove_all(Path, e); }
    } removeTemporary{temporary};
    if (std::string reason = config.UnsupportedSystemReason(); !reason.empty()) {
        std::fprintf(stderr, "Setup: %s; nothing was installed\n", reason.c_str());
        return 1;
    }
    if (!lang.empty() && !config.SelectLanguage(lang)) {
        std::fprintf(stderr, "Setup: unknown language \"%s\"\n", lang.c_str());
        return 2;
    }
    // A relative --dir is resolved against the current directory and normalised, e.g. "../opt/x"
    // run from /home/u/build becomes /home/u/opt/x.
    if (!dir.empty())
        config.SetVariable("InstallPath", std::filesystem::absolute(dir).lexically_normal().string());
    // shown and stored as this system writes paths
    config.SetVariable("InstallPath", NativeTarget(config.ExpandVariables("%InstallPath%")));
    // atoi yields 0 for text that is not a number, so "--type abc" selects type 0.
    if (!type.empty() && !config.SelectInstallType(std::atoi(type.c_str()))) {
        std::fprintf(stderr, "Setup: no install type %s\n", type.c_str());
        return 2;
    }
    // Every feature is listed as chosen, so an install type that uses the custom list installs all
    // of them.
    for (const auto& feature : config.Features)
        config.CustomFeatures.push_back(feature.Id);
    TRunInstall install(config);
    install.SetupFile = self;
    // Everything before the last slash. With an empty self, rfind returns npos and the whole
    // (empty) string is kept.
    install.SourceFolder = self.substr(0, self.rfind('/'));
    // The wizard runs only without --silent and when the project's SilentMode is "0". Otherwise
    // control falls through to the silent install below.
    if (!silent && config.Variable("SilentMode") == "0") {
        if (!OnDesktop()) {
            std::fputs("Setup: no desktop to show the wizard on; run Setup --silent to install without it\n", stderr);
            return 2;
        }
        config.OnNeedFile = PackageFiles(self);
        QApplication application(argc, argv);
        TSetupForm form(config, install);
        form.Start();
        form.show();
        application.exec();
        // Exit code 0 only when the wizard was closed on its finish or reboot page; closing it
        // anywhere else gives 1.
        return form.CurrentPage() == wpFinish || form.CurrentPage() == wpReboot ? 0 : 1;
    }
    try {
        // Found interrupted runs block a new install: without --undo-interrupted the program stops
        // with 1. With it, the program undoes the run and exits without installing.
        if (install.InterruptedRunExists()) {
            if (!undo) {
                std::fprintf(stderr,
                             "Setup: an interrupted installation into %s was found; "
                             "run Setup --silent --undo-interrupted to undo it first\n",
                             config.ExpandVariables("%InstallPath%").c_str());
                return 1;
            }
            bool undone = install.UndoInterruptedRun();
            std::printf("Setup: the interrupted installation was %s\n", undone ? "undone" : "undone in part");
            return undone ? 0 : 1;
        }
        // --undo-interrupted with nothing interrupted still calls UndoInterruptedRun, then reports
        // that there was nothing to undo and exits 0.
        if (undo) {
            install.UndoInterruptedRun();
            std::puts("Setup: no interrupted installation to undo");
            return 0;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Setup: %s\n", error.what());
        return 1;
    }
    bool ok = false;
    // An exception from Execute is added to EventLog so it is printed with the rest. ok stays
    // false, which leads to the rollback below.
    try {
        ok = install.Execute();
    } catch (const std::exception& error) {
        install.EventLog.push_back(std::string("RI.Execute: error: ") + error.what());
    }
    for (const auto& line : install.EventLog)
        std::puts(line.c_str());
    if (!ok) {
        // The rollback runs only after the whole event log has been printed.
        bool restored = install.Rollback();
        std::fprintf(stderr, "Setup: the installation failed and was %s\n",
                     restored ? "rolled back" : "rolled back in part");
        return 1;
    }
    return 0;
}
