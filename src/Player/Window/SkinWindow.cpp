// The skins dialog.
#include "Player/Window/SkinWindow.h"
#include "Settings/TextIds.h"

#include "Components/SkinManager.h"
#include "Platform/Shell.h"
#include "Settings/QorvaSettings.h"
#include "Settings/Languages.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

// Builds a fixed-size layout at absolute positions, connects the buttons and the list, installs
// default question and web-site callbacks, and then fills the list, so the dialog opens showing
// the current skin.
TSkinForm::TSkinForm(QWidget* owner, TSkinManager* manager, TSettings* settings)
    : QDialog(owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FManager(manager),
      FSettings(settings)
{
    setObjectName("SkinForm");
    setFixedSize(325, 334);
    std::string caption = GetText(Text::Skins);
    // The title is the caption up to its first '.'. If there is no '.', find returns npos and
    // substr keeps the whole caption.
    setWindowTitle(QString::fromStdString(caption.substr(0, caption.find('.'))));
    lnSkins = new QListWidget(this);
    lnSkins->setGeometry(10, 10, 305, 210);
    meSkinInfo = new QPlainTextEdit(this);
    meSkinInfo->setReadOnly(true);
    meSkinInfo->setGeometry(10, 230, 305, 64);
    meSkinInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btEdit = new QPushButton(QString::fromStdString(GetText(Text::Edit)), this);
    btEdit->setGeometry(56, 304, 75, 25);
    btClose = new QPushButton(QString::fromStdString(GetText(Text::Close)), this);
    btClose->setGeometry(192, 304, 75, 25);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btEdit, &QPushButton::clicked, this, [this] { Edit(); });
    connect(lnSkins, &QListWidget::currentRowChanged, this, [this] { RowSelected(); });

    // Edit reaches the question box and the browser only through these two members, so whatever
    // they hold decides what Edit shows and opens.
    AskQuestion = [this](const std::string& text, const std::string& caption) {
        return QMessageBox::question(this, QString::fromStdString(caption), QString::fromStdString(text),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    OpenWebSite = [](const std::string& address) { ShellOpen(address); };
    Fill();
}

// Runs the dialog modally on the stack and returns once it is closed.
void TSkinForm::Show(QWidget* owner, TSkinManager* manager, TSettings* settings)
{
    TSkinForm dialog(owner, manager, settings);
    dialog.exec();
}

void TSkinForm::Fill()
{
    lnSkins->clear();
    meSkinInfo->clear();
    if (FManager) {
        // While this flag is set, RowSelected ignores the currentRowChanged signals that addItem
        // and setCurrentRow raise, so filling the list never switches the skin or writes the
        // settings.
        FFilling = true;
        std::vector<std::string> names;
        FManager->GetSkinList(names);
        for (const std::string& name : names)
            lnSkins->addItem(QString::fromStdString(name));
        // Selects the row whose name equals the manager's current skin, or row 0 if none does. For
        // example, names {A, B, C} with skin B select row 1.
        int selected = 0;
        for (int row = 0; row < int(names.size()); ++row)
            if (names[size_t(row)] == FManager->SkinName()) {
                selected = row;
                break;
            }
        if (lnSkins->count() > 0)
            lnSkins->setCurrentRow(selected);
        FFilling = false;
        ShowSkinData();
    }
    // Without a manager the list stays empty, currentRow is -1, and Edit is disabled.
    btEdit->setEnabled(lnSkins->currentRow() >= 0);
}

void TSkinForm::ShowSkinData()
{
    meSkinInfo->clear();
    if (!FManager)
        return;
    QStringList lines;
    // A skin index of -1 or an empty skin name shows BaseSkinName instead.
    std::string name = FManager->SkinIndex() == -1 || FManager->SkinName().empty() ? BaseSkinName : FManager->SkinName();
    // Empty author fields are skipped, so the box has no blank lines.
    for (const std::string& text : {name, FManager->AuthorName, FManager->AuthorEmail, FManager->AuthorURL,
                                    FManager->AuthorNotes, FManager->SkinEditor})
        if (!text.empty())
            lines << QString::fromStdString(text);
    meSkinInfo->setPlainText(lines.join('\n'));
    // Moves the cursor to the start so the text shows from its first line.
    meSkinInfo->moveCursor(QTextCursor::Start);
}

QString TSkinForm::SkinInfoText() const { return meSkinInfo->toPlainText(); }

bool TSkinForm::EditEnabled() const { return btEdit->isEnabled(); }

void TSkinForm::RowSelected()
{
    if (FFilling || !FManager || lnSkins->currentRow() < 0)
        return;
    // Switches the manager to the chosen skin, then copies the resulting name and file name into
    // the settings.
    FManager->SetSkinName(lnSkins->currentItem()->text().toStdString());
    if (FSettings) {
        FSettings->SetSkinName(FManager->SkinName());
        FSettings->SetSkinFileName(FManager->SkinFileName());
    }
    ShowSkinData();
    activateWindow();
    btEdit->setEnabled(lnSkins->currentRow() >= 0);
}

void TSkinForm::Edit()
{
    if (!FManager || lnSkins->currentRow() < 0)
        return;
    std::string skinFile = FManager->SkinFileName();
    // When a skin editor path is known, runs the editor on the skin file and closes the dialog
    // with accept only if the launch succeeds. Otherwise it offers to download the editor.
    if (!TSettings::GetSkinStudioPath().empty()) {
        if (TSettings::RunSkinStudio(skinFile))
            accept();
        return;
    }
    std::string text = std::string("Stardock SkinStudio is not installed on this computer.\r") +
                       "Visit " + SkinEditorWebSite + " to get it.\r\r" +
                       "Do You want to download Stardock SkinStudio now?";
    if (AskQuestion && AskQuestion(text, "Caution") && OpenWebSite)
        OpenWebSite(SkinEditorWebSite);
}

void TSkinForm::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape closes the dialog. Every other key goes to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
