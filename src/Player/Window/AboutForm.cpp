// The about box.
#include "Player/Window/AboutForm.h"
#include "Settings/TextIds.h"

#include "Player/Window/MyLabel.h"
#include "Platform/Shell.h"
#include "Settings/Window/LanguageText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace {

// Navy is the resting colour of the version text and the links, and LinkBlue is the colour of a
// hovered link.
const QColor Navy(0, 0, 128), LinkBlue(0, 0, 255);

// Hovering turns on the underline and switches to blue; the links are set to the resting look when
// they are created.
void Underline(QLabel* label, bool hover)
{
    QFont font = label->font();
    font.setUnderline(hover);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, hover ? LinkBlue : Navy);
    label->setPalette(palette);
}

} // namespace

std::string AboutVersionText(const std::string& version, bool withBuild)
{
    QStringList parts = QString::fromStdString(version).split('.');
    bool major = false, minor = false;
    if (parts.size() >= 2) {
        parts[0].toInt(&major);
        parts[1].toInt(&minor);
    }
    // A version with fewer than two parts, or a non-numeric part, falls back to the fixed text.
    if (!major || !minor)
        return "3.5";
    std::string text = (parts[0] + "." + parts[1]).toStdString();
    if (withBuild && parts.size() >= 4)
        text += "." + parts[3].toStdString();
    else if (withBuild && parts.size() == 3)
        text += "." + parts[2].toStdString();
    return text;
}

TAbout::TAbout(QWidget* owner, const std::string& versionText) : QDialog(owner), OpenAddress(ShellOpen)
{
    setObjectName("About");
    setWindowTitle(LanguageText(Text::About));
    // The fixed size matches the geometry of the picture labels below, so the picture fills the
    // box.
    setFixedSize(357, 211);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x92, 0xa2, 0xeb));  // 15442834 as the toolkit stores it
    setPalette(palette);
    setAutoFillBackground(true);

    // Both picture labels cover the whole box with the same pixmap, and the one created later is
    // stacked on top.
    auto picture = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setGeometry(0, 0, 357, 211);
        label->setPixmap(QPixmap(":/player/About.png"));
        return label;
    };
    Image = picture("Image");
    ImageDVD = picture("ImageDVD");
    ImageBonus = new QLabel(this);
    ImageBonus->hide();

    laVersion = new QLabel(this);
    laVersion->setObjectName("laVersion");
    QFont bold("Tahoma");
    bold.setBold(true);
    laVersion->setFont(bold);
    QPalette navy = laVersion->palette();
    navy.setColor(QPalette::WindowText, Navy);
    laVersion->setPalette(navy);
    laVersion->setText(LanguageText(Text::Version) + " " + QString::fromStdString(versionText));
    laVersion->setGeometry(137, 72, 210, 20);

    // The close button stays hidden; the box is closed with Escape or by clicking a link.
    OKButton = new QPushButton(LanguageText(Text::Close), this);
    OKButton->hide();
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // Ticks for nothing, as designed; kept so the box looks the same to anything that asks.
    Timer = new QTimer(this);
    Timer->setInterval(1000);
    // The timer runs only when the box has an owner.
    if (owner)
        Timer->start();

    WebLabel = NewLink(137, 125, MakerWebAddress, MakerWebAddress);
    MailLabel = NewLink(137, 150, std::string("e-mail: ") + MakerEmail, std::string("mailto:") + MakerEmail);
}

TMyLabel* TAbout::NewLink(int x, int y, const std::string& text, const std::string& address)
{
    // adjustSize fits the label to its text, so the hover and click area matches the visible
    // words.
    auto* label = new TMyLabel(QString::fromStdString(text), this);
    label->move(x, y);
    label->adjustSize();
    label->setCursor(Qt::PointingHandCursor);
    Underline(label, false);
    label->OnEnter = [label] { Underline(label, true); };
    label->OnExit = [label] { Underline(label, false); };
    // A click opens the address through OpenAddress, which is ShellOpen unless it was replaced,
    // and then closes the box as accepted.
    label->OnClick = [this, address] {
        if (OpenAddress)
            OpenAddress(address);
        accept();
    };
    return label;
}

void TAbout::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape closes the box as rejected; every other key goes to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowAbout(QWidget* owner)
{
    // Holding Ctrl while the box opens adds the build number to the version.
    bool ctrl = QApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    TAbout about(owner, AboutVersionText(QCoreApplication::applicationVersion().toStdString(), ctrl));
    // The box is modal and lives on the stack, so it is destroyed when exec returns.
    about.exec();
}
