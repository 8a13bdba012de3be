// TSkinForm: the skins dialog. Lists the installed skins, applies one the moment it is
// selected, shows its author's data and opens it in the skin editor when one is installed.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TSettings;
class TSkinManager;

class TSkinForm : public QDialog {
public:
    TSkinForm(QWidget* owner, TSkinManager* manager, TSettings* settings);

    // Creates the dialog owned by owner, fills it, runs it modally and frees it.
    static void Show(QWidget* owner, TSkinManager* manager, TSettings* settings);

    // The row texts and the selected row, for callers and tests.
    QListWidget* SkinList() const { return lnSkins; }
    QString SkinInfoText() const;
    bool EditEnabled() const;
    void Edit();

    // The question shown when no editor is installed (true = Yes) and opening its web site;
    // replaceable where no one answers a dialog.
    std::function<bool(const std::string& text, const std::string& caption)> AskQuestion;
    std::function<void(const std::string& address)> OpenWebSite;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill();
    void ShowSkinData();
    void RowSelected();

    TSkinManager* FManager;
    TSettings* FSettings;
    bool FFilling = false;
    QListWidget* lnSkins;
    QPlainTextEdit* meSkinInfo;
    QPushButton* btEdit;
    QPushButton* btClose;
};

// Where the editor's maker can be found, named in the "not installed" message.
inline constexpr const char* SkinEditorWebSite = "https://www.stardock.com";
