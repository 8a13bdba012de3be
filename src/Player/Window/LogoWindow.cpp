// The banner window.
#include "Player/Window/LogoWindow.h"

#include "Components/SkinDefinition.h"

#include <QMouseEvent>

// Starts black, disabled and hidden until ShowBanner has a picture.
TLogoForm::TLogoForm(QWidget* parent) : TCustomRegionedForm(parent, "LogoForm", {})
{
    SetColor(qRgb(0, 0, 0));
    setEnabled(false);
    hide();
}

bool TLogoForm::ShowBanner(const QImage& picture, const std::string& url)
{
    setEnabled(false);
    // An empty picture or a missing parent hides the banner and returns false.
    if (picture.width() <= 0 || picture.height() <= 0 || !parentWidget()) {
        hide();
        return false;
    }
    TButtonProperty face;
    // The picture becomes a one-frame button face in RGB32, which drops any alpha channel.
    face.Bitmap = picture.convertToFormat(QImage::Format_RGB32);
    face.ButtonCount = 1;
    face.Width = picture.width();
    face.Height = picture.height();
    ApplyDefinition(face);
    // Selects the single frame defined just above.
    SetButtonIndex(0);
    // Inside the main window: no window border to step over, 10 pixels below its top.
    move((parentWidget()->width() - picture.width()) / 2, 10);
    FURL = url;
    // A disabled widget receives no mouse events, so a banner without a link ignores clicks.
    setEnabled(!url.empty());
    setCursor(url.empty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    show();
    raise();
    return true;
}

void TLogoForm::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release inside the banner counts, so pressing and then dragging off
    // cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick(FURL);
}
