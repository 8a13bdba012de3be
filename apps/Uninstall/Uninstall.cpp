// Uninstall: reads the install log appended to its own file, asks, undoes the installation
// and removes itself.
#include "Installer/Uninstall.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string OwnPath()
{
    char path[4096];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

bool OnDesktop()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

// The question box; no is the default.
bool ConfirmInBox(const std::string& name, const std::string& question)
{
    QMessageBox box(QMessageBox::Question, QString::fromStdString(name + " - " + UninstallText(94)),
                    QString::fromStdString(question), QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QString::fromStdString(UninstallText(1125)));  // "&Yes", "&Tak"
    box.button(QMessageBox::No)->setText(QString::fromStdString(UninstallText(1126)));
    return box.exec() == QMessageBox::Yes;
}

// The user's answer to the question: in a box on a desktop, else on the terminal; without
// either the answer is no.
bool Confirm(const std::string& name)
{
    std::string question = UninstallText(95, name);
    if (OnDesktop())
        return ConfirmInBox(name, question);
    if (!::isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "%s\nUninstall: run with --yes to confirm without a terminal\n", question.c_str());
        return false;
    }
    std::printf("%s - %s\n%s [y/N] ", name.c_str(), UninstallText(94).c_str(), question.c_str());
    std::fflush(stdout);
    char answer[16] = {};
    return std::fgets(answer, sizeof answer, stdin) && (answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 't');
}

} // namespace

int main(int argc, char** argv)
{
    bool yes = argc > 1 && (!std::strcmp(argv[1], "--yes") || !std::strcmp(argv[1], "-y"));
    TUninstall uninstall;
    if (!uninstall.ReadLog(OwnPath()))
        return 0;  // nothing was appended: no installation to undo
    std::unique_ptr<QApplication> application;
    if (!yes && OnDesktop())
        application = std::make_unique<QApplication>(argc, argv);
    if (!yes && !Confirm(uninstall.DisplayName()))
        return 1;
    if (application)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        bool ok = uninstall.Uninstall();
        // What could not be removed and what stays on purpose is said, each with its reason.
        std::string text = ok ? UninstallText(1730, uninstall.DisplayName()) : "";
        for (const auto* lines : {&uninstall.Report.Failed, &uninstall.Report.Kept})
            for (const auto& line : *lines)
                text += (text.empty() ? "" : "\n") + line;
        if (text.empty())
            text = UninstallText(1736);
        std::fprintf(ok ? stdout : stderr, "%s\n", text.c_str());
        if (application) {
            QApplication::restoreOverrideCursor();
            QMessageBox(ok ? QMessageBox::Information : QMessageBox::Warning,
                        QString::fromStdString(uninstall.DisplayName() + " - " + UninstallText(94)),
                        QString::fromStdString(text), QMessageBox::Ok)
                .exec();
        }
        return ok ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Uninstall: the install log cannot be read: %s\n", error.what());
        return 1;
    }
}
