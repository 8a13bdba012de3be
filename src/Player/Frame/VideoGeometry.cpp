// Picture placement arithmetic. Integer division truncates toward zero, as the frame's
// geometry has always done; rounding goes to the nearest integer.
#include "Player/Frame/VideoGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

int Round(double value)
{
    // std::lround sends halves away from zero: 2.5 gives 3 and −2.5 gives −3.
    return int(std::lround(value));
}

// Enlarges a rectangle about its centre by the factor.
TVideoRect ScaleAboutCentre(TVideoRect rect, int newWidth, int newHeight)
{
    // The offset (newWidth − Width)/2 is integer division done before Round, so an odd growth
    // drops the half pixel: growing from 640 to 705 moves Left by 32.
    return {Round(rect.Left - (newWidth - rect.Width) / 2), Round(rect.Top - (newHeight - rect.Height) / 2), newWidth,
            newHeight};
}

} // namespace

TVideoRect VideoClientRect(TVideoRect client, const TTextArea& text)
{
    if (text.Visible) {
        int reserved = text.Lines() * text.LineHeight;
        client.Height -= reserved;
        // An area with nothing left moves up instead, keeping its height.
        if (client.Height <= 0) {
            client.Top -= reserved;
            client.Height += reserved;
        }
    }
    return client;
}

int TextAreaHeight(const TTextArea& text, int frameHeight)
{
    if (!text.Visible)
        return 0;
    int height = text.Lines() * text.LineHeight;
    return height <= frameHeight ? height : 0;
}

TVideoRect FitPicture(TScreenProportion mode, int width, int height, int sourceWidth, int sourceHeight)
{
    double aspect;
    switch (mode) {
    case sc16To9:
    case sc16To9Plus10Percent:
        aspect = 1.7777777777777777;
        break;
    case sc4To3:
    case sc4To3Plus10Percent:
        aspect = 1.3333333333333333;
        break;
    default:
        aspect = double(sourceWidth) / sourceHeight;
    }
    bool wider = aspect > double(width) / height;
    bool fill = mode == scFullZoom;
    TVideoRect rect;
    // The picture spans the full width when it is wider than the area in the fitting modes, or
    // narrower under scFullZoom. A 4:3 source in a 1280×720 area fits as 960×720 at Left 160, and
    // under scFullZoom fills it as 1280×960 at Top −120.
    if (wider != fill) {
        rect.Width = width;
        rect.Height = Round(width / aspect);
        rect.Top = (height - rect.Height) / 2;
    } else {
        rect.Width = Round(height * aspect);
        rect.Height = height;
        rect.Left = (width - rect.Width) / 2;
    }
    if (mode == sc1To1Plus10Percent || mode == sc16To9Plus10Percent || mode == sc4To3Plus10Percent)
        rect = ScaleAboutCentre(rect, Round(rect.Width * 1.1), Round(rect.Height * 1.1));
    return rect;
}

bool ZoomPercentAllowed(int p)
{
    return p > 9 && p <= 190;
}

TVideoRect ZoomPercentRect(int p, int width, int height, int sourceWidth, int sourceHeight)
{
    TVideoRect centred{(width - sourceWidth) / 2, (height - sourceHeight) / 2, sourceWidth, sourceHeight};
    return ScaleAboutCentre(centred, Round(p / 100.0 * sourceWidth), Round(p / 100.0 * sourceHeight));
}

TZoomWindowSize ZoomPercentWindowSize(int p, int sourceWidth, int sourceHeight, int textAreaHeight, int maxWidth,
                                      int maxHeight)
{
    double share = p / 100.0;
    // The largest share that fits is the smallest of three: the requested share, the width limit,
    // and the height left after the label.
    double fit = std::min({share, double(maxWidth) / sourceWidth, double(maxHeight - textAreaHeight) / sourceHeight});
    // The small epsilon stops a share such as 0.29 from flooring to 28 through binary rounding.
    // For p 150 on a 1920×1080 source with a 1920×1080 limit and no label, the result is 100
    // percent at 1920×1080.
    int percent = fit < share ? int(std::floor(fit * 100 + 1e-9)) : p;
    return {Round(percent / 100.0 * sourceWidth), Round(percent / 100.0 * sourceHeight) + textAreaHeight, percent};
}

std::optional<TVideoRect> ZoomByRect(int a, TVideoRect start, bool textVisible)
{
    if (start.Width <= 0 || start.Height <= 0)
        return std::nullopt;
    int newWidth = start.Width + a;
    if (newWidth < 50 || newWidth > 2000)
        return std::nullopt;
    double aspect = double(start.Width) / start.Height;
    // a/2 is integer division, and the top moves by that half divided by the aspect. A 640×360
    // start with a = 20 gives Left −10 and Top −6 relative to the start, at 660×371.
    TVideoRect rect{start.Left - a / 2, start.Top - Round((a / 2) / aspect), newWidth, Round(newWidth / aspect)};
    if (textVisible && a < 0 && rect.Top < a)
        rect.Top -= a;
    return rect;
}

TVideoRect KeepTextAreaBelow(TVideoRect rect, int textAreaHeight, int frameHeight)
{
    if (textAreaHeight > 0 && frameHeight < textAreaHeight + rect.Bottom())
        rect.Top = frameHeight - textAreaHeight - rect.Height;
    return rect;
}

std::optional<TVideoRect> WidenRect(TVideoRect rect, int a)
{
    // Widening stops once the left edge is past −225; narrowing stops once the width is 100 or
    // less.
    if (a <= 0 || rect.Left < -225)
        return std::nullopt;
    return TVideoRect{rect.Left - a, rect.Top, rect.Width + 2 * a, rect.Height};
}

std::optional<TVideoRect> NarrowRect(TVideoRect rect, int a)
{
    if (a <= 0 || rect.Width <= 100)
        return std::nullopt;
    return TVideoRect{rect.Left + a, rect.Top, rect.Width - 2 * a, rect.Height};
}

std::optional<TVideoRect> HeightenRect(TVideoRect rect, int a, bool transparentSubtitles)
{
    if (a <= 0 || rect.Top < -499)
        return std::nullopt;
    // Without transparent subtitles the label sits under the picture: keep the bottom edge.
    if (!transparentSubtitles && rect.Top < a)
        return TVideoRect{rect.Left, rect.Top - a, rect.Width, rect.Height + a};
    return TVideoRect{rect.Left, rect.Top - a, rect.Width, rect.Height + 2 * a};
}

std::optional<TVideoRect> LowerRect(TVideoRect rect, int a, bool transparentSubtitles)
{
    if (a <= 0 || rect.Height <= 100)
        return std::nullopt;
    // With the label under the picture and the top above the frame, only the top moves, so the
    // bottom edge stays; otherwise both edges move in by a.
    if (!transparentSubtitles && rect.Top < 0)
        return TVideoRect{rect.Left, rect.Top + a, rect.Width, rect.Height - a};
    return TVideoRect{rect.Left, rect.Top + a, rect.Width, rect.Height - 2 * a};
}
