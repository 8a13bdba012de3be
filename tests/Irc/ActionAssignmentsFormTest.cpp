// The assignment dialogs under Qt offscreen: the define dialog's choices and OK rule, and what
// the list dialog stores for a repeated caption.
#include "Irc/Window/ActionAssignmentsForm.h"

#include "Actions/ActionTable.h"
#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

TEST(DefineActionForm, OffersEveryCaptionAndNeedsAButtonAndAnAction)
{
    // The Qt application must exist before any widget is built.
    TestApp();
    TDefineActionForm form(nullptr);
    EXPECT_EQ(form.windowTitle(), "New Assignment");
    // The combo lists one entry per ActionTable row, in table order.
    EXPECT_EQ(form.cbAction->count(), int(ActionTable().size()));
    EXPECT_EQ(form.cbAction->itemText(0), "Play");
    // OK is enabled only while there is both a button ID and a current action; clearing the ID
    // disables it again.
    EXPECT_FALSE(form.btOK->isEnabled());
    form.edButtonID->setText("KEY_PLAY");
    EXPECT_FALSE(form.btOK->isEnabled());
    form.cbAction->setCurrentIndex(0);
    EXPECT_TRUE(form.btOK->isEnabled());
    EXPECT_EQ(form.ActionCaption(), "Play");
    form.edButtonID->clear();
    EXPECT_FALSE(form.btOK->isEnabled());
}

TEST(ActionAssignmentsForm, RepeatedCaptionsAssignTheFirstCommand)
{
    TestApp();
    TDefineActionForm define(nullptr);
    std::vector<int> increases, decreases;
    // "Increase" and "Decrease" each appear twice in the table; both indexes are collected so the
    // test can pick the second one.
    for (int i = 0; i < define.cbAction->count(); ++i) {
        if (define.cbAction->itemText(i) == "Increase")
            increases.push_back(i);
        if (define.cbAction->itemText(i) == "Decrease")
            decreases.push_back(i);
    }
    ASSERT_EQ(increases.size(), 2u);
    ASSERT_EQ(decreases.size(), 2u);

    TInfraredActionList list;
    list.AddAssignment("KEY_OLD", 1);
    TActionAssignmentsForm form(nullptr, list);
    EXPECT_EQ(form.windowTitle(), "Assignment Definitions");
    define.edButtonID->setText("KEY_FONT_UP");
    // AddAssignment receives only the caption, not the combo index, so picking the second
    // "Increase" still stores the id found for that caption, which the test expects to be 53.
    define.cbAction->setCurrentIndex(increases[1]);  // the font's "Increase"
    form.AddAssignment(define.ButtonId(), define.ActionCaption());
    define.edButtonID->setText("KEY_FONT_DOWN");
    define.cbAction->setCurrentIndex(decreases[1]);
    form.AddAssignment(define.ButtonId(), define.ActionCaption());
    // Names match without case, so "key_old" finds KEY_OLD, and its id stays 1 instead of becoming
    // the one for Stop.
    form.AddAssignment("key_old", "Stop");  // an existing name keeps its command
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.ActionId(0), 1);
    EXPECT_EQ(list.ActionId(1), 53);
    EXPECT_EQ(list.ActionId(2), 51);
    ASSERT_EQ(form.lvActions->topLevelItemCount(), 3);
    EXPECT_EQ(form.lvActions->topLevelItem(1)->text(1), "Increase");

    EXPECT_FALSE(form.bbDelete->isEnabled());
    // Delete is enabled only while a row is selected. After a deletion no row is current, so it
    // turns off again.
    form.lvActions->setCurrentItem(form.lvActions->topLevelItem(0));
    EXPECT_TRUE(form.bbDelete->isEnabled());
    form.bbDelete->click();
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.IndexOfName("KEY_OLD"), -1);
    EXPECT_FALSE(form.bbDelete->isEnabled());
}

}  // namespace
