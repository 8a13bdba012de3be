/*
 * The subtitle editor window: a grid over a caption list, an edit row for the selected caption's
 * text and start, and a toolbar to open, save, insert, delete, sort and offset captions. The grid
 * model copies nothing and reads each cell from the list under the list lock. Moving the selection
 * runs ShowCurrent, which fills the edit row and remembers the caption's text and start so that
 * Cancel can put them back. Text and time edits go straight into the list and mark it as needing a
 * save. One editor exists at a time, held by a guarded pointer that the free functions at the end
 * create, re-attach, hide and free.
 */
#include "Subtitles/Window/TextEditorWindow.h"
#include "Settings/TextIds.h"

#include "Components/Widgets/DigitDisplay.h"
#include "Settings/Window/LanguageText.h"
#include "Subtitles/Formats/SubtitleWriter.h"
#include "Subtitles/Window/TextOffsetWindow.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QTime>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

// The grid reads the captions when it draws a row: a list of any length fills at once.
class TCaptionGridModel : public QAbstractTableModel {
public:
    static constexpr size_t MaxCellText = 1000;  // a cell shows no more: a huge caption stays quick to draw

    using QAbstractTableModel::QAbstractTableModel;
    // The list shown, nullptr for none; AttachList sets it and the model never frees it.
    TFilmCaptionList* List = nullptr;

    int rowCount(const QModelIndex& parent) const override
    {
        // A flat table: only the invisible root has rows, so no cell has children.
        if (parent.isValid())
            return 0;
        return List ? std::max(List->Count(), 1) : 1;  // an empty list shows one empty row
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !List)
            return {};
        // Holding the lock from Get through the reads keeps the caption pointer valid while its
        // start or text is read; rows past Count get nullptr and stay empty, which is how the
        // single placeholder row of an empty list shows blank.
        List->Lock();
        TFilmCaptionData* caption = List->Get(index.row());
        QVariant result;
        if (caption && index.column() == 0)
            result = StartText(caption->StartTime());
        else if (caption)
            result = QString::fromStdString(TextForEdit(caption->GetText().substr(0, MaxCellText)));
        List->Unlock();
        return result;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return QAbstractTableModel::headerData(section, orientation, role);
        return section == 0 ? LanguageText(Text::Time) + " [hh:mm:ss]" : LanguageText(Text::SubtitlePrintedAtTheTime);
    }

    void Reset()
    {
        // Begin and end with nothing between: the view drops every row and asks rowCount and data
        // afresh, which is enough because the model holds no copies.
        beginResetModel();
        endResetModel();
    }
    void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, 1)); }
    void RowsChanged(int first, int last) { emit dataChanged(index(first, 0), index(last, 1)); }

    static QString StartText(double seconds)
    {
        // Negative, NaN or infinite starts show 00:00:00, and fractions are floored; 3725.9 s
        // becomes 3725, shown as 01:02:05. Hours wrap at 24, so 90000 s shows 01:00:00.
        long long total = std::isfinite(seconds) && seconds > 0 ? std::llround(std::floor(seconds)) : 0;
        return QTime(int(total / 3600 % 24), int(total / 60 % 60), int(total % 60)).toString("hh:mm:ss");
    }
};

namespace {

// The single editor; the QPointer turns null when the window is deleted, so the free functions
// below see that it is gone.
QPointer<TTextEditorForm> Editor;

QToolButton* SmallButton(QWidget* parent, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    return button;
}

}  // namespace

TTextEditorForm::TTextEditorForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setMinimumSize(332, 200);
    resize(520, 420);

    FToolBar = new QToolBar(this);
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Adds an action with an icon and empty text (RetranslateUi sets the texts) and connects it to
    // a member handler that returns nothing.
    auto action = [this](QStyle::StandardPixmap icon, void (TTextEditorForm::*handler)()) {
        QAction* a = FToolBar->addAction(style()->standardIcon(icon), QString());
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    OpenAction = action(QStyle::SP_DialogOpenButton, &TTextEditorForm::OpenClicked);
    // Save and SaveAs return bool, so they do not fit the helper and are connected through lambdas
    // that drop the result.
    SaveAction = FToolBar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QString());
    connect(SaveAction, &QAction::triggered, this, [this] { Save(); });
    SaveAsAction = FToolBar->addAction(style()->standardIcon(QStyle::SP_DriveFDIcon), QString());
    connect(SaveAsAction, &QAction::triggered, this, [this] { SaveAs(); });
    FToolBar->addSeparator();
    InsertBeforeAction = action(QStyle::SP_ArrowUp, &TTextEditorForm::InsertBefore);
    InsertAfterAction = action(QStyle::SP_ArrowDown, &TTextEditorForm::InsertAfter);
    DeleteAction = action(QStyle::SP_TrashIcon, &TTextEditorForm::DeleteSelected);
    SortAction = action(QStyle::SP_BrowserReload, &TTextEditorForm::SortCaptions);
    OffsetAction = action(QStyle::SP_MediaSeekForward, &TTextEditorForm::OffsetCaptionsAsked);

    FModel = new TCaptionGridModel(this);
    Grid = new QTableView(this);
    Grid->setModel(FModel);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    // Fixed row heights: the grid never measures the rows, so 100,000 captions fill at once.
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is as tall as the font's line height plus 6 pixels.
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 6);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setColumnWidth(0, 130);
    Grid->setWordWrap(false);

    TimeDisplay = new TTimeDisplay(this);
    TimeDisplay->SetShowSeconds(true);
    TextEdit = new QLineEdit(this);
    TextEdit->setMaxLength(std::numeric_limits<int>::max());  // a long caption is never cut
    PositionLabel = new QLabel(this);
    AcceptButton = SmallButton(this, QStyle::SP_DialogApplyButton);
    CancelButton = SmallButton(this, QStyle::SP_DialogCancelButton);
    PlayButton = SmallButton(this, QStyle::SP_MediaPlay);

    auto* row = new QHBoxLayout;
    row->addWidget(TimeDisplay);
    row->addWidget(TextEdit, 1);
    auto* status = new QHBoxLayout;
    status->addWidget(PositionLabel, 1);
    status->addWidget(AcceptButton);
    status->addWidget(CancelButton);
    status->addWidget(PlayButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(FToolBar);
    layout->addWidget(Grid, 1);
    layout->addLayout(row);
    layout->addLayout(status);

    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { ShowCurrent(); });
    connect(Grid, &QTableView::doubleClicked, this, [this] { PlayFromSelected(); });
    // textEdited fires only for the user's typing, not for the setText done by ShowCurrent.
    connect(TextEdit, &QLineEdit::textEdited, this, [this](const QString& text) { ApplyTextChange(text.toStdString()); });
    // FUpdating is set while ShowCurrent writes the fields, so a value it sets there is not taken
    // as the user's edit.
    TimeDisplay->OnChangeValue = [this] {
        if (!FUpdating)
            ApplyTimeChange(TimeDisplay->Value());
    };
    connect(AcceptButton, &QToolButton::clicked, this, [this] { AcceptRow(); });
    connect(CancelButton, &QToolButton::clicked, this, [this] { CancelRow(); });
    connect(PlayButton, &QToolButton::clicked, this, [this] { PlayFromSelected(); });

    AskOffset = [this](TOffsetRecord& record) { return ShowOffsetDialog(record, this); };
    // The filter offers the format's own extension (none for sfTMPlayer) plus text files, and the
    // default suffix is the format's extension without its first character; a cancelled dialog
    // returns an empty string, which SaveAs takes as no save.
    AskSaveFileName = [this](const std::string& folder, TSubtitleFormat format) {
        QStringList filters;
        if (format != sfTMPlayer) {
            QString pattern = "*" + QString(SubtitleFormatTable[format].Extension).toLower();
            filters << QString("%1 (%2)").arg(SubtitleFormatTable[format].Name, pattern);
        }
        filters << LanguageText(Text::TextFile) + " (*.Txt *.TXT *.txt)";
        QFileDialog dialog(this, QString(), QString::fromStdString(folder));
        dialog.setNameFilters(filters);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QString(SubtitleFormatTable[format].Extension + 1).toLower());
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0).toStdString() : std::string();
    };
    ShowError = [this](const std::string& text, const std::string& caption) {
        QMessageBox::critical(this, QString::fromStdString(caption), QString::fromStdString(text));
    };
    RetranslateUi();
    // The window starts with no list, which disables every toolbar action.
    AttachList(nullptr, true);
}

TTextEditorForm::~TTextEditorForm() = default;

void TTextEditorForm::RetranslateUi()
{
    setWindowTitle(LanguageText(Text::SubtitlesEditor));
    // Each toolbar action takes its text from LanguageText by id.
    const std::pair<QAction*, int> actions[] = {{OpenAction, 306},         {SaveAction, 307},
                                                {SaveAsAction, 308},       {InsertBeforeAction, 309},
                                                {InsertAfterAction, 310},  {DeleteAction, 311},
                                                {SortAction, 312},         {OffsetAction, 313}};
    for (auto [a, text] : actions)
        a->setText(LanguageText(text));
    AcceptButton->setToolTip(LanguageText(Text::UpdateChangesOfSelectedSubtitle));
    CancelButton->setToolTip(LanguageText(Text::CancelChangesOfSelectedSubtitle));
    PlayButton->setToolTip(LanguageText(Text::PlayLoadedFilmAtSelected));
    // Makes the grid read the translated column headers again.
    FModel->headerDataChanged(Qt::Horizontal, 0, 1);
    ShowCurrent();
}

TFilmCaptionData* TTextEditorForm::Current() const
{
    // nullptr when there is no list or the list is empty.
    int index = Selected();
    return index >= 0 ? FList->Get(index) : nullptr;
}

int TTextEditorForm::Selected() const
{
    if (!FList || FList->Count() == 0)
        return -1;
    // With no current index the first row counts as selected. The clamp keeps a stale row inside a
    // list that shrank: row 9 of a list cut to 5 captions gives 4.
    int row = Grid->currentIndex().isValid() ? Grid->currentIndex().row() : 0;
    return std::clamp(row, 0, FList->Count() - 1);
}

void TTextEditorForm::Select(int index)
{
    // A negative index selects row 0.
    index = std::max(index, 0);
    Grid->setCurrentIndex(FModel->index(index, 0));
    Grid->selectRow(index);
    ShowCurrent();
}

void TTextEditorForm::AttachList(TFilmCaptionList* list, bool clearSaveEnabled)
{
    FList = list;
    FModel->List = list;
    // Forgets the remembered caption so that ShowCurrent takes the saved text and start of the new
    // list's row afresh.
    FRemembered = nullptr;
    FRememberedIndex = -1;
    Refill(0);
    if (clearSaveEnabled)
        SaveEnabled = false;
    UpdateToolBar();
}

void TTextEditorForm::Refill(int select)
{
    FModel->Reset();
    const int count = FList ? FList->Count() : 0;
    // select 7 in a 5-caption list gives 4; an empty list selects row 0, the placeholder.
    Select(count > 0 ? std::clamp(select, 0, count - 1) : 0);
    UpdateToolBar();
}

void TTextEditorForm::ShowCurrent()
{
    FUpdating = true;
    TFilmCaptionData* caption = Current();
    const bool present = caption != nullptr;
    if (!present) {
        PositionLabel->clear();
        TextEdit->clear();
        TimeDisplay->SetValue(0);
    } else {
        const int index = Selected();
        // The saved text and start are taken only when the selection moves to another caption or
        // index, so showing the same row again after an edit keeps the values Cancel restores.
        if (caption != FRemembered || index != FRememberedIndex) {
            FRemembered = caption;
            FRememberedIndex = index;
            SavedText = caption->GetText();
            SavedStart = caption->StartTime();
            RowChanged = false;
        }
        PositionLabel->setText(" " + LanguageText(Text::Position) + " " + QString::number(index + 1) + " " + LanguageText(Text::Of) +
                               " " + QString::number(FList->Count()));
        QString text = QString::fromStdString(TextForEdit(caption->GetText()));
        // Only text that differs is replaced, so the line the user is typing in is left alone.
        if (TextEdit->text() != text)
            TextEdit->setText(text);
        // TimeDisplay works in days, so seconds are divided by 86400.
        TimeDisplay->SetValue(caption->StartTime() / 86400.0);
    }
    TextEdit->setEnabled(present);
    TimeDisplay->setEnabled(present);
    PlayButton->setEnabled(present);
    AcceptButton->setEnabled(present && RowChanged);
    CancelButton->setEnabled(present && RowChanged);
    FUpdating = false;
    UpdateToolBar();
}

void TTextEditorForm::UpdateToolBar()
{
    const bool list = FList != nullptr;
    const bool captions = list && FList->Count() > 0;
    OpenAction->setEnabled(list);
    SaveAsAction->setEnabled(list);
    InsertBeforeAction->setEnabled(list);
    InsertAfterAction->setEnabled(list);
    SaveAction->setEnabled(list && SaveEnabled);
    DeleteAction->setEnabled(captions);
    SortAction->setEnabled(captions);
    OffsetAction->setEnabled(captions);
}

void TTextEditorForm::ApplyTextChange(const std::string& editText)
{
    const int index = Selected();
    TFilmCaptionData* caption = Current();
    if (FUpdating || !caption)
        return;
    // In order: the edited form goes back to the stored form, the list's line count is updated,
    // the caption's bitmap is forced to be drawn again, and Edited makes the displays drop the
    // pointers they hold and take them anew.
    caption->SetText(TextFromEdit(editText));
    FList->UpdateMaxLineCount();
    FList->RebuildCaption(index, true);
    FList->Edited();
    FModel->RowChanged(index);
    RowChanged = true;
    SaveEnabled = true;
    AcceptButton->setEnabled(true);
    CancelButton->setEnabled(true);
    UpdateToolBar();
}

void TTextEditorForm::ApplyTimeChange(double days)
{
    const int index = Selected();
    if (FUpdating || index < 0)
        return;
    // MoveCaptionTo gives the caption's index after the start change; a negative result leaves the
    // editor as it was.
    const int target = MoveCaptionTo(*FList, index, days * 86400.0);
    if (target < 0)
        return;
    RowChanged = true;
    SaveEnabled = true;
    // The caption keeps being the one remembered at its new place.
    FRemembered = FList->Get(target);
    FRememberedIndex = target;
    // Every row between the old and new place is repainted, because the captions between them
    // moved by one.
    FModel->RowsChanged(std::min(index, target), std::max(index, target));
    if (target != index)
        Select(target);
    else
        ShowCurrent();
}

void TTextEditorForm::CancelRow()
{
    // Restores through the same paths as a user edit, so the bitmap is drawn again and the caption
    // moves back into place. The saved values are copied first, and both calls set RowChanged
    // again, which is why it is cleared afterwards.
    if (RowChanged && Current()) {
        const std::string text = SavedText;
        const double start = SavedStart;
        ApplyTextChange(TextForEdit(text));
        ApplyTimeChange(start / 86400.0);
    }
    RowChanged = false;
    ShowCurrent();
}

void TTextEditorForm::AcceptRow()
{
    if (TFilmCaptionData* caption = Current()) {
        // The current values become the ones Cancel restores.
        SavedText = caption->GetText();
        SavedStart = caption->StartTime();
    }
    RowChanged = false;
    ShowCurrent();
}

void TTextEditorForm::PlayFromSelected()
{
    if (TFilmCaptionData* caption = Current(); caption && OnPlayFrom)
        OnPlayFrom(this, caption->StartTime());
}

void TTextEditorForm::InsertBefore()
{
    if (!FList)
        return;
    // On an empty list Selected is -1, so the caption goes in at 0 with start 0; otherwise it goes
    // before the selection and takes the selected caption's start.
    const int index = std::max(Selected(), 0);
    TFilmCaptionData* caption = Current();
    InsertEmptyCaption(*FList, index, caption ? caption->StartTime() : 0);
    SaveEnabled = true;
    Refill(index);
}

void TTextEditorForm::InsertAfter()
{
    if (!FList)
        return;
    const int index = Selected();
    TFilmCaptionData* caption = Current();
    // On an empty list index + 1 is 0. Refill selects the index Insert actually used.
    int inserted = InsertEmptyCaption(*FList, index + 1, caption ? caption->StartTime() : 0);
    SaveEnabled = true;
    Refill(inserted);
}

void TTextEditorForm::DeleteSelected()
{
    const int index = Selected();
    if (index < 0)
        return;
    FList->Delete(index);
    SaveEnabled = true;
    // Deleting row 5 selects row 4, while deleting row 0 or 1 keeps that index, which now holds
    // the next caption (clamped by Refill when the list got shorter).
    Refill(index >= 2 ? index - 1 : index);
}

void TTextEditorForm::SortCaptions()
{
    const int index = Selected();
    if (index < 0)
        return;
    // Sort moves captions in place, so Edited makes the displays drop their caption pointers.
    FList->Sort();
    FList->Edited();
    SaveEnabled = true;
    Refill(index);
}

void TTextEditorForm::OffsetCaptionsAsked()
{
    const int index = Selected();
    // AskOffset edits LastOffset in place, so the dialog opens again with the last values. A zero
    // offset does nothing. The offset is in days, turned into seconds here, and Range is clamped
    // to the three values 0 to 2.
    if (index < 0 || !AskOffset || !AskOffset(LastOffset) || LastOffset.Offset == 0)
        return;
    OffsetCaptions(*FList, LastOffset.Offset * 86400.0, TOffsetRange(std::clamp(LastOffset.Range, 0, 2)), index);
    SaveEnabled = true;
    // Forgetting the remembered caption makes ShowCurrent take the shifted start as the one Cancel
    // restores.
    FRemembered = nullptr;
    Refill(index);
}

void TTextEditorForm::OpenClicked()
{
    if (!OnOpenSubtitles)
        return;
    SaveEnabled = false;  // closing the list is always allowed
    OnOpenSubtitles(this);
}

namespace {

// Why a save failed, in the user's words: the text that suggests a read-only file only when
// the file or its folder refused the write.
std::string WriteFailureText(int error)
{
    // Disk full and quota errors get their own text. Permission errors, a read-only file system
    // and 0 (no cause recorded) get the generic write error; any other code is put in place of the
    // first %s of the third text.
    switch (error) {
    case ENOSPC:
    case EDQUOT: return GetText(Text::FileNotWrittenDiskFull);
    case EACCES:
    case EPERM:
    case EROFS:
    case 0: return GetText(Text::ErrorEncounteredWhileWriting);
    default: break;
    }
    std::string text = GetText(Text::FileNotWrittenBecause);
    if (size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, std::strerror(error));
    return text;
}

} // namespace

bool TTextEditorForm::WriteTo(const std::string& path, TSubtitleFormat format)
{
    // errno is reset so that a failure that sets no errno reads 0 and gets the generic text
    // instead of a stale code.
    errno = 0;
    if (!path.empty() && FList->SaveToFile(path, format)) {
        SaveEnabled = false;
        UpdateToolBar();
        return true;
    }
    // errno is copied at once, before the error dialog can change it.
    const int cause = errno;
    if (ShowError)
        ShowError(WriteFailureText(cause), GetText(Text::Error));
    return false;
}

bool TTextEditorForm::Save()
{
    if (!FList)
        return false;
    // Pending changes to the row are committed first, so what is written matches what Cancel would
    // keep.
    AcceptRow();
    // A list never saved has no name yet, and a file in a format that cannot be written must
    // not be overwritten in another: both get a new name as with Save As.
    if (FList->FileName.empty() || !CanWriteSubtitleFormat(FList->Format))
        return SaveAs();
    return WriteTo(FList->FileName, FList->Format);
}

bool TTextEditorForm::SaveAs()
{
    if (!FList || !AskSaveFileName)
        return false;
    AcceptRow();
    // The first Save As starts in the folder of the list's file; later ones start in the folder of
    // the last successful save.
    if (FSaveFolder.empty() && !FList->FileName.empty())
        FSaveFolder = std::filesystem::path(FList->FileName).parent_path().string();
    // The list's own format is offered when it can be written, else sfTMPlayer.
    const TSubtitleFormat offered = CanWriteSubtitleFormat(FList->Format) ? FList->Format : sfTMPlayer;
    std::string path = AskSaveFileName(FSaveFolder, offered);
    if (path.empty())
        return false;
    const TSubtitleFormat format = SaveFormatFor(path, offered);
    // A name that says another format gets the extension of the one written, so that no file
    // is left in a format its name does not tell (the original above all).
    const std::string extension = SubtitleFormatTable[format].Extension;
    // The extension is compared upper-cased, so a name ending in the right extension in any case
    // is kept as it is; otherwise the lower-cased extension is added.
    if (UpperCase(ExtractFileExt(path)) != extension)
        path += LowerCase(extension);
    if (!WriteTo(path, format))
        return false;
    // The folder is remembered only after a successful write.
    FSaveFolder = std::filesystem::path(path).parent_path().string();
    return true;
}

void TTextEditorForm::closeEvent(QCloseEvent* event)
{
    SaveEnabled = false;  // unsaved edits stay in the list the player shows
    event->accept();
}

// ---------------------------------------------------------------------------------------

TTextEditorForm* OpenSubtitleEditor(TFilmCaptionList* list, std::function<void(TTextEditorForm*)> onOpen,
                                    std::function<void(TTextEditorForm*, double)> onPlayFrom, QWidget* parent)
{
    // The window is created once and reused; each open binds the callbacks and list again and
    // clears the save flag.
    if (!Editor)
        Editor = new TTextEditorForm(parent);
    Editor->OnOpenSubtitles = std::move(onOpen);
    Editor->OnPlayFrom = std::move(onPlayFrom);
    Editor->AttachList(list, true);
    Editor->show();
    Editor->raise();
    Editor->activateWindow();
    return Editor;
}

void RefreshSubtitleEditor(TFilmCaptionList* list)
{
    if (Editor) {
        // The selection is kept only when the same list is attached again. AttachList already
        // selects row 0, so only a later row needs Select, and the save flag is left as it was.
        const int index = Editor->List() == list ? Editor->Selected() : 0;
        Editor->AttachList(list, false);
        if (index > 0)
            Editor->Select(index);
    }
}

void RetranslateSubtitleEditor()
{
    if (Editor)
        Editor->RetranslateUi();
}

void HideSubtitleEditor()
{
    if (Editor)
        Editor->hide();
}

bool SubtitleEditorVisible() { return Editor && Editor->isVisible(); }

TTextEditorForm* SubtitleEditor() { return Editor; }

// Deleting the window makes the QPointer null; with no editor, data() is nullptr and delete does
// nothing.
void FreeSubtitleEditor() { delete Editor.data(); }
