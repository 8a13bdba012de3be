// The dialogs that list and define the remote control's button assignments.
#include "Irc/Window/ActionAssignmentsForm.h"
#include "Settings/TextIds.h"

#include "Actions/ActionTable.h"
#include "Settings/Window/LanguageText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TDefineActionForm::TDefineActionForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LanguageText(Text::NewAssignment));
    resize(275, 102);
    edButtonID = new QLineEdit(this);
    cbAction = new QComboBox(this);
    // Only commands that have a caption are offered, in table order, so the combo's index is not
    // an action id.
    for (const TPlayerAction& action : ActionTable()) {
        std::string caption = CaptionOfAction(action.ActionId);
        if (!caption.empty())
            cbAction->addItem(QString::fromStdString(caption));
    }
    // No command is preselected, so the user must choose one before OK can be enabled.
    cbAction->setCurrentIndex(-1);
    btOK = new QPushButton(LanguageText(Text::Accept805), this);
    btCancel = new QPushButton(LanguageText(Text::Cancel806), this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(LanguageText(Text::ButtonID), this), 0, 0);
    grid->addWidget(edButtonID, 0, 1, 1, 2);
    grid->addWidget(new QLabel(LanguageText(Text::Action), this), 1, 0);
    grid->addWidget(cbAction, 1, 1, 1, 2);
    grid->addWidget(btOK, 2, 1);
    grid->addWidget(btCancel, 2, 2);
    connect(edButtonID, &QLineEdit::textChanged, this, &TDefineActionForm::UpdateOK);
    connect(cbAction, &QComboBox::currentIndexChanged, this, &TDefineActionForm::UpdateOK);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The text and index signals fire only on changes, so this call sets OK's starting state:
    // disabled.
    UpdateOK();
}

std::string TDefineActionForm::ButtonId() const
{
    return edButtonID->text().toStdString();
}

std::string TDefineActionForm::ActionCaption() const
{
    // The caption text is all that is returned; it is mapped back to a command by ActionOfCaption.
    return cbAction->currentIndex() < 0 ? std::string() : cbAction->currentText().toStdString();
}

void TDefineActionForm::UpdateOK()
{
    // A button id made only of spaces still counts as non-empty here.
    btOK->setEnabled(!edButtonID->text().isEmpty() && cbAction->currentIndex() >= 0);
}

// The dialog edits the caller's list through a reference, so each Add or Delete takes effect at
// once and Cancel does not undo it. The list must outlive the dialog.
TActionAssignmentsForm::TActionAssignmentsForm(QWidget* parent, TInfraredActionList& actions)
    : QDialog(parent), FActions(actions)
{
    setWindowTitle(LanguageText(Text::AssignmentDefinitions));
    resize(410, 277);
    lvActions = new QTreeWidget(this);
    lvActions->setRootIsDecorated(false);
    lvActions->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvActions->setHeaderLabels({LanguageText(Text::ButtonID), LanguageText(Text::Action)});
    lvActions->header()->resizeSection(0, 200);
    lvActions->header()->resizeSection(1, 180);
    bbAdd = new QPushButton(LanguageText(Text::Add), this);
    bbDelete = new QPushButton(LanguageText(Text::Delete), this);
    bbOK = new QPushButton(LanguageText(Text::Accept805), this);
    bbCancel = new QPushButton(LanguageText(Text::Cancel806), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbAdd);
    buttons->addWidget(bbDelete);
    buttons->addStretch();
    buttons->addWidget(bbOK);
    buttons->addWidget(bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvActions);
    layout->addLayout(buttons);
    connect(bbAdd, &QPushButton::clicked, this, [this] {
        TDefineActionForm form(this);
        // Only an accepted define dialog adds an entry; a cancelled one changes nothing.
        if (form.exec() == QDialog::Accepted)
            AddAssignment(form.ButtonId(), form.ActionCaption());
    });
    connect(bbDelete, &QPushButton::clicked, this, &TActionAssignmentsForm::DeleteSelected);
    connect(lvActions, &QTreeWidget::itemSelectionChanged, this, &TActionAssignmentsForm::UpdateDelete);
    connect(bbOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    Rebuild();
}

void TActionAssignmentsForm::AddAssignment(const std::string& buttonId, const std::string& actionCaption)
{
    // A button id that is already assigned, compared without case, keeps its old command, yet the
    // rows are still rebuilt.
    if (buttonId.empty() || actionCaption.empty())
        return;
    // Captions repeat ("Increase" is the speed's and the font's): the first command wins.
    FActions.AddAssignment(buttonId, ActionOfCaption(actionCaption));
    Rebuild();
}

void TActionAssignmentsForm::DeleteSelected()
{
    QTreeWidgetItem* item = lvActions->currentItem();
    // The current item can remain after the selection has been cleared, so it must also be
    // selected before it is deleted.
    if (!item || !item->isSelected())
        return;
    // The first column holds the button name, which RemoveAssignment looks up without regard to
    // case.
    FActions.RemoveAssignment(item->text(0).toStdString());
    Rebuild();
}

void TActionAssignmentsForm::Rebuild()
{
    // Every row is recreated in list order, which drops the selection; UpdateDelete then disables
    // Delete.
    lvActions->clear();
    for (int i = 0; i < FActions.Count(); ++i)
        new QTreeWidgetItem(lvActions, {QString::fromStdString(FActions.Name(i)),
                                        QString::fromStdString(CaptionOfAction(FActions.ActionId(i)))});
    UpdateDelete();
}

void TActionAssignmentsForm::UpdateDelete()
{
    bbDelete->setEnabled(!lvActions->selectedItems().isEmpty());
}

bool RunActionAssignmentsForm(QWidget* parent, TInfraredActionList& actions)
{
    TActionAssignmentsForm form(parent, actions);
    // The return value only reports acceptance; any edits made to actions stay even when the
    // dialog is cancelled.
    return form.exec() == QDialog::Accepted;
}

bool EditAssignments(QWidget* parent, TInfraredActionList& actions)
{
    // The copy takes the edits, so cancelling leaves actions untouched; on acceptance Assign
    // replaces every entry of actions with the copy's.
    TInfraredActionList copy;
    copy.Assign(actions);
    if (!RunActionAssignmentsForm(parent, copy))
        return false;
    actions.Assign(copy);
    return true;
}
