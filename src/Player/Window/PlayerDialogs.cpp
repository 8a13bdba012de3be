// The standard dialogs of the controller through the toolkit's own dialogs.
#include "Player/Window/PlayerDialogs.h"
#include "Settings/TextIds.h"

#include "Settings/Languages.h"
#include "qlib/FileTools.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

// Only a question can return false, and only when No is chosen or the box is closed without Yes;
// information and every other kind, errors included, return true. The box's parent is whatever
// window is active, which may be none. Each carriage return becomes a line break, so "\r\n" turns
// into an empty line between the two parts.
bool ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind)
{
    QWidget* parent = QApplication::activeWindow();
    QString body = QString::fromStdString(text), title = QString::fromStdString(caption);
    body.replace('\r', '\n');
    switch (kind) {
    case mbQuestion:
        return QMessageBox::question(parent, title, body, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    case mbInformation:
        QMessageBox::information(parent, title, body);
        return true;
    default:
        QMessageBox::critical(parent, title, body);
        return true;
    }
}

// Pieces split on '|' are read in pairs of description and patterns; a last unpaired piece, such
// as the empty one after a closing '|', is dropped by the i + 1 < size test. A pattern with
// capitals also gets its lower-case twin, so lower-case file names match too. Example: "Media
// Files |*.MPG;*.AVI" gives "Media Files (*.MPG *.mpg *.AVI *.avi)".
QString QtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            patterns << pattern;
            if (pattern.toLower() != pattern)
                patterns << pattern.toLower();
        }
        QString name = parts[i].trimmed();
        // Removes a parenthesised tail and the spaces before it, and only at the end of the
        // description, so "All (*.*)" keeps just "All" before the rebuilt list is added.
        name.remove(QRegularExpression(R"(\s*\(.*\)$)"));
        filters << name + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

// A cancelled single-file dialog returns an empty name, which is left out, so cancelling gives an
// empty vector in both modes. Each chosen name is passed through ExpandFileName.
std::vector<std::string> ChooseOpenFiles(const std::string& folder, const std::string& filter, bool multi)
{
    QWidget* parent = QApplication::activeWindow();
    QStringList chosen;
    if (multi)
        chosen = QFileDialog::getOpenFileNames(parent, {}, QString::fromStdString(folder), QtFilter(filter));
    else if (QString name = QFileDialog::getOpenFileName(parent, {}, QString::fromStdString(folder), QtFilter(filter));
             !name.isEmpty())
        chosen << name;
    std::vector<std::string> names;
    for (const QString& name : chosen)
        names.push_back(ExpandFileName(name.toStdString()));
    return names;
}

// Empty string when the dialog is cancelled.
std::string ChooseSaveFile(const std::string& folder, const std::string& filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), {}, QString::fromStdString(folder),
                                        QtFilter(filter)).toStdString();
}

std::string ChooseFolder(const std::string& folder, bool& recursive)
{
    // Set before the dialog opens, so it is true even when the user cancels.
    recursive = true;
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString::fromStdString(GetText(Text::SelectDirectory)),
                                             QString::fromStdString(folder)).toStdString();
}
