// The standard dialogs the controller opens: message boxes and the file and folder choosers,
// with filters written as "description|patterns|" pairs.
#pragma once

#include <QString>

#include <string>
#include <vector>

enum TMessageKind { mbError, mbInformation, mbQuestion };

// True for Yes (questions) or OK.
bool ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind);

// "Media Files |*.MPG;*.AVI|All (*.*)|*.*" -> "Media Files (*.MPG *.mpg *.AVI *.avi);;All (*.* *.*)".
QString QtFilter(const std::string& filter);

// Full paths of the chosen existing files; empty when cancelled.
std::vector<std::string> ChooseOpenFiles(const std::string& folder, const std::string& filter, bool multi);
std::string ChooseSaveFile(const std::string& folder, const std::string& filter);
// The toolkit's folder chooser has no recursion option: recursive is set, sub-folders count.
std::string ChooseFolder(const std::string& folder, bool& recursive);
