// TLogoForm: the banner window inside the main window — a picture shaped by its fuchsia key
// colour that opens its link when clicked.
#pragma once

#include "Components/Widgets/RegionedForm.h"

#include <functional>
#include <string>

class TLogoForm : public TCustomRegionedForm {
public:
    // Hidden, black and disabled, inside parent.
    explicit TLogoForm(QWidget* parent);

    // Shows picture near the top of the parent, centred, cut to its non-fuchsia pixels; with
    // a link the window takes clicks (hand cursor), without one it ignores them. A picture
    // without width or height hides the window: false.
    bool ShowBanner(const QImage& picture, const std::string& url);
    const std::string& URL() const { return FURL; }

    std::function<void(const std::string& url)> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::string FURL;
};
