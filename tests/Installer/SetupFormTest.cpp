// The setup wizard's window offscreen over small packages built here: the page sequence and
// its buttons, the folder rules, installing, cancelling, failing and the undo offer.
#include "Installer/PackageWriter.h"
#include "Installer/SystemFolders.h"
#include "Installer/Window/ChooseDirForm.h"
#include "Installer/Window/SetupForm.h"
#include "support/QtTestApp.h"
#include "WizardHome.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <map>
#include <random>
#include <sstream>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Param(const std::string& name, const std::string& value)
{
    return "<param name=\"" + name + "\" value=\"" + value + "\"/>";
}

std::string RandomBytes(size_t size, unsigned seed)
{
    // A fixed seed makes each file's bytes repeat across runs, while different seeds make the
    // files differ. char() keeps the low 8 bits of each 32-bit draw.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

// count entries of size random bytes installed into data\\.
std::vector<TPackageSource> RandomFiles(int count, size_t size)
{
    // Random bytes hardly compress, so the package stays about as large as the files, and copying
    // them takes real time.
    std::vector<TPackageSource> files;
    for (int i = 0; i < count; ++i)
        files.push_back({"data\\f" + std::to_string(i) + ".bin", "%InstallPath%\\data\\f" + std::to_string(i) + ".bin",
                         RandomBytes(size, unsigned(i))});
    return files;
}

// The message boxes the window opens from now on, answered with the given buttons in turn;
// their texts are kept.
struct BoxAnswers {
    // Answers and Texts are members constructed before the body runs, so the lambda can use them.
    // The timer lives as long as the object, and its scope limits which boxes are answered.
    explicit BoxAnswers(std::vector<QMessageBox::StandardButton> answers) : Answers(std::move(answers))
    {
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            // Every 10 ms the active modal widget is checked. Only a message box is answered, and
            // only while answers remain.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || Answers.empty())
                return;
            // The text is kept before the click, because clicking closes the box.
            Texts.push_back(box->text().toStdString());
            QAbstractButton* button = box->button(Answers.front());
            Answers.erase(Answers.begin());
            // If the box lacks the wanted button, that answer is still used up, and the box stays
            // open for the next one.
            if (button)
                button->click();
        });
        Timer.start(10);
    }
    std::vector<QMessageBox::StandardButton> Answers;
    std::vector<std::string> Texts;
    QTimer Timer;
};

void Click(QAbstractButton* button)
{
    // A failed ASSERT here returns only from Click, so the calling test goes on and fails on its
    // next check.
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
    // Options take clicks on their mark and caption only, at their left.
    bool option = qobject_cast<QRadioButton*>(button);
    // Radio buttons are clicked 8 pixels from their left edge, where their mark is, while other
    // buttons are clicked in their middle.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(option ? 8 : button->width() / 2, button->height() / 2));
}

// Everything under a folder: path -> size (folders -1).
std::map<std::string, intmax_t> Snapshot(const std::string& root)
{
    // Keys are paths relative to root, so snapshots taken in one home before and after a run
    // compare equal when nothing was added or removed.
    std::map<std::string, intmax_t> state;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        state[fs::relative(entry.path(), root).string()] =
            entry.is_directory() ? -1 : intmax_t(entry.file_size());
    return state;
}

// A wizard over a package of its own in a throw-away home: the project with two features
// (the second a desktop link), a fixed and a custom type, and the given wizard parameters.
struct Wizard {
    // Folder is declared first, so Home and SetupFile, which are built from it, are initialized
    // after it.
    TempFolder Folder;
    std::string Home = Folder / "home";
    std::string SetupFile = Folder / "TestSetup";
    std::unique_ptr<TSetupConfig> Config;
    std::unique_ptr<TRunInstall> Install;
    std::unique_ptr<TSetupForm> Form;

    Wizard(const std::string& params, std::vector<TPackageSource> files = {}, const std::string& variables = "",
           const char* language = "C")
    {
        // A throw-away home in the given language is in place before the project is loaded or any
        // system variable is read.
        TestApp();
        UseThrowAwayHome(Folder, language);
        // Without files of its own, the wizard installs three small text files.
        if (files.empty())
            for (int i = 0; i < 3; ++i)
                files.push_back({"data\\f" + std::to_string(i) + ".txt", "%InstallPath%\\data\\f" + std::to_string(i) + ".txt",
                                 "file " + std::to_string(i)});
        std::string fileList;
        for (const auto& file : files)
            if (file.SourceName.rfind("Presetup\\", 0) != 0)
                fileList += "<file src=\"" + file.SourceName + "\" dst=\"" + file.TargetName + "\"/>";
        std::string project =
            "<qiproject version=\"1.0\"><features>"
            "<feature id=\"main\" name=\"Program\" description=\"The program\" required=\"1\"><components>"
            "<component id=\"files\"/></components></feature>"
            "<feature id=\"desktop\" name=\"Desktop icon\" description=\"A link\"><components>"
            "<component id=\"desktop\"/></components></feature></features><installtypes>"
            "<installtype id=\"typical\" name=\"Typowa|Typical\" default=\"1\"><features><feature id=\"main\"/>"
            "<feature id=\"desktop\"/></features></installtype>"
            "<installtype id=\"custom\" name=\"Użytkownika|Custom\" custom=\"1\"/></installtypes>"
            "<packages><package filename=\"TestSetup\" main=\"1\"><components><component id=\"files\"><files>" +
            fileList +
            "</files></component><component id=\"desktop\"><shortcuts><shortcut name=\"%Desktop%\\Test\" "
            "cmdline=\"%InstallPath%\\data\"/></shortcuts></component></components>"
            "<plugins><plugin id=\"StdUI\"><config><paramgroup name=\"Config\">" + params +
            "</paramgroup></config></plugin></plugins></package></packages><variables>"
            "<var name=\"AppName\" value=\"Test App\"/><var name=\"Languages\" value=\"PLK,ENG\"/>"
            "<var name=\"Uninstall\" value=\"0\"/><var name=\"InstallPath\" value=\"%ProgramFiles%\\Test App\"/>" +
            variables + "</variables></qiproject>";
        // The project goes in first, because the package's first entry is the project file.
        files.insert(files.begin(), {"Test.xml", "%Temporary%\\Test.qip", project});
        {
            std::ofstream out(SetupFile, std::ios::binary);
            // The package is written with no stub and at level 1. The stream closes at the end of
            // the block, so the file is complete before anything reads it.
            WritePackage(out, 0, files, 1);
        }
        Config = std::make_unique<TSetupConfig>();
        EXPECT_TRUE(Config->LoadFromString(project)) << Config->LastError;
        // System variables take their paths from the throw-away home. That is where %ProgramFiles%
        // and %Desktop% lead in this test.
        SetSystemVariables(*Config, SetupFile, "", false);
        // Files the project needs are read from the package just written.
        Config->OnNeedFile = PackageFiles(SetupFile);
        Install = std::make_unique<TRunInstall>(*Config);
        Install->SetupFile = SetupFile;
        Install->SourceFolder = Folder.Path;
    }
    ~Wizard()
    {
        // The form goes first, then the temporary folder that the expanded variables point at is
        // removed, so nothing outside Folder is left behind.
        Form.reset();
        fs::remove_all(Config->Variable("Temporary"));
    }
    TSetupForm& Show()
    {
        // Every call builds a new form over the same config and run, so a test can show the wizard
        // again after changing them.
        Form = std::make_unique<TSetupForm>(*Config, *Install);
        Form->Start();
        Form->show();
        return *Form;
    }
    std::string InstallPath() const { return NativeTarget(Config->ExpandVariables("%InstallPath%")); }
    // Next until the page is reached; false when a click does not move on.
    bool NextUntil(TWizardPage page)
    {
        // At most 20 clicks are made. The loop stops early when Next is hidden or disabled, or
        // when a click leaves the page unchanged, so a page that keeps the wizard in place ends
        // the walk with false.
        for (int i = 0; i < 20 && Form->CurrentPage() != page; ++i) {
            TWizardPage before = Form->CurrentPage();
            if (!Form->btNext->isVisible() || !Form->btNext->isEnabled())
                return false;
            Click(Form->btNext);
            if (Form->CurrentPage() == before)
                return false;
        }
        return Form->CurrentPage() == page;
    }
    QString Log() const
    {
        // The log box is found on the current page only. On pages without one, an empty text is
        // returned.
        auto* box = Form->Page()->findChild<QPlainTextEdit*>("meLog");
        return box ? box->toPlainText() : QString();
    }
};

struct Shown {
    bool Back, Next, Cancel, OK;
    // The defaulted comparison checks all four visibilities.
    bool operator==(const Shown&) const = default;
};

Shown Buttons(const TSetupForm& form)
{
    return {form.btPrev->isVisible(), form.btNext->isVisible(), form.btCancel->isVisible(), form.btOK->isVisible()};
}

} // namespace

TEST(SetupForm, WalksTheSequenceWithItsButtons)
{
    Wizard wizard(Param("PreInstallDialogSequence",
                        "DLG_LANGUAGE,DLG_WELCOME,DLG_LICENSE,DLG_INSTALLTYPE,DLG_DIR,DLG_GROUP,DLG_START"),
                  {{"Presetup\\licence.txt", "", "The terms"}}, "<var name=\"AppLicence\" value=\"%Presetup%\\licence.txt\"/>");
    TSetupForm& form = wizard.Show();
    ASSERT_EQ(form.CurrentPage(), wpLanguage);
    // The first page has no Back button, and OK appears only on the final pages.
    EXPECT_EQ(Buttons(form), (Shown{false, true, true, false}));
    EXPECT_EQ(form.btNext->text().toStdString(), "Next >");

    // Choosing Polish switches every text at once.
    Click(form.Page()->findChild<QRadioButton*>("plk"));
    // The language change goes through the event loop, so events run for a while before the texts
    // are read.
    ProcessFor(50);
    EXPECT_EQ(wizard.Config->Language, slPolish);
    EXPECT_EQ(form.btNext->text().toStdString(), "Dalej >");
    EXPECT_EQ(form.btCancel->text().toStdString(), "Porzuć");
    Click(form.Page()->findChild<QRadioButton*>("eng"));
    ProcessFor(50);

    ASSERT_TRUE(wizard.NextUntil(wpWelcome));
    EXPECT_EQ(Buttons(form), (Shown{true, true, true, false}));
    Click(form.btPrev);
    EXPECT_EQ(form.CurrentPage(), wpLanguage);
    ASSERT_TRUE(wizard.NextUntil(wpLicense));
    EXPECT_EQ(form.Page()->findChild<QPlainTextEdit*>()->toPlainText().toStdString(), "The terms");
    EXPECT_FALSE(form.btNext->isEnabled());  // until the agreement is accepted
    // Next on the license page turns on only once the accept option is chosen.
    Click(form.Page()->findChild<QRadioButton*>("rbAccept"));
    EXPECT_TRUE(form.btNext->isEnabled());

    // A custom type brings the features page in after the type page, a fixed one takes it out.
    ASSERT_TRUE(wizard.NextUntil(wpInstallType));
    // Choosing the custom type puts the features page into the sequence, and Back followed by the
    // typical type takes it out again.
    Click(form.Page()->findChild<QRadioButton*>("custom"));
    Click(form.btNext);
    ASSERT_EQ(form.CurrentPage(), wpFeatures);
    auto* features = form.Page()->findChild<QListWidget*>("lvFeatures");
    ASSERT_EQ(features->count(), 2);
    // The required feature cannot be changed, while unticking the desktop link updates
    // SelectedFeatures at once.
    EXPECT_FALSE(features->item(0)->flags() & Qt::ItemIsEnabled);  // required
    features->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(wizard.Config->SelectedFeatures(), std::vector<std::string>{"main"});
    Click(form.btPrev);
    Click(form.Page()->findChild<QRadioButton*>("typical"));
    Click(form.btNext);
    EXPECT_EQ(form.CurrentPage(), wpDir);

    // Empty folder or group: Next is off.
    auto* folder = form.Page()->findChild<QLineEdit*>("edFolder");
    // Text made only of spaces counts as an empty folder.
    folder->setText("  ");
    EXPECT_FALSE(form.btNext->isEnabled());
    folder->setText(QString::fromStdString(wizard.Folder / "new place"));
    Click(form.btNext);
    ASSERT_EQ(form.CurrentPage(), wpGroup);
    form.Page()->findChild<QLineEdit*>("edGroup")->clear();
    EXPECT_FALSE(form.btNext->isEnabled());
    form.Page()->findChild<QLineEdit*>("edGroup")->setText("Tools");
    Click(form.btNext);
    ASSERT_EQ(form.CurrentPage(), wpStart);
    EXPECT_EQ(wizard.Config->Variable("ProgramGroup"), "Tools");
    EXPECT_EQ(wizard.InstallPath(), wizard.Folder / "new place");
    EXPECT_FALSE(fs::exists(wizard.Folder / "new place"));  // made by the installation, logged

    // Cancel asks; no keeps the page, yes ends on the not-finished page with OK only.
    {
        // Each BoxAnswers lives only in its block, so the No answer cannot be given to the later
        // question.
        BoxAnswers answers({QMessageBox::No});
        Click(form.btCancel);
        EXPECT_EQ(form.CurrentPage(), wpStart);
    }
    {
        BoxAnswers answers({QMessageBox::Yes});
        Click(form.btCancel);
        ASSERT_EQ(answers.Texts.size(), 1u);
        EXPECT_NE(answers.Texts[0].find("Test App"), std::string::npos);
    }
    EXPECT_EQ(form.CurrentPage(), wpNotFinish);
    EXPECT_EQ(Buttons(form), (Shown{false, false, false, true}));
    EXPECT_FALSE(fs::exists(wizard.Folder / "new place"));
}

// Without the start page, nothing in the sequence starts the installation.
TEST(SetupForm, WithoutTheStartPageNothingIsInstalled)
{
    Wizard wizard(Param("PreInstallDialogSequence", "DLG_WELCOME,DLG_DIR"));
    TSetupForm& form = wizard.Show();
    EXPECT_FALSE(form.btPrev->isVisible());  // the first page of the sequence
    ASSERT_TRUE(wizard.NextUntil(wpDir));
    Click(form.btNext);  // the last page stays
    EXPECT_EQ(form.CurrentPage(), wpDir);
    EXPECT_FALSE(form.Installing());
    EXPECT_FALSE(fs::exists(wizard.InstallPath()));
}

TEST(SetupForm, FolderRules)
{
    Wizard wizard(Param("PreInstallDialogSequence", "DLG_DIR,DLG_START"));
    TSetupForm& form = wizard.Show();
    auto* folder = form.Page()->findChild<QLineEdit*>("edFolder");
    const std::string full = wizard.Folder / "full", empty = wizard.Folder / "empty";
    fs::create_directories(full + "/tool");
    fs::create_directories(empty);
    const std::string asksFull = "The folder \"" + full + "\" already holds other files.";
    const std::string asksExisting = "You've specified a folder which already exists.";
    const std::string homeRefused = "The home folder holds your own files; install Test App into a folder of its own, "
                                    "for example \"" + wizard.Home + "/Test App\".";
    struct Case {
        const char* Name;
        std::string Folder;
        std::vector<QMessageBox::StandardButton> Answers;
        TWizardPage Page;
        std::string Question = {};  // the start of the box's text
        std::string Proposed = {};  // the folder the page shows then; empty: unchanged
    } cases[] = {
        {"relative", "somewhere", {QMessageBox::Ok}, wpDir},
        {"a file in the way", wizard.Folder / "TestSetup", {QMessageBox::Ok}, wpDir},
        {"a folder holding files, no", full, {QMessageBox::No}, wpDir, asksFull},
        {"a folder holding files, yes", full, {QMessageBox::Yes}, wpStart, asksFull},
        {"an empty folder", empty, {QMessageBox::Yes}, wpStart, asksExisting},
        {"the home folder", wizard.Home, {QMessageBox::Ok}, wpDir, homeRefused, wizard.Home + "/Test App"},
        {"a folder holding the home", wizard.Folder.Path, {QMessageBox::Ok}, wpDir, "The home folder holds",
         wizard.Folder / "Test App"},
        {"spaces and Polish letters", wizard.Folder / "Zażółć gęślą jaźń", {}, wpStart},
    };
    // All cases run on one form in turn. When a case moved to the start page, Back returns to the
    // folder page, and the line edit is found again there.
    for (const auto& c : cases) {
        if (form.CurrentPage() != wpDir) {
            Click(form.btPrev);
            folder = form.Page()->findChild<QLineEdit*>("edFolder");
        }
        folder->setText(QString::fromStdString(c.Folder));
        BoxAnswers answers(c.Answers);
        Click(form.btNext);
        EXPECT_EQ(form.CurrentPage(), c.Page) << c.Name;
        // No answers left over means every planned box was shown. Cases with no answers expect
        // none.
        EXPECT_EQ(answers.Answers.size(), 0u) << c.Name;
        if (!c.Question.empty()) {
            ASSERT_EQ(answers.Texts.size(), 1u) << c.Name;
            EXPECT_EQ(answers.Texts[0].substr(0, c.Question.size()), c.Question) << c.Name;
        }
        if (!c.Proposed.empty()) {
            EXPECT_EQ(folder->text().toStdString(), c.Proposed) << c.Name;
        }
    }
}

// Browse... and OK without choosing keeps the proposed folder; a folder chosen gets the
// program's own folder name in it, never the bare parent.
TEST(SetupForm, BrowsingKeepsTheProgramsOwnFolder)
{
    // With the throw-away home, %ProgramFiles% leads to .local/opt under it. That is the proposal
    // checked next.
    Wizard wizard(Param("PreInstallDialogSequence", "DLG_DIR,DLG_START"));
    TSetupForm& form = wizard.Show();
    auto* folder = form.Page()->findChild<QLineEdit*>("edFolder");
    const QString proposed = folder->text();
    ASSERT_EQ(proposed.toStdString(), wizard.Home + "/.local/opt/Test App");
    auto browse = [&](const std::function<void(TChooseDirForm&)>& act) {
        // The timer fires inside the chooser's own modal loop, which the click opens. A failed
        // ASSERT there returns only from the timer's lambda.
        QTimer::singleShot(100, [&] {
            auto* dialog = dynamic_cast<TChooseDirForm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
            dialog->accept();
        });
        Click(form.Page()->findChild<QPushButton*>("btBrowse"));
    };
    browse([](TChooseDirForm&) {});
    EXPECT_EQ(folder->text(), proposed);
    fs::create_directories(wizard.Home + "/Apps");
    browse([&](TChooseDirForm& dialog) {
        dialog.tvFolders->setCurrentIndex(
            static_cast<QFileSystemModel*>(dialog.tvFolders->model())->index(QString::fromStdString(wizard.Home + "/Apps")));
    });
    // The chosen folder gets the program's folder name appended.
    EXPECT_EQ(folder->text().toStdString(), wizard.Home + "/Apps/Test App");
}

TEST(SetupForm, InstallsWithProgressAndFinishes)
{
    std::vector<TPackageSource> files = RandomFiles(8, 1 << 20);
    // The &quot; entities put quotes into the XML attribute, so the path with spaces reaches touch
    // as one argument.
    Wizard wizard(Param("PreInstallDialogSequence", "DLG_DIR,DLG_START") +
                      Param("AutoRun1", "'Run', 1, '/usr/bin/touch', '&quot;%InstallPath%/ran it&quot;', '%InstallPath%'"),
                  files);
    TSetupForm& form = wizard.Show();
    form.Page()->findChild<QLineEdit*>("edFolder")->setText(QString::fromStdString(wizard.Folder / "Zażółć app"));
    ASSERT_TRUE(wizard.NextUntil(wpStart));
    Click(form.btNext);
    EXPECT_EQ(form.CurrentPage(), wpProgress);
    EXPECT_EQ(Buttons(form), (Shown{false, false, true, false}));
    // The copy is given up to 60 seconds. A page other than finish reports the log.
    ASSERT_TRUE(ProcessUntil([&] { return form.CurrentPage() != wpProgress; }, 60000));
    ASSERT_EQ(form.CurrentPage(), wpFinish) << wizard.Log().toStdString();
    EXPECT_EQ(Buttons(form), (Shown{false, false, false, true}));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fs::file_size(wizard.Folder / ("Zażółć app/data/f" + std::to_string(i) + ".bin")), 1u << 20);
    // The %Desktop% shortcut becomes a .desktop file in the home's Desktop folder.
    EXPECT_TRUE(fs::exists(wizard.Home + "/Desktop/Test.desktop"));
    // The ticked program of the finished page starts with OK.
    ASSERT_TRUE(form.Page()->findChild<QCheckBox*>("cbAutoRun"));
    Click(form.btOK);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(ProcessUntil([&] { return fs::exists(wizard.Folder / "Zażółć app/ran it"); }, 10000));
}

TEST(SetupForm, CancelDuringTheCopyRollsBack)
{
    // 120 files of 512 KiB make 60 MiB of random data, enough for the copy to last until Cancel is
    // pressed while f2 exists.
    std::vector<TPackageSource> files = RandomFiles(120, 512 << 10);
    Wizard wizard(Param("PreInstallDialogSequence", "DLG_WELCOME,DLG_START"), files);
    auto before = Snapshot(wizard.Home);
    TSetupForm& form = wizard.Show();
    ASSERT_TRUE(wizard.NextUntil(wpStart));
    Click(form.btNext);
    ASSERT_TRUE(ProcessUntil([&] { return fs::exists(wizard.InstallPath() + "/data/f2.bin"); }, 30000));
    {
        // Pressed again and again: one question, and the run stops.
        BoxAnswers answers({QMessageBox::Yes});
        Click(form.btCancel);
        // Cancel is disabled after the first press. The further Cancel() and close() calls must
        // not ask again, so exactly one text is recorded.
        EXPECT_FALSE(form.btCancel->isEnabled());
        form.Cancel();
        form.close();
        ASSERT_TRUE(ProcessUntil([&] { return form.CurrentPage() == wpNotFinish; }, 30000));
        EXPECT_EQ(answers.Texts.size(), 1u);
    }
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(wizard.Log().indexOf("Setup has logged information:"), -1);
    EXPECT_NE(wizard.Log().indexOf("RI.Execute: end. Result: False"), -1);
    // Rolling back removes the install folder, and the home matches its snapshot from before the
    // wizard was shown.
    EXPECT_FALSE(fs::exists(wizard.InstallPath()));
    EXPECT_EQ(Snapshot(wizard.Home), before);
}

// The page names the system's reason, in the wizard's language.
TEST(SetupForm, AFailedInstallationEndsWithItsLogAndLeavesNothing)
{
    // The reason comes from the system's error text in the wizard's language, so each language
    // expects its own words.
    for (auto [language, reason] :
         {std::pair{"C", "failed: Permission denied"}, {"pl_PL.UTF-8", "failed: brak uprawnień"}}) {
        SCOPED_TRACE(language);
        unsetenv("TMPDIR");  // the last round's went with its home
        Wizard wizard(Param("PreInstallDialogSequence", "DLG_START"), {}, "", language);
        // An immutable folder on the way: even root may not write into it.
        std::string locked = wizard.InstallPath() + "/data";
        fs::create_directories(locked);
        int fd = ::open(locked.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The comma expression sets the immutable bit and then writes the flags. immutable is true
        // only if the folder opened and both ioctl calls succeeded.
        bool immutable = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        // Unlock is built from flags after the bit was added. Its destructor clears that bit even
        // when the test skips, so the temporary folder can be removed.
        struct Unlock {
            int Fd, Flags;
            ~Unlock()
            {
                if (Fd < 0)
                    return;
                int open = Flags & ~FS_IMMUTABLE_FL;
                ::ioctl(Fd, FS_IOC_SETFLAGS, &open);
                ::close(Fd);
            }
        } unlock{fd, flags};
        // Root ignores permission bits, so without an immutable folder there is no way to make the
        // write fail.
        if (!immutable && ::geteuid() == 0)
            GTEST_SKIP() << "this file system has no immutable folders";
        // Without the immutable bit, the owner keeps only read and search rights, which makes
        // creating files there fail.
        if (!immutable)
            fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        auto before = Snapshot(wizard.Home);
        TSetupForm& form = wizard.Show();
        // The sequence is only the start page, so the first Next starts the installation.
        Click(form.btNext);
        ASSERT_TRUE(ProcessUntil([&] { return form.CurrentPage() != wpProgress; }, 30000));
        EXPECT_EQ(form.CurrentPage(), wpNotFinish);
        EXPECT_NE(wizard.Log().indexOf(QString::fromUtf8(reason)), -1) << wizard.Log().toStdString();
        EXPECT_EQ(Snapshot(wizard.Home), before);
    }
}

TEST(SetupForm, PicturesMissingOrCorruptAreLeftOut)
{
    Wizard wizard(Param("PreInstallDialogSequence", "DLG_WELCOME,DLG_README,DLG_START") +
                      Param("DialogBitmap", "%Presetup%\\missing.png") +
                      Param("BackgroundBitmap", "%Presetup%\\corrupt.png"),
                  {{"Presetup\\corrupt.png", "", "\x89PNG\r\n\x1a\n garbage"},
                   {"Presetup\\readme.txt", "", std::string(10 << 20, 'x')}},
                  "<var name=\"AppReadme\" value=\"%Presetup%\\readme.txt\"/>");
    TSetupForm& form = wizard.Show();
    // A picture that is missing or not decodable is left out instead of stopping the wizard.
    EXPECT_FALSE(form.ImageBanner->isVisible());
    ASSERT_TRUE(wizard.NextUntil(wpReadme));
    // The whole 10 MiB readme is shown, not a cut-off part.
    EXPECT_GE(form.Page()->findChild<QPlainTextEdit*>()->document()->characterCount(), 10 << 20);
    ASSERT_TRUE(wizard.NextUntil(wpStart));
}

TEST(SetupForm, ClosingTheWindowAsksTheCancelQuestion)
{
    Wizard wizard(Param("PreInstallDialogSequence", "DLG_WELCOME,DLG_START"));
    TSetupForm& form = wizard.Show();
    // The first close is answered No and the second Yes, so the window stays up once and then
    // moves to the not-finished page.
    BoxAnswers answers({QMessageBox::No, QMessageBox::Yes});
    form.close();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.CurrentPage(), wpWelcome);
    form.close();
    EXPECT_EQ(form.CurrentPage(), wpNotFinish);
    EXPECT_EQ(answers.Texts.size(), 2u);
    EXPECT_EQ(wizard.Log().toStdString(), "Setup was cancelled. Nothing was installed or changed.");
    // On the not-finished page, closing asks nothing and the window goes.
    form.close();
    EXPECT_FALSE(form.isVisible());
}

TEST(SetupForm, OffersToUndoAnInterruptedRun)
{
    Wizard wizard(Param("PreInstallDialogSequence", "DLG_WELCOME,DLG_START"));
    // A run that failed half-way and was never rolled back leaves its journal, as a killed one.
    wizard.Config->SelectInstallType(0);
    // No programs are started, and the copy hook sets Cancelled when f1 is copied, so Execute
    // stops after f0 and leaves its journal. The hook and Cancelled are reset before the form
    // opens.
    wizard.Install->RunAppsList.clear();
    wizard.Install->OnCopyFile = [&](const std::string& path) {
        if (path.find("f1.txt") != std::string::npos)
            wizard.Install->Cancelled = true;
    };
    EXPECT_FALSE(wizard.Install->Execute());
    wizard.Install->OnCopyFile = nullptr;
    wizard.Install->Cancelled = false;
    ASSERT_TRUE(fs::exists(wizard.InstallPath() + "/data/f0.txt"));

    TSetupForm& form = wizard.Show();
    // A journal left by the earlier run makes the form start on the undo page instead of the
    // sequence.
    ASSERT_EQ(form.CurrentPage(), wpUndoInterrupted);
    EXPECT_EQ(Buttons(form), (Shown{false, true, true, false}));
    Click(form.btNext);
    // Next undoes the run, removing the install folder, and continues with the first page of the
    // sequence.
    EXPECT_EQ(form.CurrentPage(), wpWelcome);
    EXPECT_FALSE(fs::exists(wizard.InstallPath()));
}
