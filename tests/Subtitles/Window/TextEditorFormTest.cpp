// The subtitle editor and its offset dialog on a real caption list read from a file: moving
// a caption by its time, text edits, insert, delete, offset, saving and its failures.
#include "Components/Widgets/DigitDisplay.h"
#include "Subtitles/Window/TextEditorWindow.h"
#include "Subtitles/Window/TextOffsetWindow.h"
#include "support/QtTestApp.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Reads in binary mode so the "\r\n" line ends reach the byte-for-byte comparisons unchanged; a
// file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class TextEditor : public testing::Test {
protected:
    void SetUp() override
    {
        // Seven captions ten seconds apart, "c0" at 0:00:00 to "c6" at 0:01:00.
        std::string text;
        // Each caption is "0:00:" plus the tens and units digits of 10*i seconds, then ":c" and
        // the index; for i = 3, 30/10 = 3 and 30%10 = 0 give "0:00:30:c3".
        for (int i = 0; i < 7; ++i)
            text += "0:00:" + std::to_string(10 * i / 10) + std::to_string(10 * i % 10) + ":c" + std::to_string(i) + "\r\n";
        File = Folder.Write("film.txt", text);
        // A failed load or a wrong count ends the setup, so no test runs against a partial list.
        ASSERT_TRUE(List.LoadFromFile(File, true, 4, 25));
        ASSERT_EQ(List.Count(), 7);
        // The form edits this very list, so the tests check the results through List rather than
        // through the form.
        Form.AttachList(&List, true);
    }

    // Joins the caption texts in list order with single spaces, so a reordering shows up as one
    // string such as "c0 c1 c5 c2 ...".
    std::string Texts() const
    {
        std::string result;
        for (int i = 0; i < List.Count(); ++i)
            result += (i ? " " : "") + List.Get(i)->GetText();
        return result;
    }

    // Initialised before every other member, so the application exists before the form's widgets
    // are built.
    bool AppReady = (TestApp(), true);
    TempFolder Folder;
    std::string File;
    TFilmCaptionList List;
    TTextEditorForm Form;
};

}  // namespace

TEST_F(TextEditor, TimeChangeMovesTheCaptionAndCancelPutsItBack)
{
    Form.Select(5);
    // The label counts from one and starts with a space: index 5 shows as position 6.
    EXPECT_EQ(Form.PositionLabel->text(), " Position 6 of 7");
    EXPECT_FALSE(Form.SaveEnabled);
    // The display takes days, so 15 seconds is 15/86400; at 15 s, c5 belongs between c1 (10 s) and
    // c2 (20 s), and it moves to index 2 with the selection following it.
    Form.TimeDisplay->SetValue(15 / 86400.0);  // as the display reports a click
    EXPECT_EQ(Form.Selected(), 2);
    EXPECT_EQ(Texts(), "c0 c1 c5 c2 c3 c4 c6");
    EXPECT_EQ(Form.Grid->model()->index(2, 0).data().toString(), "00:00:15");
    EXPECT_TRUE(Form.RowChanged);
    EXPECT_TRUE(Form.SaveEnabled);
    EXPECT_TRUE(Form.CancelButton->isEnabled());

    // Cancel restores both the order and c5's start of 50 s, and the selection returns to index 5.
    Form.CancelButton->click();
    EXPECT_EQ(Texts(), "c0 c1 c2 c3 c4 c5 c6");
    EXPECT_EQ(Form.Selected(), 5);
    EXPECT_DOUBLE_EQ(List.Get(5)->StartTime(), 50);
    EXPECT_FALSE(Form.RowChanged);
}

TEST_F(TextEditor, TypedBarBreaksTheLineAtOnce)
{
    Form.Select(1);
    const uint64_t removals = List.RemovalCount();
    Form.TextEdit->selectAll();
    // The typed bar becomes a line break in the caption at once, while the grid still shows it as
    // "|".
    QTest::keyClicks(Form.TextEdit, "top|bottom");
    EXPECT_EQ(List.Get(1)->LineCount(), 2);
    EXPECT_EQ(List.Get(1)->GetText(), "top\rbottom");
    EXPECT_GT(List.RemovalCount(), removals);  // the subtitle window takes the caption anew
    EXPECT_EQ(Form.Grid->model()->index(1, 1).data().toString(), "top|bottom");
    // Accept commits the edit, so the Cancel that follows has nothing to revert.
    Form.AcceptButton->click();
    EXPECT_FALSE(Form.RowChanged);
    Form.CancelButton->click();  // nothing left to cancel
    EXPECT_EQ(List.Get(1)->GetText(), "top\rbottom");
}

TEST_F(TextEditor, InsertDeleteAndTheRowsSelected)
{
    Form.Select(2);
    // The new caption is empty and takes the start of the caption it is inserted before, 20 s, and
    // it becomes the selection.
    Form.InsertBeforeAction->trigger();
    EXPECT_EQ(Form.Selected(), 2);
    EXPECT_EQ(List.Get(2)->GetText(), "");
    EXPECT_DOUBLE_EQ(List.Get(2)->StartTime(), 20);
    Form.InsertAfterAction->trigger();
    EXPECT_EQ(Form.Selected(), 3);
    EXPECT_EQ(List.Count(), 9);

    // The list now has 9 rows; deleting row 4 selects row 3, while deleting row 1 leaves row 1
    // selected.
    Form.Select(4);  // the third row or later: the row above is selected
    Form.DeleteAction->trigger();
    EXPECT_EQ(Form.Selected(), 3);
    Form.Select(1);
    Form.DeleteAction->trigger();
    EXPECT_EQ(Form.Selected(), 1);
    EXPECT_EQ(List.Count(), 7);

    TFilmCaptionList empty;
    // An empty list still shows one grid row, but nothing can be deleted or typed until a caption
    // exists.
    Form.AttachList(&empty, true);
    EXPECT_FALSE(Form.DeleteAction->isEnabled());
    EXPECT_FALSE(Form.TextEdit->isEnabled());
    EXPECT_EQ(Form.Grid->model()->rowCount(), 1);
    Form.InsertBeforeAction->trigger();
    EXPECT_EQ(empty.Count(), 1);
    EXPECT_TRUE(Form.TextEdit->isEnabled());
}

TEST_F(TextEditor, OffsetByRangeFromTheDialogsChoice)
{
    Form.Select(2);
    TOffsetRecord asked;
    // Records what the form offers the dialog, then answers as the user would: 25 seconds back,
    // for the rows up to the selected one.
    Form.AskOffset = [&](TOffsetRecord& record) {
        asked = record;
        record = {true, -25 / 86400.0, orUpToSelected};
        return true;
    };
    Form.OffsetAction->trigger();
    EXPECT_TRUE(asked.HasValue);  // first use: offset 0, range 0
    EXPECT_DOUBLE_EQ(List.Get(0)->StartTime(), 0);
    EXPECT_DOUBLE_EQ(List.Get(1)->StartTime(), 0);
    // Starts of 0, 10 and 20 s minus 25 would all be negative; each stops at 0, and c3 at 30 s,
    // past the selection, is untouched.
    EXPECT_DOUBLE_EQ(List.Get(2)->StartTime(), 0);
    EXPECT_DOUBLE_EQ(List.Get(3)->StartTime(), 30);
    EXPECT_EQ(Form.Selected(), 2);

    // The dialog presets the last choice; OK waits for a range and an amount.
    TTextOffsetForm dialog;
    // Without a preset neither a range nor an amount is set, so OK stays disabled.
    EXPECT_FALSE(dialog.OkButton->isEnabled());
    dialog.Preset(Form.LastOffset);
    EXPECT_TRUE(dialog.OkButton->isEnabled());
    // The negative offset from the last choice comes back as sign -1, and its range as the second
    // radio button.
    EXPECT_EQ(dialog.SignDisplay->Value(), -1);
    EXPECT_TRUE(dialog.Ranges[1]->isChecked());
    dialog.AmountDisplay->SetValue(0);
    EXPECT_FALSE(dialog.OkButton->isEnabled());
    // Two seconds with the sign kept and the third range chosen give an offset of -2 s for the
    // rows from the selected one on.
    dialog.AmountDisplay->SetValue(2 / 86400.0);
    dialog.Ranges[2]->click();
    TOffsetRecord result = dialog.Result();
    EXPECT_DOUBLE_EQ(result.Offset * 86400, -2);
    EXPECT_EQ(result.Range, orFromSelected);
}

TEST_F(TextEditor, SaveAndReloadAndAFailedWriteKeepsTheOriginal)
{
    Form.Select(3);
    Form.TextEdit->setText("changed");
    // The edit reaches the caption through ApplyTextChange; the line edit only shows it.
    Form.ApplyTextChange("changed");
    // 33 s still lies between c2 at 20 s and c4 at 40 s, so the caption keeps index 3.
    Form.TimeDisplay->SetValue(33 / 86400.0);
    ASSERT_TRUE(Form.SaveAction->isEnabled());
    ASSERT_TRUE(Form.Save());
    EXPECT_FALSE(Form.SaveEnabled);
    TFilmCaptionList reread;
    // Reading the saved file back proves that the text and the new time were written, not just
    // held in memory.
    ASSERT_TRUE(reread.LoadFromFile(File, true, 4, 25));
    EXPECT_EQ(reread.Get(3)->GetText(), "changed");
    EXPECT_DOUBLE_EQ(reread.Get(3)->StartTime(), 33);

    // A target that cannot be written: the message, Save still possible, nothing damaged.
    std::string error;
    // Joins the caption and the text, so the check below covers both.
    Form.ShowError = [&](const std::string& text, const std::string& caption) { error = caption + ": " + text; };
    Form.ApplyTextChange("again");
    const std::string before = ReadAll(File);
    // A path below a regular file makes the system refuse with "Not a directory", which the
    // message passes on.
    Form.AskSaveFileName = [&](const std::string&, TSubtitleFormat) { return File + "/inside.txt"; };  // a file is no folder
    EXPECT_FALSE(Form.SaveAs());
    EXPECT_EQ(error, "Error: The file could not be written: Not a directory");
    // After the failure, Save stays enabled, the file is byte-identical, and the list keeps its
    // old name.
    EXPECT_TRUE(Form.SaveEnabled);
    EXPECT_EQ(ReadAll(File), before);
    EXPECT_EQ(List.FileName, File);

    // Save As names the list's new file.
    const std::string other = Folder / "other.txt";
    // Save As offers the folder of the current file.
    Form.AskSaveFileName = [&](const std::string& folder, TSubtitleFormat) {
        EXPECT_EQ(folder, Folder.Path);
        return other;
    };
    EXPECT_TRUE(Form.SaveAs());
    EXPECT_EQ(List.FileName, other);
    // The output is in the time-coded text format and carries both the earlier time change and the
    // new text.
    EXPECT_NE(ReadAll(other).find("0:00:33:again"), std::string::npos);
}

// A full disk is named as the cause, not a file marked read-only; the file stays as it was.
TEST_F(TextEditor, AFullDiskIsSaidToBeFull)
{
    const std::string disk = Folder / "disk";
    // A 64 KiB tmpfs (64 << 10 bytes); where mounting is not allowed the test is skipped.
    if (!MountSmallDisk(disk, 64 << 10))
        GTEST_SKIP() << "no tmpfs can be mounted here";
    UnmountAtEnd unmount{disk};
    const std::string file = disk + "/film.txt";
    std::filesystem::copy_file(File, file);
    ASSERT_TRUE(List.LoadFromFile(file, true, 4, 25));
    Form.AttachList(&List, true);
    {
        std::ofstream filler(disk + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        // Writes and flushes 4 KiB blocks until one fails, so less than a block is left free; the
        // scope closes the filler before the save.
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
    }
    const std::string before = ReadAll(file);
    std::string error;
    Form.ShowError = [&](const std::string& text, const std::string&) { error = text; };
    Form.Select(0);
    // 8 KiB of text makes the new file larger than the room left, so writing it must fail.
    Form.ApplyTextChange(std::string(8192, 'y'));
    EXPECT_FALSE(Form.Save());
    EXPECT_EQ(error, "The file could not be written: the disk is full.");
    // The failed save leaves the earlier file intact, byte for byte.
    EXPECT_EQ(ReadAll(file), before);
}

// Save writes the file in the format it was read in, every other caption exactly as it was;
// a format that cannot be written is never overwritten in another: Save asks for a name.
TEST_F(TextEditor, SaveKeepsTheFormatTheFileWasReadIn)
{
    struct Case {
        const char* Name;
        TSubtitleFormat Format;
        std::string Before, After;  // the file, and the file after caption 2 became "edited"
    };
    const Case cases[] = {
        {"film.srt", sfSubRip,
         "1\r\n00:00:01,250 --> 00:00:03,500\r\n<i>One</i>\r\n\r\n2\r\n00:00:04,000 --> 00:00:04,500\r\nTwo\r\nlines\r\n\r\n"
         "3\r\n00:00:04,600 --> 00:00:08,000\r\n<font color=\"#FF8000\">Tom & Jerry</font>\r\n\r\n"
         "4\r\n00:01:22,000 --> 00:01:24,500\r\n<b>Four</b>\r\n\r\n",
         "1\r\n00:00:01,250 --> 00:00:03,500\r\n<i>One</i>\r\n\r\n2\r\n00:00:04,000 --> 00:00:04,500\r\nedited\r\n\r\n"
         "3\r\n00:00:04,600 --> 00:00:08,000\r\n<font color=\"#FF8000\">Tom & Jerry</font>\r\n\r\n"
         "4\r\n00:01:22,000 --> 00:01:24,500\r\n<b>Four</b>\r\n\r\n"},
        {"film.vtt", sfWebVTT,
         "WEBVTT\r\n\r\n00:00:01.250 --> 00:00:03.500\r\n<i>One</i>\r\n\r\n00:00:04.000 --> 00:00:04.500\r\nTwo\r\n"
         "lines\r\n\r\n00:00:04.600 --> 00:00:08.000\r\nTom &amp; Jerry &lt;3\r\n\r\n",
         "WEBVTT\r\n\r\n00:00:01.250 --> 00:00:03.500\r\n<i>One</i>\r\n\r\n00:00:04.000 --> 00:00:04.500\r\nedited\r\n\r\n"
         "00:00:04.600 --> 00:00:08.000\r\nTom &amp; Jerry &lt;3\r\n\r\n"},
        {"film.txt", sfMicroDVD, "{31}{88}{y:i}One\r\n{100}{112}Two|lines\r\n{115}{200}Three\r\n",
         "{31}{88}{y:i}One\r\n{100}{112}edited\r\n{115}{200}Three\r\n"},
        {"film.mpl", sfMPL2, "[12][35]/One\r\n[40][45]Two|lines\r\n[46][80]Three\r\n",
         "[12][35]/One\r\n[40][45]edited\r\n[46][80]Three\r\n"},
    };
    // Each format is written, loaded and checked for its detected format; then only caption 2 is
    // edited, and everything else must come back byte for byte, markup and entities included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = Folder.Write(c.Name, c.Before);
        TFilmCaptionList list;
        ASSERT_TRUE(list.LoadFromFile(file, true, 4, 25));
        ASSERT_EQ(list.Format, c.Format);
        Form.AttachList(&list, true);
        // Any request for a file name fails the case, since a readable and writable format must be
        // saved in place.
        Form.AskSaveFileName = [](const std::string&, TSubtitleFormat) {
            ADD_FAILURE() << "Save asked for a name";
            return std::string();
        };
        Form.Select(1);
        Form.ApplyTextChange("edited");
        ASSERT_TRUE(Form.Save());
        EXPECT_EQ(ReadAll(file), c.After);
        TFilmCaptionList reread;
        ASSERT_TRUE(reread.LoadFromFile(file, true, 4, 25));
        EXPECT_EQ(reread.Format, c.Format);
        // Switches back to the fixture's list before the loop's list goes out of scope, so the
        // form never holds a freed list.
        Form.AttachList(&List, true);
    }

    // Sub Station Alpha cannot be written: Save asks for a name in the time-coded format, and
    // a name that keeps the original's extension gets the written format's, the original
    // staying as it was.
    const std::string ass = "[Script Info]\r\nScriptType: v4.00+\r\n\r\n[V4+ Styles]\r\nStyle: Default,Arial,20\r\n\r\n"
                            "[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
                            "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,One\r\n"
                            "Dialogue: 0,0:00:04.00,0:00:06.00,Default,,0,0,0,,Two\r\n";
    const std::string file = Folder.Write("film.ass", ass);
    TFilmCaptionList list;
    ASSERT_TRUE(list.LoadFromFile(file, true, 4, 25));
    ASSERT_EQ(list.Format, sfSubStationAlpha);
    Form.AttachList(&list, true);
    // Starts at a different format, so the check below shows that the callback ran and was given
    // sfTMPlayer.
    TSubtitleFormat asked = sfSubRip;
    Form.AskSaveFileName = [&](const std::string&, TSubtitleFormat format) {
        asked = format;
        // Returns the original's own name; the save then appends ".txt" instead of overwriting the
        // .ass file.
        return file;
    };
    Form.Select(1);
    Form.ApplyTextChange("edited");
    ASSERT_TRUE(Form.Save());
    EXPECT_EQ(asked, sfTMPlayer);
    EXPECT_EQ(ReadAll(file), ass);
    EXPECT_EQ(list.FileName, file + ".txt");
    EXPECT_EQ(ReadAll(file + ".txt"), "0:00:01:One\r\n0:00:04:edited\r\n");
    Form.AttachList(&List, true);
}

TEST_F(TextEditor, HugeListsCaptionsAndTimesBeyondADay)
{
    TFilmCaptionList big;
    for (int i = 0; i < 100000; ++i)
        big.AddCaption("caption " + std::to_string(i), -1, i / 86400.0);
    Form.AttachList(&big, true);
    EXPECT_EQ(Form.Grid->model()->rowCount(), 100000);
    Form.Select(99999);
    EXPECT_EQ(Form.PositionLabel->text(), " Position 100000 of 100000");

    Form.AttachList(&List, true);
    List.Get(0)->SetText(std::string(10 * 1024 * 1024, 'x'));
    Form.Select(1);
    // Selecting another row and then row 0 again reloads the editor with the 10 MiB text; the grid
    // cell stays at 1000 characters or fewer.
    Form.Select(0);
    EXPECT_EQ(Form.TextEdit->text().size(), 10 * 1024 * 1024);
    EXPECT_LE(Form.Grid->model()->index(0, 1).data().toString().size(), 1000);

    // 25 hours is 90000 s, more than the display's 86400, so it overflows; clicking a digit cell
    // returns false and the time stays as it was.
    List.Get(6)->SetStartTime(25 * 3600);  // beyond a day: the display overflows, clicks do nothing
    Form.Select(6);
    EXPECT_TRUE(Form.TimeDisplay->Overflow());
    EXPECT_FALSE(Form.TimeDisplay->StepDigitAt(QPoint(Form.TimeDisplay->Cells()[1].X + 1, 4), true));
    EXPECT_DOUBLE_EQ(List.Get(6)->StartTime(), 25 * 3600);
}

TEST(SubtitleEditorWindow, OneWindowAtMostAndItsHooks)
{
    TestApp();
    TFilmCaptionList list;
    list.AddCaption("a", -1, 5 / 86400.0);
    double playedFrom = -1;
    int opened = 0;
    TTextEditorForm* first = OpenSubtitleEditor(&list, [&](TTextEditorForm*) { ++opened; },
                                                [&](TTextEditorForm*, double t) { playedFrom = t; });
    TTextEditorForm* second = OpenSubtitleEditor(&list, {}, [&](TTextEditorForm*, double t) { playedFrom = t; });
    // A second open returns the window already open rather than a new one.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(SubtitleEditorVisible());
    second->PlayButton->click();
    // Play reports the selected caption's start in seconds, 5 s here.
    EXPECT_DOUBLE_EQ(playedFrom, 5);
    second->SaveEnabled = true;
    RefreshSubtitleEditor(&list);
    EXPECT_TRUE(second->SaveEnabled);  // a refresh keeps it
    second->close();
    // Refreshing keeps the unsaved flag; closing clears it.
    EXPECT_FALSE(second->SaveEnabled);
    FreeSubtitleEditor();
    EXPECT_EQ(SubtitleEditor(), nullptr);
}
