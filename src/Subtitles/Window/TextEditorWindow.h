// TTextEditorForm: the subtitle editor, a window that edits the caption list the player is
// showing in place — text, start, insert, delete, sort, offset, play from, open and save.
#pragma once

#include "Subtitles/CaptionEditing.h"

#include <QWidget>

#include <functional>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QTableView;
class QToolBar;
class QToolButton;
class TCaptionGridModel;
class TTimeDisplay;

class TTextEditorForm : public QWidget {
public:
    explicit TTextEditorForm(QWidget* parent = nullptr);
    ~TTextEditorForm() override;

    // Shows list (nullptr: none) with its first caption selected; clearSaveEnabled forgets
    // unsaved changes.
    void AttachList(TFilmCaptionList* list, bool clearSaveEnabled);
    TFilmCaptionList* List() const { return FList; }
    void RetranslateUi();

    // The selected caption's index (-1 without captions), and selecting one.
    int Selected() const;
    void Select(int index);

    // The tool bar's commands and the row's buttons.
    void InsertBefore();
    void InsertAfter();
    void DeleteSelected();
    void SortCaptions();
    void OffsetCaptionsAsked();
    void OpenClicked();
    bool Save();
    bool SaveAs();
    void AcceptRow();
    void CancelRow();
    void PlayFromSelected();

    // Changes as the edit and the time display make them.
    void ApplyTextChange(const std::string& editText);
    void ApplyTimeChange(double days);

    bool SaveEnabled = false;
    bool RowChanged = false;
    TOffsetRecord LastOffset;

    std::function<void(TTextEditorForm*, double seconds)> OnPlayFrom;
    std::function<void(TTextEditorForm*)> OnOpenSubtitles;
    // The modal parts; tests replace them, since no one answers a modal dialog there.
    std::function<bool(TOffsetRecord&)> AskOffset;
    // A name for a file written in format, the dialog starting in folder; "" when cancelled.
    std::function<std::string(const std::string& folder, TSubtitleFormat format)> AskSaveFileName;
    std::function<void(const std::string& text, const std::string& caption)> ShowError;

    QTableView* Grid;
    TTimeDisplay* TimeDisplay;
    QLineEdit* TextEdit;
    QLabel* PositionLabel;
    QToolButton *AcceptButton, *CancelButton, *PlayButton;
    QAction *OpenAction, *SaveAction, *SaveAsAction, *InsertBeforeAction, *InsertAfterAction, *DeleteAction,
        *SortAction, *OffsetAction;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowCurrent();
    void UpdateToolBar();
    void Refill(int select);
    bool WriteTo(const std::string& path, TSubtitleFormat format);
    TFilmCaptionData* Current() const;

    TFilmCaptionList* FList = nullptr;
    TCaptionGridModel* FModel;
    QToolBar* FToolBar;
    bool FUpdating = false;
    TFilmCaptionData* FRemembered = nullptr;
    int FRememberedIndex = -1;
    std::string SavedText;
    double SavedStart = 0;
    std::string FSaveFolder;
};

// The one editor window of the process. OpenSubtitleEditor makes it on first use, sets the
// hooks, attaches list (forgetting unsaved changes) and shows it.
TTextEditorForm* OpenSubtitleEditor(TFilmCaptionList* list, std::function<void(TTextEditorForm*)> onOpen,
                                    std::function<void(TTextEditorForm*, double)> onPlayFrom,
                                    QWidget* parent = nullptr);
// When the window exists: attaches list keeping SaveEnabled.
void RefreshSubtitleEditor(TFilmCaptionList* list);
void RetranslateSubtitleEditor();
void HideSubtitleEditor();
bool SubtitleEditorVisible();
TTextEditorForm* SubtitleEditor();  // nullptr until opened
void FreeSubtitleEditor();
