/*
 * Implements the wizard window: a fixed-size form with a banner, title labels, one page frame at a
 * time in ContentArea, and Back/Next/Cancel/OK buttons whose visibility comes from Config.Pages.
 * Next checks the frame's CanLeave, moves along the sequence and, on reaching the progress page,
 * runs Install.Execute on a worker thread. The worker's callbacks write into FProgress under
 * FProgressLock, and a 50 ms timer copies the values to the bars on the GUI thread. The overwrite
 * question is sent to the GUI thread through a blocking queued call. When the worker ends,
 * InstallFinished joins it and shows the reboot, finish or not-finished page.
 */
#include "Installer/Window/SetupForm.h"

#include "Components/Widgets/MyProgressBar.h"
#include "Installer/Window/ChooseDirForm.h"
#include "Installer/Window/URLPanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Installer/SystemFolders.h"

#include <unistd.h>

namespace {

// Fixed pixel layout. Pages fill ContentArea, which starts below the 55-pixel banner and its
// 2-pixel bevel and ends above the lower bevel at 313. Title texts stop at x = 425.
constexpr int ClientWidth = 497, ClientHeight = 360, BannerHeight = 55, BannerTextRight = 425;
const QRect ContentArea(24, 66, 449, 234);

QColor Colour(TColourRef ref)
{
    // TColourRef holds red in its low byte, then green, then blue: 0x0000FF is red and 0xFF0000 is
    // blue.
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

QFont Font(const TFontSpec& spec)
{
    QFont font(QString::fromStdString(spec.Name));
    font.setPointSize(spec.Size);
    font.setBold(spec.Bold);
    font.setItalic(spec.Italic);
    font.setUnderline(spec.Underline);
    font.setStrikeOut(spec.StrikeOut);
    return font;
}

QString Formatted(QString text, const std::string& value)
{
    // Every "%s" is replaced, not just the first.
    return text.replace(QStringLiteral("%s"), QString::fromStdString(value));
}

QLabel* WrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A text file shown in a box, read as UTF-8.
QPlainTextEdit* TextBox(const std::string& bytes, TColourRef background, QWidget* parent)
{
    auto* box = new QPlainTextEdit(parent);
    box->setReadOnly(true);
    // The box lays out only the lines in view, so a huge text shows at once, but one line is
    // laid out whole: overlong lines are broken into pieces first.
    constexpr qsizetype LongestLine = 2000;
    // The bytes are decoded as UTF-8, so invalid sequences become replacement characters instead
    // of failing.
    QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    QString broken;
    // Reserves room for one added break per LongestLine characters.
    broken.reserve(text.size() + text.size() / LongestLine);
    qsizetype run = 0;
    for (QChar c : text) {
        run = c == '\n' ? 0 : run + 1;
        // A 4500-character line gets a break before characters 2001 and 4001, which leaves lines
        // of 2000, 2000 and 500 characters.
        if (run > LongestLine) {
            broken += '\n';
            run = 1;
        }
        broken += c;
    }
    box->setPlainText(broken);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base, Colour(background));
    // The text is white on a background with lightness under 128, black otherwise.
    colours.setColor(QPalette::Text, Colour(background).lightness() < 128 ? Qt::white : Qt::black);
    box->setPalette(colours);
    return box;
}

// Whether a folder can be made or written here: the nearest existing folder on its path is
// writable. Root passes permission bits, not a read-only or immutable file system.
bool FolderWritable(const QString& folder)
{
    QString at = folder;
    // Climbs to the nearest existing ancestor: "/opt/new/app" with only /opt present tests /opt
    // for write and search permission.
    while (!QFileInfo::exists(at) && at != QStringLiteral("/"))
        at = QFileInfo(at).path();
    return QFileInfo(at).isDir() && ::access(QFile::encodeName(at).constData(), W_OK | X_OK) == 0;
}

} // namespace

QString WizardText(const std::string& text)
{
    // The "\r" line breaks from expansion and "\r\n" pairs both become "\n" for Qt.
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace('\r', '\n');
    return shown;
}

TSetupForm::TSetupForm(TSetupConfig& config, TRunInstall& install, QWidget* parent)
    : QWidget(parent), Config(config), Install(install)
{
    setObjectName(QStringLiteral("SetupForm"));
    setFixedSize(ClientWidth, ClientHeight);
    const TWizardSettings& wizard = Config.Wizard;
    setFont(Font(wizard.DialogFont));
    FBackground = Picture(wizard.BackgroundBitmap);
    if (!FBackground.isNull()) {
        // The controls' own surfaces take the picture's colour, so no seam shows around them.
        QPalette colours = palette();
        // The window colour is taken from the picture's top-left pixel.
        colours.setColor(QPalette::Window, FBackground.pixelColor(0, 0));
        setPalette(colours);
    }
    if (QImage icon = Picture(Config.Variable("AppIcon")); !icon.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(icon)));

    ImageBanner = new QLabel(this);
    ImageBanner->setGeometry(0, 0, ClientWidth, BannerHeight);
    auto* topBevel = new QFrame(this);
    topBevel->setFrameShape(QFrame::HLine);
    topBevel->setFrameShadow(QFrame::Sunken);
    topBevel->setGeometry(0, BannerHeight, ClientWidth, 2);

    laDialogTitile = new QLabel(this);
    laDialogTitile->setFont(Font(wizard.DialogTitleFont));
    // If DialogTitleFrontColor is 0, the title font's own colour is used instead.
    TColourRef titleColour = wizard.DialogTitleFrontColor ? wizard.DialogTitleFrontColor : wizard.DialogTitleFont.Colour;
    laDialogTitile->setStyleSheet(QStringLiteral("color: %1; background: transparent").arg(Colour(titleColour).name()));
    // Both end before the banner's right part, where pictures put their mark.
    laDialogTitile->setGeometry(wizard.TitlePosition.X, wizard.TitlePosition.Y,
                                BannerTextRight - wizard.TitlePosition.X, 22);
    if (wizard.DialogTitleShadow) {
        auto* shadow = new QGraphicsDropShadowEffect(laDialogTitile);
        shadow->setColor(Colour(wizard.DialogTitleShadowColor));
        shadow->setOffset(1, 1);
        shadow->setBlurRadius(2);
        laDialogTitile->setGraphicsEffect(shadow);
    }
    laDialogSubTitle = new QLabel(this);
    laDialogSubTitle->setFont(Font(wizard.DialogSubTitleFont));
    laDialogSubTitle->setStyleSheet(
        QStringLiteral("color: %1; background: transparent").arg(Colour(wizard.DialogSubTitleFont.Colour).name()));
    laDialogSubTitle->setWordWrap(true);
    // The subtitle is as tall as the space from its top to the bottom of the banner.
    laDialogSubTitle->setGeometry(wizard.DialogSubTitlePosition.X, wizard.DialogSubTitlePosition.Y,
                                  BannerTextRight - wizard.DialogSubTitlePosition.X,
                                  BannerHeight - wizard.DialogSubTitlePosition.Y);

    auto* bottomBevel = new QFrame(this);
    bottomBevel->setFrameShape(QFrame::HLine);
    bottomBevel->setFrameShadow(QFrame::Sunken);
    bottomBevel->setGeometry(0, 313, ClientWidth, 2);
    // The panel's link is the expanded AppHomeURL; ShowPage sets its caption from text 1735 on
    // every page.
    URLPanel = new TURLPanel(QString::fromStdString(Config.ExpandVariables("%AppHomeURL%")), this);
    URLPanel->setAutoFillBackground(true);
    URLPanel->move(32, 307);

    // All buttons share the row at y = 327, and btCancel and btOK share one spot; ShowPage shows
    // only the ones the page allows.
    auto button = [this](const char* name, int x) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 327, 75, 22);
        return b;
    };
    btPrev = button("btPrev", 245);
    btNext = button("btNext", 323);
    btCancel = button("btCancel", 411);
    btOK = button("btOK", 411);
    btNext->setDefault(true);
    connect(btPrev, &QPushButton::clicked, this, &TSetupForm::Back);
    connect(btNext, &QPushButton::clicked, this, &TSetupForm::Next);
    connect(btCancel, &QPushButton::clicked, this, &TSetupForm::Cancel);
    connect(btOK, &QPushButton::clicked, this, &TSetupForm::OK);

    FProgressTimer.setInterval(50);
    connect(&FProgressTimer, &QTimer::timeout, this, &TSetupForm::ShowProgress);
    // These callbacks run on the worker thread. They only store numbers under FProgressLock and
    // set Changed; ShowProgress applies them on the GUI thread.
    Install.OnFileStart = [this](int64_t min, int64_t max) {
        std::lock_guard lock(FProgressLock);
        FProgress.FileMin = min, FProgress.FileMax = max, FProgress.FilePosition = min, FProgress.Changed = true;
    };
    Install.OnFileProgress = [this](int64_t position) {
        std::lock_guard lock(FProgressLock);
        FProgress.FilePosition = position, FProgress.Changed = true;
    };
    Install.OnTotalStart = [this](int64_t min, int64_t max) {
        std::lock_guard lock(FProgressLock);
        FProgress.TotalMin = min, FProgress.TotalMax = max, FProgress.TotalPosition = min, FProgress.Changed = true;
    };
    Install.OnTotalProgress = [this](int64_t position) {
        std::lock_guard lock(FProgressLock);
        FProgress.TotalPosition = position, FProgress.Changed = true;
    };
    Install.OnCopyFile = [this](const std::string& path) {
        std::lock_guard lock(FProgressLock);
        FProgress.Path = path, FProgress.Changed = true;
    };
    // The worker waits until the GUI thread has asked the question. answer and applyToAll are
    // captured by reference, which stays valid because the worker is blocked.
    Install.OnOverwriteQuestion = [this](const std::string& path, bool& applyToAll) {
        bool answer = false;
        QMetaObject::invokeMethod(
            this, [&] { answer = OverwriteQuestion(path, applyToAll); }, Qt::BlockingQueuedConnection);
        return answer;
    };
    Install.OnWarning = [this](const std::string& text) { Install.EventLog.push_back("warning: " + text); };
    setWindowTitle(Text(10));
}

// A running worker is told to cancel and then joined before the callbacks that capture this are
// cleared.
TSetupForm::~TSetupForm()
{
    if (FWorker.joinable()) {
        Install.Cancelled = true;
        FWorker.join();
    }
    Install.OnFileStart = Install.OnTotalStart = nullptr;
    Install.OnFileProgress = Install.OnTotalProgress = nullptr;
    Install.OnCopyFile = nullptr;
    Install.OnOverwriteQuestion = nullptr;
    Install.OnWarning = nullptr;
}

QString TSetupForm::Text(int number) const
{
    return WizardText(Config.Text(number));
}

// Returns the QMessageBox button code. Questions default to No, and the Yes and No captions fall
// back to Qt's own when texts 405 and 406 are empty.
int TSetupForm::Ask(int textNumber, bool question, const QString& value)
{
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Information, Text(9),
                    WizardText(Config.Text(textNumber, value.toStdString())),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, this);
    if (question) {
        box.setDefaultButton(QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(Text(405).isEmpty() ? QMessageBox::tr("Yes") : Text(405));
        box.button(QMessageBox::No)->setText(Text(406).isEmpty() ? QMessageBox::tr("No") : Text(406));
    }
    return box.exec();
}

QImage TSetupForm::Picture(const std::string& name)
{
    if (name.empty())
        return {};
    // Results are cached by name, failures included: a missing or corrupt file is stored as a null
    // image and not read again.
    auto found = FPictures.find(name);
    if (found != FPictures.end())
        return found->second;
    std::string bytes = Config.NeedFile(name);
    QImage picture;
    // A corrupt picture loads as nothing, and the page shows without it.
    picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
    return FPictures[name] = picture;
}

void TSetupForm::ShowBanner(TWizardPage page)
{
    QImage banner = Picture(Config.Wizard.BannerOf(page));
    // Without a banner picture the label is hidden and the window background shows through.
    if (banner.isNull()) {
        ImageBanner->hide();
        return;
    }
    // The banner is scaled to 497 × 55 only when StretchBanner is set; otherwise it is shown at
    // its own size.
    if (Config.Wizard.StretchBanner)
        banner = banner.scaled(ClientWidth, BannerHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ImageBanner->setPixmap(QPixmap::fromImage(banner));
    ImageBanner->show();
}

void TSetupForm::paintEvent(QPaintEvent*)
{
    if (FBackground.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QRect(0, BannerHeight + 2, ClientWidth, ClientHeight - BannerHeight - 2), FBackground);
}

void TSetupForm::Start()
{
    // An interrupted run takes precedence over the first page; an empty sequence goes straight to
    // the not-finished page.
    if (Install.InterruptedRunExists())
        ShowPage(wpUndoInterrupted);
    else
        ShowPage(Config.Pages.Pages.empty() ? wpNotFinish : Config.Pages.Pages.front());
}

void TSetupForm::ShowPage(TWizardPage page)
{
    setWindowTitle(Text(10));
    URLPanel->setText(Text(1735));
    URLPanel->adjustSize();
    ShowBanner(page);
    // Title and subtitle are texts base + 101 and base + 102 of the page's base, so a base of 300
    // gives 401 and 402.
    int base = PageTextBase(page);
    laDialogTitile->setText(Text(base + 101));
    laDialogSubTitle->setText(Text(base + 102));
    laDialogTitile->setVisible(Config.Wizard.ShowDialogTitle);
    laDialogSubTitle->setVisible(Config.Wizard.ShowDialogSubTitle);
    laDialogTitile->raise();
    laDialogSubTitle->raise();
    // The old frame is hidden now and deleted later. A toggled radio button of that frame can
    // rebuild the page from its own signal.
    if (FPage) {
        FPage->hide();
        FPage->deleteLater();
    }
    FPage = BuildPage(page);
    FPage->setGeometry(ContentArea);
    FPage->show();

    TPageButtons buttons = Config.Pages.Buttons(page);
    btPrev->setVisible(buttons.Back);
    btNext->setVisible(buttons.Next);
    btCancel->setVisible(buttons.Cancel);
    btOK->setVisible(buttons.OK);
    btPrev->setText(Text(91));
    btNext->setText(Text(92));
    btCancel->setText(Text(90));
    btOK->setText(Text(93));
    UpdateButtons();
    // Focus goes to OK when it is shown; to the page itself when Next is shown but disabled;
    // otherwise to Next.
    if (btOK->isVisible())
        btOK->setFocus();
    else if (btNext->isVisible() && !btNext->isEnabled())
        FPage->setFocus();
    else if (btNext->isVisible())
        btNext->setFocus();
}

void TSetupForm::UpdateButtons()
{
    if (!FPage)
        return;
    // Next needs no running worker and the frame's consent. Back is blocked during an install.
    // Cancel works until a cancel has been confirmed.
    btNext->setEnabled(!Installing() && FPage->NextEnabled());
    btPrev->setEnabled(!Installing());
    btCancel->setEnabled(!FCancelled);
}

TBaseFrame* TSetupForm::BuildPage(TWizardPage page)
{
    auto* frame = new TBaseFrame(page, this);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    switch (page) {
    case wpLanguage:
        BuildLanguagePage(frame, layout);
        break;
    case wpWelcome:
        BuildWelcomePage(frame, layout);
        break;
    case wpLicense:
    case wpReadme:
        BuildDocumentPage(frame, layout, page);
        break;
    case wpDir:
        BuildFolderPage(frame, layout);
        break;
    case wpInstallType:
        BuildInstallTypePage(frame, layout);
        break;
    case wpFeatures:
        BuildFeaturesPage(frame, layout);
        break;
    case wpGroup:
        BuildGroupPage(frame, layout);
        break;
    case wpStart:
        BuildStartPage(frame, layout);
        break;
    case wpProgress:
        BuildProgressPage(frame, layout);
        break;
    case wpReboot:
        BuildRebootPage(frame, layout);
        break;
    case wpFinish:
        BuildFinishPage(frame, layout);
        break;
    case wpNotFinish:
        BuildNotFinishedPage(frame, layout);
        break;
    case wpUndoInterrupted:
        BuildUndoInterruptedPage(frame, layout);
        break;
    default:
        break;
    }
    // A page with fewer than three layout items gets a trailing stretch, which keeps its content
    // at the top. The not-finished page's box fills the whole area instead.
    if (layout->count() < 3 && page != wpNotFinish)
        layout->addStretch(1);
    return frame;
}

void TSetupForm::BuildLanguagePage(TBaseFrame* frame, QVBoxLayout* layout)
{
    layout->addWidget(WrappedLabel(Text(205), frame));
    for (const std::string& code : Config.LanguageCodes()) {
        auto* option = new QRadioButton(QString::fromStdString(TSetupConfig::LanguageDisplayName(code)), frame);
        option->setObjectName(QString::fromStdString(code));
        // The checked radio is "plk" when Language is slPolish; otherwise every other code is
        // checked.
        option->setChecked((code == "plk") == (Config.Language == slPolish));
        connect(option, &QRadioButton::toggled, this, [this, code](bool on) {
            // Rebuilding waits for the event loop, so the page is replaced after the toggle has
            // finished and then shows the new language's texts.
            if (on && Config.SelectLanguage(code))
                QTimer::singleShot(0, this, [this] { ShowPage(CurrentPage()); });
        });
        layout->addWidget(option);
    }
}

void TSetupForm::BuildWelcomePage(TBaseFrame* frame, QVBoxLayout* layout)
{
    layout->addWidget(WrappedLabel(Text(305), frame));
}

void TSetupForm::BuildDocumentPage(TBaseFrame* frame, QVBoxLayout* layout, TWizardPage page)
{
    const TWizardSettings& wizard = Config.Wizard;
    bool license = page == wpLicense;
    layout->addWidget(WrappedLabel(Text(license ? 407 : 505), frame));
    // The document named by AppLicence or AppReadme is read through NeedFile; a missing file
    // leaves the box empty.
    layout->addWidget(TextBox(Config.NeedFile(Config.Variable(license ? "AppLicence" : "AppReadme")),
                              license ? wizard.LicenseBackColor : wizard.ReadmeBackColor, frame),
                      1);
    if (license) {
        // "No" starts checked, so Next stays disabled and CanLeave refuses until the user accepts.
        // Each toggle re-evaluates Next.
        auto* yes = new QRadioButton(Text(409).isEmpty() ? Text(405) : Text(409), frame);
        auto* no = new QRadioButton(Text(406), frame);
        yes->setObjectName(QStringLiteral("rbAccept"));
        no->setChecked(true);
        layout->addWidget(yes);
        layout->addWidget(no);
        connect(yes, &QRadioButton::toggled, this, &TSetupForm::UpdateButtons);
        frame->NextEnabled = frame->CanLeave = [yes] { return yes->isChecked(); };
    }
}

void TSetupForm::BuildFolderPage(TBaseFrame* frame, QVBoxLayout* layout)
{
    layout->addWidget(WrappedLabel(Text(108), frame));
    auto* group = new QGroupBox(Text(105), frame);
    auto* row = new QHBoxLayout(group);
    // The edit starts with the expanded InstallPath in native form.
    auto* edit = new QLineEdit(QString::fromStdString(NativeTarget(Config.ExpandVariables("%InstallPath%"))), group);
    edit->setObjectName(QStringLiteral("edFolder"));
    auto* browse = new QPushButton(Text(106), group);
    browse->setObjectName(QStringLiteral("btBrowse"));
    row->addWidget(edit, 1);
    row->addWidget(browse);
    layout->addWidget(group);
    layout->addStretch(1);
    connect(edit, &QLineEdit::textChanged, this, &TSetupForm::UpdateButtons);
    connect(browse, &QPushButton::clicked, this, [this, edit] {
        // The dialog proposes the edit's text and falls back to the expanded ProgramFiles folder.
        TChooseDirForm dialog(edit->text(), QString::fromStdString(Config.ExpandVariables("%ProgramFiles%")), this);
        dialog.SetTexts(Text(129), Text(123), Text(124));
        if (dialog.exec() == QDialog::Accepted)
            edit->setText(dialog.Folder());
    });
    frame->NextEnabled = [edit] { return !edit->text().trimmed().isEmpty(); };
    frame->CanLeave = [this, edit] {
        QString folder = edit->text().trimmed();
        // Only a leading "~/" is expanded: "~/Apps" becomes the home folder plus "/Apps". A path
        // like "~user" stays relative and fails the next test.
        if (folder.startsWith(QStringLiteral("~/")))
            folder = QDir::homePath() + folder.mid(1);
        if (folder.isEmpty())
            return false;
        // Text 128 is shown for a relative path, a place that cannot be written, or an existing
        // file.
        if (!QDir::isAbsolutePath(folder) || !FolderWritable(folder) ||
            (QFileInfo::exists(folder) && !QFileInfo(folder).isDir())) {
            Ask(128, false);
            return false;
        }
        folder = QDir::cleanPath(folder);
        // "/" or a folder holding home, such as "/home" with AppName "Game", is replaced by
        // "/home/Game" in the edit after text 1732. The user must press Next again so that the new
        // path passes the checks.
        if (HoldsHome(folder.toStdString())) {
            QString own = QDir(folder).filePath(QString::fromStdString(Config.ExpandVariables("%AppName%")));
            Ask(1732, false, own);
            edit->setText(own);
            return false;
        }
        if (QFileInfo(folder).isDir()) {
            // An existing folder needs a Yes: text 127 when it has no entries at all (hidden and
            // system ones included), 1733 when it has some.
            bool empty = QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            if (Ask(empty ? 127 : 1733, true, folder) != QMessageBox::Yes)
                return false;
        }
        // Made by the engine when the installation starts, so that it is logged and a
        // rollback or a cancel takes it away again.
        Config.SetVariable("InstallPath", folder.toStdString());
        return true;
    };
}

void TSetupForm::BuildInstallTypePage(TBaseFrame* frame, QVBoxLayout* layout)
{
    auto* description = new QGroupBox(Text(607), frame);
    auto* descriptionText = WrappedLabel({}, description);
    (new QVBoxLayout(description))->addWidget(descriptionText);
    // The description shows the current language's part of the type's text, then expanded.
    auto showDescription = [this, descriptionText](int index) {
        descriptionText->setText(WizardText(
            Config.ExpandVariables(Config.LanguagePart(Config.InstallTypes[size_t(index)].Description))));
    };
    for (size_t i = 0; i < Config.InstallTypes.size(); ++i) {
        auto* option = new QRadioButton(
            WizardText(Config.ExpandVariables(Config.LanguagePart(Config.InstallTypes[i].Name))), frame);
        option->setObjectName(QString::fromStdString(Config.InstallTypes[i].Id));
        option->setChecked(int(i) == Config.SelectedType);
        // Only the newly checked button acts; the button being unchecked sends on = false and
        // returns.
        connect(option, &QRadioButton::toggled, this, [this, i, showDescription](bool on) {
            if (!on)
                return;
            // The selection goes into Config first, so the rebuilt page and its buttons reflect
            // the new type.
            Config.SelectInstallType(int(i));
            showDescription(int(i));
            ShowPage(CurrentPage());  // Back and the sequence may have changed
        });
        layout->addWidget(option);
    }
    layout->addWidget(description, 1);
    if (!Config.InstallTypes.empty())
        showDescription(Config.SelectedType);
}

void TSetupForm::BuildFeaturesPage(TBaseFrame* frame, QVBoxLayout* layout)
{
    auto* list = new QListWidget(frame);
    list->setObjectName(QStringLiteral("lvFeatures"));
    auto* description = new QGroupBox(Text(707), frame);
    auto* descriptionText = WrappedLabel({}, description);
    (new QVBoxLayout(description))->addWidget(descriptionText);
    // An empty selection is seeded with every feature, so the first visit shows all of them
    // ticked.
    if (Config.CustomFeatures.empty())
        for (const auto& feature : Config.Features)
            Config.CustomFeatures.push_back(feature.Id);
    for (const auto& feature : Config.Features) {
        auto* item = new QListWidgetItem(WizardText(Config.ExpandVariables(Config.LanguagePart(feature.Name))), list);
        // Required features show ticked and disabled. Since the change handler collects every
        // checked row, they are kept in CustomFeatures too.
        bool ticked = feature.Required || std::find(Config.CustomFeatures.begin(), Config.CustomFeatures.end(),
                                                    feature.Id) != Config.CustomFeatures.end();
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, QString::fromStdString(feature.Id));
        if (feature.Required)
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
    // Any change rebuilds CustomFeatures from the list in row order. Next stays disabled while
    // nothing is ticked.
    connect(list, &QListWidget::itemChanged, this, [this, list] {
        Config.CustomFeatures.clear();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                Config.CustomFeatures.push_back(list->item(i)->data(Qt::UserRole).toString().toStdString());
        UpdateButtons();
    });
    connect(list, &QListWidget::currentRowChanged, this, [this, descriptionText](int row) {
        // Rows match Config.Features indices because the items were added in that order.
        if (row >= 0 && row < int(Config.Features.size()))
            descriptionText->setText(WizardText(
                Config.ExpandVariables(Config.LanguagePart(Config.Features[size_t(row)].Description))));
    });
    list->setCurrentRow(0);
    layout->addWidget(list, 1);
    layout->addWidget(description);
    frame->NextEnabled = [this] { return !Config.CustomFeatures.empty(); };
}

void TSetupForm::BuildGroupPage(TBaseFrame* frame, QVBoxLayout* layout)
{
    layout->addWidget(WrappedLabel(Text(805), frame));
    auto* edit = new QLineEdit(WizardText(Config.ExpandVariables("%ProgramGroup%")), frame);
    edit->setObjectName(QStringLiteral("edGroup"));
    auto* list = new QListWidget(frame);
    // The existing subfolders of the expanded ProgramsMenu are offered, sorted ignoring case;
    // picking one copies its name into the edit. A missing folder leaves the list empty.
    QDir menu(QString::fromStdString(NativeTarget(Config.ExpandVariables("%ProgramsMenu%"))));
    list->addItems(menu.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
    layout->addWidget(edit);
    layout->addWidget(list, 1);
    connect(list, &QListWidget::currentTextChanged, edit, &QLineEdit::setText);
    connect(edit, &QLineEdit::textChanged, this, &TSetupForm::UpdateButtons);
    frame->NextEnabled = [edit] { return !edit->text().trimmed().isEmpty(); };
    frame->CanLeave = [this, edit] {
        // The trimmed text is stored as ProgramGroup; an empty one gets text 806 and the page
        // stays.
        QString group = edit->text().trimmed();
        if (group.isEmpty()) {
            Ask(806, false);
            return false;
        }
        Config.SetVariable("ProgramGroup", group.toStdString());
        return true;
    };
}

void TSetupForm::BuildStartPage(TBaseFrame* frame, QVBoxLayout* layout)
{
    layout->addWidget(WrappedLabel(Text(1005), frame));
}

void TSetupForm::BuildProgressPage(TBaseFrame* frame, QVBoxLayout* layout)
{
    layout->addWidget(WrappedLabel(Text(1105), frame));
    layout->addStretch(1);
    FStatus = new QLabel(frame);
    FStatus->setObjectName(QStringLiteral("laStatus"));
    FFileBar = new TMyProgressBar(frame);
    auto* totalLabel = new QLabel(Text(1108), frame);
    FTotalBar = new TMyProgressBar(frame);
    FFileBar->setObjectName(QStringLiteral("pbFile"));
    FTotalBar->setObjectName(QStringLiteral("pbTotal"));
    auto* estimate = new QLabel(frame);
    estimate->setObjectName(QStringLiteral("laEstimate"));
    // Both bars share the colours and the time texts 1711 and 1712; only the total bar feeds the
    // estimate label.
    for (TMyProgressBar* bar : {FFileBar.data(), FTotalBar.data()}) {
        bar->setFixedHeight(20);
        bar->SetColorDone(QColor(0x3d, 0x9b, 0xff));
        bar->SetColorToDo(palette().color(QPalette::Base));
        bar->SetTextEndTime(Text(1711) + ' ');
        bar->SetTextHour(Text(1712));
    }
    FTotalBar->SetLinkInfoLabel(estimate);
    FStatus->setTextFormat(Qt::PlainText);
    layout->addWidget(FStatus);
    layout->addWidget(FFileBar);
    layout->addWidget(totalLabel);
    layout->addWidget(FTotalBar);
    layout->addWidget(estimate);
}

void TSetupForm::BuildRebootPage(TBaseFrame* frame, QVBoxLayout* layout)
{
    layout->addWidget(WrappedLabel(Text(1205), frame));
    auto* yes = new QRadioButton(Text(1206), frame);
    auto* no = new QRadioButton(Text(1207), frame);
    yes->setChecked(true);
    layout->addWidget(yes);
    layout->addWidget(no);
    layout->addStretch(1);
    // FRebootChosen follows the "yes" button and is set to true on each build, matching yes being
    // checked at first.
    connect(yes, &QRadioButton::toggled, this, [this](bool on) { FRebootChosen = on; });
    FRebootChosen = true;
}

void TSetupForm::BuildFinishPage(TBaseFrame* frame, QVBoxLayout* layout)
{
    const TWizardSettings& wizard = Config.Wizard;
    layout->addWidget(WrappedLabel(Text(1306), frame));
    // The auto-run box appears only when AutoRun1 is set and starts ticked; OK finds it by its
    // object name.
    if (wizard.AutoRun1.Set()) {
        auto* run = new QCheckBox(Text(1307), frame);
        run->setObjectName(QStringLiteral("cbAutoRun"));
        run->setChecked(true);
        layout->addWidget(run);
    }
    layout->addStretch(1);
}

void TSetupForm::BuildNotFinishedPage(TBaseFrame* frame, QVBoxLayout* layout)
{
    // Cancelled before the progress page: there was nothing to take back.
    auto* box = new QPlainTextEdit(Config.ErrorText.empty() && !FInstallStarted ? Text(1734) : Text(1406), frame);
    box->setObjectName(QStringLiteral("meLog"));
    box->setReadOnly(true);
    // Without error text the box is frameless and transparent, so it reads as plain text. With
    // error text it gets a panel, and text 1406 appends that error.
    box->setFrameShape(Config.ErrorText.empty() ? QFrame::NoFrame : QFrame::StyledPanel);
    if (Config.ErrorText.empty())
        box->viewport()->setAutoFillBackground(false);
    layout->addWidget(box, 1);
}

void TSetupForm::BuildUndoInterruptedPage(TBaseFrame* frame, QVBoxLayout* layout)
{
    layout->addWidget(WrappedLabel(Text(1705), frame));
}

void TSetupForm::Next()
{
    // Ignored while the worker runs and before any page exists.
    if (Installing() || !FPage)
        return;
    const TWizardPage page = CurrentPage();
    // If the undo succeeds, the wizard restarts from the normal first page. If it fails or throws,
    // ErrorText becomes text 1706 and the not-finished page follows.
    if (page == wpUndoInterrupted) {
        bool undone = false;
        try {
            undone = Install.UndoInterruptedRun();
        } catch (const std::exception& error) {
            Install.EventLog.push_back(std::string("RI.Undo: error: ") + error.what());
        }
        if (!undone) {
            Config.ErrorText = Config.Text(1706);
            ShowPage(wpNotFinish);
            return;
        }
        Start();
        return;
    }
    // After a confirmed cancel, Next goes straight to the not-finished page without asking
    // CanLeave.
    if (FCancelled) {
        ShowPage(wpNotFinish);
        return;
    }
    if (!FPage->CanLeave())
        return;
    TPageSequence& pages = Config.Pages;
    if (page == wpReboot) {
        // If the Reboot variable is true, the window closes here. Otherwise the finish page is
        // inserted after the reboot page so that the sequence can reach it.
        if (Config.BoolVariable("Reboot")) {
            FCancelled = true;  // nothing left to ask: the window may close
            close();
            return;
        }
        pages.InsertAfter(wpReboot, wpFinish);
    }
    // The progress page enters the sequence only here, after the start page.
    if (page == wpStart)
        pages.InsertAfter(wpStart, wpProgress);
    int index = pages.IndexOf(page);
    // A page not in the sequence gets itself as its next page, so it is simply rebuilt.
    TWizardPage next = index < 0 ? page : pages.Next(index);
    ShowPage(next);
    // The install starts after the progress page is built, so its bars and status label exist. The
    // page check keeps a rebuild of that page from starting a second worker.
    if (next == wpProgress && page != wpProgress)
        StartInstall();
}

void TSetupForm::Back()
{
    if (Installing())
        return;
    int index = Config.Pages.IndexOf(CurrentPage());
    // Back stops at the first page; a page outside the sequence (index −1) has no previous page.
    if (index > 0)
        ShowPage(Config.Pages.Previous(index));
}

void TSetupForm::Cancel()
{
    if (!btCancel->isVisible() || !btCancel->isEnabled() || FCancelled)
        return;
    // FCancelled is checked again after the modal question, because that question runs the event
    // loop.
    if (Ask(1, true) != QMessageBox::Yes || FCancelled)
        return;
    FCancelled = true;
    Install.Cancelled = true;
    btCancel->setEnabled(false);
    // While the worker runs, only Install.Cancelled is raised and the worker's end leads to
    // InstallFinished. Otherwise Next moves to the not-finished page at once.
    if (!Installing())
        Next();
}

void TSetupForm::OK()
{
    const TAutoRun& run = Config.Wizard.AutoRun1;
    auto* ticked = FPage ? FPage->findChild<QCheckBox*>(QStringLiteral("cbAutoRun")) : nullptr;
    // The command runs only from the finish page with the box ticked, and only if the expanded
    // command is an existing file; it starts detached in the expanded WorkDir. FCancelled lets
    // closeEvent accept afterwards.
    if (CurrentPage() == wpFinish && ticked && ticked->isChecked()) {
        QString command = QString::fromStdString(NativeTarget(Config.ExpandVariables(run.Command)));
        QString folder = QString::fromStdString(NativeTarget(Config.ExpandVariables(run.WorkDir)));
        // Blank-separated, double quotes keeping a folder with blanks in one piece.
        QStringList arguments = QProcess::splitCommand(QString::fromStdString(Config.ExpandVariables(run.Arguments)));
        if (QFileInfo(command).isFile())
            QProcess::startDetached(command, arguments, folder);
    }
    FCancelled = true;
    close();
}

void TSetupForm::closeEvent(QCloseEvent* event)
{
    TWizardPage page = CurrentPage();
    // Closing is allowed on the two end pages, or after a confirmed cancel when no worker runs.
    // Otherwise it is refused and treated as a press of Cancel if that button can be used.
    if (page == wpFinish || page == wpNotFinish || (FCancelled && !Installing())) {
        event->accept();
        return;
    }
    event->ignore();
    if (btCancel->isVisible() && btCancel->isEnabled())
        Cancel();
}

bool TSetupForm::OverwriteQuestion(const std::string& path, bool& applyToAll)
{
    // Runs on the GUI thread for the worker. Title and text are 1123 and 1124 with the path filled
    // in; applyToAll reports the check box whatever the answer.
    QMessageBox box(QMessageBox::Question, Formatted(Text(1123), path), Formatted(Text(1124), path),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(Text(1125));
    box.button(QMessageBox::No)->setText(Text(1126));
    auto* all = new QCheckBox(Text(1127), &box);
    box.setCheckBox(all);
    bool yes = box.exec() == QMessageBox::Yes;
    applyToAll = all->isChecked();
    return yes;
}

void TSetupForm::StartInstall()
{
    FInstallStarted = true;
    // repaint draws the progress page at once, before the worker thread starts.
    repaint();
    Config.ErrorText.clear();
    // FProgress is reset before the worker exists, so no lock is needed yet.
    FProgress = {};
    FProgressTimer.start();
    FWorker = std::thread([this] {
        bool ok = false;
        std::string error;
        try {
            ok = Install.Execute();
        } catch (const std::exception& exception) {
            error = exception.what();
            Install.EventLog.push_back("RI.Execute: error: " + error);
        }
        // A failed or throwing Execute is rolled back on the worker thread before the GUI learns
        // of it.
        if (!ok)
            Install.Rollback();
        // The result is posted to the GUI thread. An exception's message is shown in a box titled
        // with text 96 before InstallFinished runs.
        QMetaObject::invokeMethod(
            this,
            [this, ok, error] {
                if (!error.empty())
                    QMessageBox(QMessageBox::Information, Text(96), QString::fromStdString(error), QMessageBox::Ok, this)
                        .exec();
                InstallFinished(ok);
            },
            Qt::QueuedConnection);
    });
    UpdateButtons();
}

void TSetupForm::InstallFinished(bool ok)
{
    // join returns promptly, because posting this call is the worker's last step.
    FWorker.join();
    FProgressTimer.stop();
    // One last ShowProgress applies values the timer may not have shown.
    ShowProgress();
    if (ok) {
        if (Config.BoolVariable("Reboot")) {
            Config.Pages.InsertAfter(wpProgress, wpReboot);
            ShowPage(wpReboot);
        } else {
            ShowPage(wpFinish);
        }
        return;
    }
    // The failure text is a heading plus every EventLog line, each after a "\r" that WizardText
    // turns into a line break.
    std::string text = "Setup has logged information:";
    for (const auto& line : Install.EventLog)
        text += "\r" + line;
    Config.ErrorText = text;
    ShowPage(wpNotFinish);
}

void TSetupForm::ShowProgress()
{
    decltype(FProgress) progress;
    {
        std::lock_guard lock(FProgressLock);
        // No change since the last tick returns at once. Otherwise the values are copied under the
        // lock and drawn outside it, so the worker waits only for the copy.
        if (!FProgress.Changed)
            return;
        FProgress.Changed = false;
        progress = FProgress;
    }
    // Bars count in 32 bits: larger files are shown in kilobytes.
    auto set = [](TMyProgressBar* bar, int64_t min, int64_t max, int64_t position) {
        // A null bar (no progress page built) is skipped.
        if (!bar)
            return;
        // A 6 GiB total of 6442450944 bytes exceeds INT32_MAX, so min, max and position are
        // shifted right by 10 to 6291456 KiB. Smaller ranges stay in bytes.
        int shift = max > INT32_MAX ? 10 : 0;
        bar->SetMin(int32_t(min >> shift));
        bar->SetMax(int32_t(max >> shift));
        bar->SetPosition(int32_t(position >> shift));
    };
    set(FFileBar, progress.FileMin, progress.FileMax, progress.FilePosition);
    set(FTotalBar, progress.TotalMin, progress.TotalMax, progress.TotalPosition);
    // The status shows text 1121 with the current path, elided in the middle to the label's width.
    if (FStatus)
        FStatus->setText(FStatus->fontMetrics().elidedText(Formatted(Text(1121), progress.Path), Qt::ElideMiddle,
                                                           FStatus->width()));
}
