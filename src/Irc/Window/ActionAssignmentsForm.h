// The two dialogs that edit the remote-control assignments: the list of assignments and the
// one that defines a new assignment.
#pragma once

#include "Irc/InfraredActionList.h"

#include <QDialog>

#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// One new assignment: a typed button id and a command chosen by its caption.
class TDefineActionForm : public QDialog {
public:
    explicit TDefineActionForm(QWidget* parent);

    std::string ButtonId() const;
    std::string ActionCaption() const;  // empty while none is chosen

    QLineEdit* edButtonID;
    QComboBox* cbAction;
    QPushButton* btOK;
    QPushButton* btCancel;

private:
    void UpdateOK();
};

// The assignments of Actions, one row each; Add and Delete change Actions directly.
class TActionAssignmentsForm : public QDialog {
public:
    TActionAssignmentsForm(QWidget* parent, TInfraredActionList& actions);

    // Adds the assignment the define dialog returned (button id, action caption).
    void AddAssignment(const std::string& buttonId, const std::string& actionCaption);
    void DeleteSelected();

    QTreeWidget* lvActions;
    QPushButton* bbAdd;
    QPushButton* bbDelete;
    QPushButton* bbOK;
    QPushButton* bbCancel;

private:
    void Rebuild();
    void UpdateDelete();

    TInfraredActionList& FActions;
};

// Runs the assignments dialog modally on actions; true when accepted.
bool RunActionAssignmentsForm(QWidget* parent, TInfraredActionList& actions);
// Runs the dialog on a copy of actions and keeps the copy only when the user accepts it.
bool EditAssignments(QWidget* parent, TInfraredActionList& actions);
