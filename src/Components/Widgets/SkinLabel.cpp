// The skinned label.
#include "Components/Widgets/SkinLabel.h"

TSkinLabel::TSkinLabel(QWidget* parent, const QString& name) : QLabel(parent)
{
    // Skins made on Windows name its fonts; use look-alikes where those are not installed.
    static const bool substituted = [] {
        // The lambda behind a function-local static runs once per process, on the first label
        // built. Its substitutions then apply to every QFont in the program.
        QFont::insertSubstitutions("Comic Sans MS", {"Comic Neue", "DejaVu Sans"});
        QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans"});
        QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans"});
        return true;
    }();
    (void)substituted;
    setObjectName(name);
    // Translucent and not auto-filled, the label paints only its text over whatever lies behind
    // it.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void TSkinLabel::SetLinkSkinManager(TSkinManager* manager)
{
    if (manager)
        manager->RegisterControl(this);
}

std::string TSkinLabel::ControlName() const
{
    // Gives "owner.label", for example "MainForm.Title". The result is empty when the label has no
    // parent or no name of its own.
    QWidget* owner = parentWidget();
    if (!owner || objectName().isEmpty())
        return {};
    return owner->objectName().toStdString() + "." + objectName().toStdString();
}

void TSkinLabel::SetSafeVisible(bool visible)
{
    FSafeVisible = visible;
    if (FSkinVisible)
        setVisible(visible);
}

void TSkinLabel::SetBounds(int left, int top, int width, int height)
{
    // A limit of 0 means no limit. With FMaxWidth 120, a width of 200 becomes 120.
    if (FMaxWidth > 0 && width > FMaxWidth)
        width = FMaxWidth;
    if (FMaxHeight > 0 && height > FMaxHeight)
        height = FMaxHeight;
    setGeometry(left, top, width, height);
}

void TSkinLabel::Fit()
{
    if (!FAutoSize)
        return;
    // Only auto-sizing labels fit their text. In each dimension, a positive skin limit takes the
    // place of the text's own size.
    QSize wanted = sizeHint();
    SetBounds(x(), y(), FMaxWidth > 0 ? FMaxWidth : wanted.width(), FMaxHeight > 0 ? FMaxHeight : wanted.height());
}

void TSkinLabel::SetCaption(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);
    Fit();
    repaint();
}

void TSkinLabel::ApplyDefinition(const TButtonProperty& d)
{
    FAutoSize = d.AutoSize;
    int width = this->width(), height = this->height();
    if (!FAutoSize) {
        if (d.Height > 0)
            height = d.Height;
        if (d.Width > 0)
            width = d.Width;
    }
    FMaxWidth = std::max(0, d.Width);
    FMaxHeight = std::max(0, d.Height);

    QFont font = this->font();
    font.setBold(d.FontStyleBold);
    font.setItalic(d.FontStyleItalic);
    font.setUnderline(d.FontStyleUnderline);
    if (!d.FontName.empty())
        font.setFamily(QString::fromStdString(d.FontName));
    if (d.FontSize > 0)
        font.setPointSize(d.FontSize);
    setFont(font);
    // FontColor -1 leaves the palette alone. Otherwise the low byte is red, the next green and the
    // next blue, so 0x0000FF gives pure red.
    if (d.FontColor != -1) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText,
                         QColor(d.FontColor & 0xFF, (d.FontColor >> 8) & 0xFF, (d.FontColor >> 16) & 0xFF));
        setPalette(palette);
    }

    Qt::Alignment horizontal = d.Alignment == 1 ? Qt::AlignRight : d.Alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    Qt::Alignment vertical = d.Layout == 1 ? Qt::AlignVCenter : d.Layout == 2 ? Qt::AlignBottom : Qt::AlignTop;
    setAlignment(horizontal | vertical);
    setWordWrap(d.WordWrap);

    if (FAutoSize) {
        QSize wanted = sizeHint();
        width = wanted.width();
        height = wanted.height();
    }
    // A fixed label with a nonzero Alignment ends at XCoord: XCoord 200 and width 80 give left
    // 120.
    int left = d.Alignment == 0 || FAutoSize ? d.XCoord : d.XCoord - width;
    FSafeVisible = d.Visible;
    // A skin that defines the label shows it again after one that left it out.
    FSkinVisible = true;
    // With a positive limit the size becomes exactly that limit, because max raises it to the
    // limit and SetBounds cuts it back. With a limit of 0 the computed size stands.
    SetBounds(left, d.YCoord, std::max(width, FMaxWidth), std::max(height, FMaxHeight));
    if (FSkinVisible)
        setVisible(FSafeVisible);
}
