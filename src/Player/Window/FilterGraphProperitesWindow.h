// TFilterGraphProperties: the "filters in use" window: details of the open file and the
// frame's filter list, opening an element's property page.
#pragma once

#include <QDialog>

#include <string>

class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class TDShowPlayerFrame;

// "5 December 2026    9:05:07" for a file's modification time, in the default locale's
// language; "" when it has none.
std::string FileDateText(const std::string& fileName);

class TFilterGraphProperties : public QDialog {
public:
    explicit TFilterGraphProperties(TDShowPlayerFrame* frame, QWidget* parent = nullptr);

    // Opens the selected filter's property page (hiding this window meanwhile).
    void ShowProperties();

    QGroupBox* gbFileDetails;
    QLabel *laFileName, *laFileNameWork, *laFileSize, *laFileSizeWork, *laMediaLength, *laMediaLengthWork;
    QLabel *laVideoSize, *laVideoSizeWork, *laCreated, *laCreatedWork;
    QGroupBox* gbFilterInUse;
    QTreeWidget* lvFilters;
    QPushButton* bbShowProperties;
    QPushButton* bbClose;

private:
    TDShowPlayerFrame* FFrame;
    void UpdateButtons();
};

// Runs the window modally for the frame (nothing without one).
void ShowFiltersInUse(TDShowPlayerFrame* frame);
