// Draws the bitmap strips of the base skin and of the Daylight skin. Shapes are drawn
// smooth on a transparent picture and then flattened: pixels mostly outside a shape become
// magenta (cut out of the window), the rest opaque over the colour they will sit on.
#include "Components/QorvaDIB.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// Values are only compared, never used as indices. The explicit lists in ButtonStrip and
// ThumbStrip put frames in this same order: pressed, normal, hover, disabled.
enum TFrame { fPressed, fNormal, fHover, fDisabled };

// Colour set for one skin. Panel is the usual background a strip is flattened over. The Body
// colours fill button bodies per state, and the Symbol colours ink the symbols; Symbol also fills
// a normal thumb. Accent marks hover rims, tracks, thumbs and lit volume bars, and Edge outlines
// most shapes.
struct TTheme {
    QColor Panel, PanelDark, Display, Body, BodyHover, BodyPressed, BodyDisabled, Symbol, SymbolHover,
        SymbolDisabled, Accent, Edge;
};

// Base skin theme. Colours are given in TTheme's field order, so a new field needs a colour at the
// same position in both themes.
const TTheme Graphite{QColor(0x2b, 0x30, 0x38), QColor(0x1c, 0x20, 0x26), QColor(0x0e, 0x1a, 0x24),
                      QColor(0x3a, 0x41, 0x4c), QColor(0x46, 0x51, 0x60), QColor(0x1f, 0x5f, 0x9e),
                      QColor(0x33, 0x37, 0x3d), QColor(0xe6, 0xea, 0xef), QColor(0xff, 0xff, 0xff),
                      QColor(0x6b, 0x71, 0x79), QColor(0x3d, 0x9b, 0xff), QColor(0x12, 0x15, 0x1a)};
// In this theme BodyPressed and Accent are the same colour, so a pressed body matches the hover
// rim, lit bars and track.
const TTheme Daylight{QColor(0xf2, 0xee, 0xe6), QColor(0xd9, 0xd2, 0xc4), QColor(0xff, 0xfb, 0xf3),
                      QColor(0xff, 0xff, 0xff), QColor(0xff, 0xe8, 0xd0), QColor(0xf0, 0x7a, 0x1a),
                      QColor(0xe8, 0xe4, 0xdc), QColor(0x3a, 0x33, 0x2c), QColor(0xc2, 0x52, 0x00),
                      QColor(0xb8, 0xb0, 0xa4), QColor(0xf0, 0x7a, 0x1a), QColor(0xa8, 0x9c, 0x8a)};

// Premultiplied ARGB cleared to transparent. Antialiased edges keep partial alpha, which Flatten
// later thresholds and blends.
QImage Transparent(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Opaque over background where the drawing covers at least half a pixel, magenta elsewhere.
QImage Flatten(const QImage& drawn, const QColor& background)
{
    // The output has no alpha channel, so every pixel ends up either magenta or a solid colour.
    QImage out(drawn.size(), QImage::Format_RGB32);
    // Converting out of premultiplied form gives full-strength channels, so mix below applies the
    // alpha exactly once.
    QImage straight = drawn.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            QRgb p = straight.pixel(x, y);
            int a = qAlpha(p);
            // Alpha of 127 or less counts as outside the shape, so faint antialiased fringes are
            // cut away rather than blended.
            if (a < 128) {
                out.setPixel(x, y, qRgb(255, 0, 255));
                continue;
            }
            // Integer blend with truncation. For example, a = 200 with a drawn channel of 100 over
            // a background of 50 gives (100*200 + 50*55) / 255 = 22750 / 255 = 89.
            auto mix = [a](int c, int b) { return (c * a + b * (255 - a)) / 255; };
            QRgb q = qRgb(mix(qRed(p), background.red()), mix(qGreen(p), background.green()),
                          mix(qBlue(p), background.blue()));
            // A blended pixel that lands exactly on magenta would be cut out. Dropping red to 254
            // keeps it opaque and looks the same.
            if ((q & 0xFFFFFF) == 0xFF00FF)
                q = qRgb(254, 0, 255);
            out.setPixel(x, y, q);
        }
    return out;
}

bool Save(const QImage& image, const std::string& path)
{
    // Converts to RGB32 and hands the picture to TDIB::Assign with 24 before writing. A failed
    // write is reported on stderr and returns false.
    TDIB dib;
    dib.Assign(image.convertToFormat(QImage::Format_RGB32), 24);
    if (!dib.SaveToFile(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

using TSymbol = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// Sets pen and brush on the painter itself, so this state stays in force for any later drawing in
// the same symbol.
void Polygon(QPainter& p, const QColor& c, std::initializer_list<QPointF> points)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF(points));
}

// Maps fractions of a rectangle to a point: At(r, 0.5, 0.5) is r's centre and At(r, 0, 1) its
// bottom-left. Symbols are laid out this way so they scale with the button.
QPointF At(const QRectF& r, double fx, double fy) { return {r.left() + r.width() * fx, r.top() + r.height() * fy}; }

const TSymbol PlaySymbol = [](QPainter& p, const QRectF& r, const QColor& c) {
    Polygon(p, c, {At(r, 0.34, 0.2), At(r, 0.72, 0.5), At(r, 0.34, 0.8)});
};
const TSymbol PauseSymbol = [](QPainter& p, const QRectF& r, const QColor& c) {
    p.fillRect(QRectF(At(r, 0.33, 0.22), At(r, 0.45, 0.78)), c);
    p.fillRect(QRectF(At(r, 0.55, 0.22), At(r, 0.67, 0.78)), c);
};
const TSymbol StopSymbol = [](QPainter& p, const QRectF& r, const QColor& c) {
    // A square of half the smaller side, centred, so it stays square on oblong buttons. A 26×19
    // button has a 23×16 inner rectangle, giving an 8-pixel square.
    double side = std::min(r.width(), r.height()) * 0.5;
    p.fillRect(QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side), c);
};
const TSymbol OpenSymbol = [](QPainter& p, const QRectF& r, const QColor& c) {
    // A triangle pointing up, with a flat bar below it.
    Polygon(p, c, {At(r, 0.5, 0.18), At(r, 0.74, 0.52), At(r, 0.26, 0.52)});
    p.fillRect(QRectF(At(r, 0.26, 0.64), At(r, 0.74, 0.78)), c);
};
const TSymbol SubtitleSymbol = [](QPainter& p, const QRectF& r, const QColor& c) {
    // An outlined rounded box with two rows of short filled bars inside.
    p.setPen(QPen(c, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(At(r, 0.24, 0.22), At(r, 0.76, 0.78)), 2, 2);
    p.fillRect(QRectF(At(r, 0.32, 0.48), At(r, 0.52, 0.56)), c);
    p.fillRect(QRectF(At(r, 0.56, 0.48), At(r, 0.68, 0.56)), c);
    p.fillRect(QRectF(At(r, 0.32, 0.62), At(r, 0.62, 0.70)), c);
};
const TSymbol EditSymbol = [](QPainter& p, const QRectF& r, const QColor& c) {
    // A five-point slanted polygon running from bottom-left to top-right.
    Polygon(p, c, {At(r, 0.30, 0.80), At(r, 0.34, 0.62), At(r, 0.62, 0.22), At(r, 0.74, 0.34), At(r, 0.46, 0.74)});
};
const TSymbol FullScreenSymbol = [](QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::SquareCap));
    // a and b are the corner fractions and l the arm length. Each polyline is one L-shaped
    // bracket; the first runs from (a, a+l) up to (a, a), then right to (a+l, a).
    const double a = 0.24, b = 0.76, l = 0.2;
    p.drawPolyline(QPolygonF({At(r, a, a + l), At(r, a, a), At(r, a + l, a)}));
    p.drawPolyline(QPolygonF({At(r, b - l, a), At(r, b, a), At(r, b, a + l)}));
    p.drawPolyline(QPolygonF({At(r, a, b - l), At(r, a, b), At(r, a + l, b)}));
    p.drawPolyline(QPolygonF({At(r, b - l, b), At(r, b, b), At(r, b, b - l)}));
};
// Builds a symbol that captures plus by value. The same lens serves both zoom in, with the
// vertical stroke, and zoom out.
TSymbol Magnifier(bool plus)
{
    return [plus](QPainter& p, const QRectF& r, const QColor& c) {
        double side = std::min(r.width(), r.height());
        // The lens is 0.46 of the smaller side across, with its top-left 0.3 side up-left of
        // centre. Its own centre therefore sits 0.07 side up-left, leaving room for the handle
        // toward the bottom-right.
        QRectF lens(r.center().x() - side * 0.3, r.center().y() - side * 0.3, side * 0.46, side * 0.46);
        p.setPen(QPen(c, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(lens);
        // The handle starts 0.05 side inside the lens box's bottom-right corner and runs 0.16 side
        // diagonally outward.
        p.drawLine(lens.bottomRight() - QPointF(side * 0.05, side * 0.05), lens.bottomRight() + QPointF(side * 0.16, side * 0.16));
        QPointF m = lens.center();
        double arm = side * 0.12;
        p.setPen(QPen(c, 1.4));
        p.drawLine(m - QPointF(arm, 0), m + QPointF(arm, 0));
        if (plus)
            p.drawLine(m - QPointF(0, arm), m + QPointF(0, arm));
    };
}
const TSymbol ZoomFullSymbol = [](QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(QPen(c, 1.4));
    p.setBrush(Qt::NoBrush);
    // An outlined rectangle with two small triangles whose tips point outward, left and right,
    // from the middle.
    p.drawRect(QRectF(At(r, 0.26, 0.3), At(r, 0.74, 0.7)));
    Polygon(p, c, {At(r, 0.38, 0.5), At(r, 0.46, 0.42), At(r, 0.46, 0.58)});
    Polygon(p, c, {At(r, 0.62, 0.5), At(r, 0.54, 0.42), At(r, 0.54, 0.58)});
};
const TSymbol OneToOneSymbol = [](QPainter& p, const QRectF& r, const QColor& c) {
    // Two tall bars with two small squares stacked between them.
    p.fillRect(QRectF(At(r, 0.32, 0.28), At(r, 0.38, 0.72)), c);
    p.fillRect(QRectF(At(r, 0.62, 0.28), At(r, 0.68, 0.72)), c);
    p.fillRect(QRectF(At(r, 0.47, 0.38), At(r, 0.53, 0.46)), c);
    p.fillRect(QRectF(At(r, 0.47, 0.56), At(r, 0.53, 0.64)), c);
};
const TSymbol SkinSymbol = [](QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(QPen(c, 1.3));
    p.setBrush(Qt::NoBrush);
    // The disc is 0.56 of the smaller side across. The three dots are placed by fractions of the
    // disc, not of r, so they move with it.
    double side = std::min(r.width(), r.height()) * 0.56;
    QRectF disc(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    p.drawEllipse(disc);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (QPointF f : {QPointF(0.38, 0.4), QPointF(0.55, 0.34), QPointF(0.64, 0.5)})
        p.drawEllipse(QPointF(disc.left() + disc.width() * f.x(), disc.top() + disc.height() * f.y()), side * 0.09,
                      side * 0.09);
};
const TSymbol HideSymbol = [](QPainter& p, const QRectF& r, const QColor& c) {
    // A single low bar in the lower part of the rectangle.
    p.fillRect(QRectF(At(r, 0.28, 0.6), At(r, 0.72, 0.72)), c);
};
const TSymbol ExitSymbol = [](QPainter& p, const QRectF& r, const QColor& c) {
    // Two round-capped diagonals forming a cross.
    p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(At(r, 0.3, 0.3), At(r, 0.7, 0.7));
    p.drawLine(At(r, 0.7, 0.3), At(r, 0.3, 0.7));
};
const TSymbol RepairSymbol = [](QPainter& p, const QRectF& r, const QColor& c) {
    // Two crossing bars forming a plus sign.
    p.fillRect(QRectF(At(r, 0.42, 0.2), At(r, 0.58, 0.8)), c);
    p.fillRect(QRectF(At(r, 0.2, 0.42), At(r, 0.8, 0.58)), c);
};

// One button frame: a rounded body (round when round) in the state's colours, the symbol.
QImage ButtonFrame(const TTheme& t, int w, int h, TFrame frame, const TSymbol& symbol, bool round, const QColor& under)
{
    QImage image = Transparent(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Body and ink are picked per state. A pressed button gets white ink whatever the theme's
    // Symbol colour.
    QColor body = frame == fPressed ? t.BodyPressed : frame == fHover ? t.BodyHover : frame == fDisabled ? t.BodyDisabled : t.Body;
    QColor ink = frame == fDisabled ? t.SymbolDisabled : frame == fHover ? t.SymbolHover : frame == fPressed ? QColor(Qt::white) : t.Symbol;
    // Inset by half a pixel so the 1-pixel outline falls on pixel centres and stays crisp while
    // the shape spans the whole w×h image.
    QRectF r(0.5, 0.5, w - 1, h - 1);
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    // Pressed swaps the gradient ends, darker at the top, so it reads as sunken. Other states are
    // lighter at the top.
    shade.setColorAt(0, frame == fPressed ? body.darker(115) : body.lighter(118));
    shade.setColorAt(1, frame == fPressed ? body.lighter(110) : body.darker(112));
    p.setPen(QPen(frame == fHover ? t.Accent : t.Edge, 1));
    p.setBrush(shade);
    // round draws an ellipse filling the rectangle, which is a circle only for square sizes.
    // Otherwise the corner radius is 0.3 of the smaller side; 26×19 gives 5.7 pixels.
    if (round)
        p.drawEllipse(r);
    else
        p.drawRoundedRect(r, std::min(w, h) * 0.3, std::min(w, h) * 0.3);
    // The symbol area excludes the outline. Pressed moves it 0.6 pixel down so the symbol looks
    // pushed in.
    QRectF inner = r.adjusted(1, 1, -1, -1);
    if (frame == fPressed)
        inner.translate(0, 0.6);
    symbol(p, inner, ink);
    // The painter must be ended before Flatten reads the pixels.
    p.end();
    return Flatten(image, under);
}

// A strip for a control that keeps its rectangle: the cut-out corners take the colour under it.
QImage Opaque(QImage strip, const QColor& under)
{
    // Works on its by-value copy. Only exact magenta is replaced, so the red-254 pixels Flatten
    // produced stay as they are.
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            if ((strip.pixel(x, y) & 0xFFFFFF) == 0xFF00FF)
                strip.setPixel(x, y, under.rgb());
    return strip;
}

// count frames side by side (vertical split) or stacked (horizontal split).
QImage Strip(const std::vector<QImage>& frames, bool sideBySide)
{
    // Frame size is read from the first frame, and each frame is placed on that grid.
    int w = frames[0].width(), h = frames[0].height();
    // RGB32 with no fill: every pixel gets covered only when all frames share the first frame's
    // size.
    QImage strip(sideBySide ? w * int(frames.size()) : w, sideBySide ? h : h * int(frames.size()), QImage::Format_RGB32);
    QPainter p(&strip);
    for (size_t i = 0; i < frames.size(); ++i)
        p.drawImage(sideBySide ? QPoint(int(i) * w, 0) : QPoint(0, int(i) * h), frames[i]);
    return strip;
}

QImage ButtonStrip(const TTheme& t, int w, int h, const TSymbol& symbol, bool sideBySide, bool round = false,
                   QColor under = {})
{
    // An invalid, default-constructed colour means the button sits on the panel, so callers that
    // omit under get t.Panel.
    if (!under.isValid())
        under = t.Panel;
    std::vector<QImage> frames;
    // Frames follow TFrame order. sideBySide lays them left to right, otherwise top to bottom.
    for (TFrame f : {fPressed, fNormal, fHover, fDisabled})
        frames.push_back(ButtonFrame(t, w, h, f, symbol, round, under));
    return Strip(frames, sideBySide);
}

// Track frames stacked: normal, hover, pressed.
QImage TrackStrip(const TTheme& t, int w, int h, const QColor& under)
{
    std::vector<QImage> frames;
    // States 0, 1 and 2 are normal, hover and pressed: a much-lightened Edge, a darkened Accent,
    // and full Accent.
    for (int state = 0; state < 3; ++state) {
        QImage image = Transparent(w, h);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(state == 0 ? t.Edge.lighter(250) : state == 1 ? t.Accent.darker(140) : t.Accent);
        // The radius is half the height, so the ends are semicircles; a 4-pixel-high track gets
        // 2-pixel radii.
        p.drawRoundedRect(QRectF(0, 0, w, h), h / 2.0, h / 2.0);
        p.end();
        QImage flat = Flatten(image, under);
        // The track is a rectangle (not shaped): corners take the colour under it.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((flat.pixel(x, y) & 0xFFFFFF) == 0xFF00FF)
                    flat.setPixel(x, y, under.rgb());
        frames.push_back(flat);
    }
    return Strip(frames, false);
}

// Thumb frames side by side: pressed, normal, hover, disabled.
QImage ThumbStrip(const TTheme& t, int w, int h, bool round, const QColor& under)
{
    std::vector<QImage> frames;
    for (TFrame f : {fPressed, fNormal, fHover, fDisabled}) {
        QImage image = Transparent(w, h);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // A normal thumb is filled with the Symbol colour; hover uses the accent lightened by 30%.
        QColor body = f == fPressed ? t.Accent : f == fHover ? t.Accent.lighter(130) : f == fDisabled ? t.BodyDisabled : t.Symbol;
        p.setPen(QPen(t.Edge, 1));
        p.setBrush(body);
        QRectF r(0.5, 0.5, w - 1, h - 1);
        // round draws an ellipse; otherwise a pill whose end radius is half the height.
        if (round)
            p.drawEllipse(r);
        else
            p.drawRoundedRect(r, h / 2.0, h / 2.0);
        p.end();
        frames.push_back(Flatten(image, under));
    }
    return Strip(frames, true);
}

// Volume frames stacked: frame k lights k of count - 1 rising bars.
QImage VolumeStrip(const TTheme& t, int w, int h, int count, const QColor& under)
{
    std::vector<QImage> frames;
    // Every frame has the same ten bars; only how many are lit changes.
    const int bars = 10;
    for (int k = 0; k < count; ++k) {
        QImage image(w, h, QImage::Format_RGB32);
        // Drawn opaque over under without antialiasing, so no Flatten step is needed.
        image.fill(under);
        QPainter p(&image);
        double step = double(w) / bars;
        // Lit bars are rounded to nearest over count - 1 steps, so frame 0 lights none and the
        // last frame lights all ten. With count 10, k = 5 gives (50 + 4) / 9 = 6; with count 13, k
        // = 1 gives (10 + 6) / 12 = 1.
        int lit = (k * bars + (count - 1) / 2) / (count - 1);
        for (int b = 0; b < bars; ++b) {
            // Heights rise linearly from left to right, with a 2-pixel minimum. With h = 9, bar 0
            // is lround(0.9) = 1, raised to 2, and bar 9 is 9.
            int barHeight = std::max(2, int(std::lround(h * (b + 1) / double(bars))));
            // Each bar is one step wide less a 1-pixel gap; w = 60 gives step 6 and 5-pixel bars.
            QRect bar(int(b * step), h - barHeight, std::max(int(step) - 1, 1), barHeight);
            p.fillRect(bar, b < lit ? t.Accent : t.PanelDark.lighter(140));
        }
        p.end();
        frames.push_back(image);
    }
    return Strip(frames, false);
}

// Lamp frames stacked, one colour each.
QImage LampStrip(int w, int h, const std::vector<QColor>& colours, const QColor& rim, const QColor& under)
{
    std::vector<QImage> frames;
    for (const QColor& colour : colours) {
        QImage image = Transparent(w, h);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Diameter is the smaller side less one pixel, centred; 14×15 gives 13, offset by (0.5,
        // 1).
        double side = std::min(w, h) - 1;
        QRectF lamp((w - side) / 2, (h - side) / 2, side, side);
        // The bright centre is shifted up-left by 0.15 of the diameter. It fades from the
        // lightened colour to the plain colour over 0.6 of the diameter.
        QRadialGradient glow(lamp.center() - QPointF(side * 0.15, side * 0.15), side * 0.6);
        glow.setColorAt(0, colour.lighter(150));
        glow.setColorAt(1, colour);
        p.setPen(QPen(rim, 1));
        p.setBrush(glow);
        p.drawEllipse(lamp);
        p.end();
        frames.push_back(Flatten(image, under));
    }
    return Strip(frames, false);
}

// Audio lamp frames stacked: a pill with a coloured dot and level marks.
QImage AudioLampStrip(const TTheme& t, int w, int h, const std::vector<QColor>& colours, const QColor& under)
{
    std::vector<QImage> frames;
    for (const QColor& colour : colours) {
        QImage image = Transparent(w, h);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(t.Edge, 1));
        p.setBrush(t.PanelDark);
        // A pill whose radius is half the height less one pixel.
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), h / 2.0 - 1, h / 2.0 - 1);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // The dot is centred in the pill's left square with radius 0.22 h. The three marks start
        // at x = h, 3 pixels apart, each 0.12 h taller than the last. Their bottoms all land at
        // 0.72 h + 1, so they step upward.
        p.drawEllipse(QPointF(h / 2.0, h / 2.0), h * 0.22, h * 0.22);
        for (int i = 0; i < 3; ++i)
            p.fillRect(QRectF(h + i * 3.0, h * (0.6 - 0.12 * i), 2, h * (0.12 + 0.12 * i) + 1), colour);
        p.end();
        frames.push_back(Flatten(image, under));
    }
    return Strip(frames, false);
}

// The Graphite panel: a rounded slab with a display window for the texts and lamps.
QImage GraphitePanel()
{
    const TTheme& t = Graphite;
    // Fixed 240×179 canvas. Every coordinate below is an absolute pixel and must change together
    // with this size.
    QImage image = Transparent(240, 179);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient slab(0, 0, 0, 179);
    slab.setColorAt(0, t.Panel.lighter(125));
    slab.setColorAt(1, t.Panel.darker(120));
    p.setPen(QPen(t.Edge, 1));
    p.setBrush(slab);
    // Corner radius is 16. After Flatten over Panel, the area outside the corners turns magenta.
    p.drawRoundedRect(QRectF(0.5, 0.5, 239, 178), 16, 16);
    // The display: texts at the top, lamps and the volume inside.
    p.setPen(QPen(t.Edge, 1));
    p.setBrush(t.Display);
    p.drawRoundedRect(QRectF(4.5, 18.5, 231, 70), 6, 6);
    // A faint white highlight that fades out over the top 22 pixels of the display.
    QLinearGradient sheen(0, 18, 0, 40);
    sheen.setColorAt(0, QColor(255, 255, 255, 28));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawRoundedRect(QRectF(6, 20, 228, 20), 5, 5);
    // A groove for the transport row and one for the position bar.
    p.setBrush(t.PanelDark);
    p.drawRoundedRect(QRectF(9, 90, 220, 25), 8, 8);
    p.drawRoundedRect(QRectF(36, 119, 188, 22), 8, 8);
    // Title bar grip lines.
    p.setPen(QPen(t.Panel.lighter(150), 1));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(88, 6.5 + i * 3), QPointF(152, 6.5 + i * 3));
    // A notch at the bottom for the zoom pair.
    p.setPen(QPen(t.Edge, 1));
    p.setBrush(t.PanelDark);
    p.drawRoundedRect(QRectF(66, 142, 128, 24), 10, 10);
    p.end();
    return Flatten(image, t.Panel);
}

// The Daylight panel: a wide pill, light, with a display strip on the left.
QImage DaylightPanel(int w, int h)
{
    const TTheme& t = Daylight;
    QImage image = Transparent(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient slab(0, 0, 0, h);
    slab.setColorAt(0, QColor(0xff, 0xfd, 0xf8));
    slab.setColorAt(1, t.Panel.darker(106));
    p.setPen(QPen(t.Edge, 1.2));
    p.setBrush(slab);
    // Corner radius is h / 2.2, just under half the height; 86 gives about 39.1, so the ends are
    // nearly semicircles.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), h / 2.2, h / 2.2);
    p.setPen(QPen(t.PanelDark, 1));
    p.setBrush(t.Display);
    // The display box is fixed at 300 pixels wide whatever w is.
    p.drawRoundedRect(QRectF(16.5, 5.5, 300, 34), 8, 8);
    p.end();
    return Flatten(image, t.Panel);
}

// A file base name paired with its finished picture.
struct TControlArt {
    const char* Name;
    QImage Strip;
};

bool WriteAll(const std::string& folder, const std::vector<TControlArt>& art, bool upperCase)
{
    bool ok = true;
    for (const TControlArt& a : art) {
        std::string name = a.Name;
        // The cast to unsigned char keeps std::toupper's argument in range for bytes above 127.
        if (upperCase)
            for (char& c : name)
                c = char(std::toupper(static_cast<unsigned char>(c)));
        // Save comes before && ok, so an earlier failure does not skip this write through
        // short-circuiting; every strip is attempted.
        ok = Save(a.Strip, folder + "/" + name + ".bmp") && ok;
    }
    return ok;
}

bool BaseSkin(const std::string& folder)
{
    const TTheme& t = Graphite;
    // Each base control is flattened over the colour it will sit on: the groove, the display, or
    // the default Panel. Moving a control means changing that argument.
    const QColor groove = t.PanelDark, display = t.Display;
    std::vector<TControlArt> art{
        {"PlayerControl", GraphitePanel()},
        {"PlayerControl.Play", ButtonStrip(t, 26, 19, PlaySymbol, true, false, groove)},
        {"PlayerControl.Pause", ButtonStrip(t, 26, 19, PauseSymbol, true, false, groove)},
        {"PlayerControl.Stop", ButtonStrip(t, 26, 19, StopSymbol, true, false, groove)},
        {"PlayerControl.LoadFilm", ButtonStrip(t, 26, 19, OpenSymbol, true, false, groove)},
        {"PlayerControl.LoadText", ButtonStrip(t, 26, 19, SubtitleSymbol, true, false, groove)},
        {"PlayerControl.SubtitleEditor", ButtonStrip(t, 26, 19, EditSymbol, true, false, groove)},
        {"PlayerControl.LoadSkin", ButtonStrip(t, 26, 19, SkinSymbol, true, false, groove)},
        {"PlayerControl.FixAviFile", Opaque(ButtonStrip(t, 11, 11, RepairSymbol, true, false, display), display)},
        {"PlayerControl.FullScreen", ButtonStrip(t, 17, 17, FullScreenSymbol, true, true, display)},
        {"PlayerControl.Hide", ButtonStrip(t, 17, 17, HideSymbol, true, true, display)},
        {"PlayerControl.Exit", ButtonStrip(t, 17, 17, ExitSymbol, true, true, display)},
        {"PlayerControl.ZoomFull", ButtonStrip(t, 38, 24, ZoomFullSymbol, true)},
        {"PlayerControl.ZoomOneToOne", ButtonStrip(t, 38, 26, OneToOneSymbol, true)},
        {"PlayerControl.ZoomIn", ButtonStrip(t, 54, 19, Magnifier(true), false, false, groove)},
        {"PlayerControl.ZoomOut", ButtonStrip(t, 66, 18, Magnifier(false), false, false, groove)},
        {"PlayerControl.SliderBackground", TrackStrip(t, 125, 4, groove)},
        {"PlayerControl.SliderButton", ThumbStrip(t, 27, 10, false, groove)},
        {"PlayerControl.SoundVolume", VolumeStrip(t, 60, 9, 10, display)},
        {"PlayerControl.SubtitleLED",
         LampStrip(14, 15, {QColor(0x30, 0x36, 0x3e), QColor(0x2e, 0xcc, 0x71), QColor(0xf5, 0xa6, 0x23)}, t.Edge,
                   groove)},
        {"PlayerControl.AC3Status",
         AudioLampStrip(t, 24, 14,
                        {QColor(0x30, 0x36, 0x3e), QColor(0x7f, 0x8c, 0x8d), QColor(0x2e, 0xcc, 0x71),
                         QColor(0x3d, 0x9b, 0xff)},
                        display)},
    };
    // Base skin file names are uppercased; the Daylight names are written as given.
    return WriteAll(folder, art, true);
}

bool DaylightSkin(const std::string& folder)
{
    const TTheme& t = Daylight;
    // Every Daylight button is round and laid side by side over the panel; the two lamps sit on
    // the display.
    const QColor panel = t.Panel, display = t.Display;
    std::vector<TControlArt> art{
        {"panel", DaylightPanel(412, 86)},
        {"play", ButtonStrip(t, 28, 28, PlaySymbol, true, true, panel)},
        {"pause", ButtonStrip(t, 24, 24, PauseSymbol, true, true, panel)},
        {"stop", ButtonStrip(t, 24, 24, StopSymbol, true, true, panel)},
        {"open", ButtonStrip(t, 24, 24, OpenSymbol, true, true, panel)},
        {"subtitles", ButtonStrip(t, 24, 24, SubtitleSymbol, true, true, panel)},
        {"editor", ButtonStrip(t, 24, 24, EditSymbol, true, true, panel)},
        {"fullscreen", ButtonStrip(t, 24, 24, FullScreenSymbol, true, true, panel)},
        {"zoomout", ButtonStrip(t, 24, 24, Magnifier(false), true, true, panel)},
        {"zoomin", ButtonStrip(t, 24, 24, Magnifier(true), true, true, panel)},
        {"zoomfull", ButtonStrip(t, 24, 24, ZoomFullSymbol, true, true, panel)},
        {"onetoone", ButtonStrip(t, 24, 24, OneToOneSymbol, true, true, panel)},
        {"repair", ButtonStrip(t, 24, 24, RepairSymbol, true, true, panel)},
        {"skins", ButtonStrip(t, 24, 24, SkinSymbol, true, true, panel)},
        {"hide", ButtonStrip(t, 16, 16, HideSymbol, true, true, panel)},
        {"exit", ButtonStrip(t, 16, 16, ExitSymbol, true, true, panel)},
        {"track", TrackStrip(t, 296, 6, panel)},
        {"thumb", ThumbStrip(t, 14, 14, true, panel)},
        {"volume", VolumeStrip(t, 40, 12, 13, panel)},
        {"subtitlelamp", LampStrip(12, 12, {QColor(0xd9, 0xd2, 0xc4), QColor(0x27, 0xae, 0x60), QColor(0xf0, 0x7a, 0x1a)},
                                   t.Edge, display)},
        {"audiolamp", LampStrip(12, 12,
                                {QColor(0xd9, 0xd2, 0xc4), QColor(0xa8, 0x9c, 0x8a), QColor(0x27, 0xae, 0x60),
                                 QColor(0x29, 0x80, 0xb9)},
                                t.Edge, display)},
    };
    return WriteAll(folder, art, false);
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit code 2 for wrong usage, 1 when any write failed, 0 otherwise.
    if (argc != 3) {
        std::fprintf(stderr, "usage: qorva_skinart BASE_SKIN_FOLDER DAYLIGHT_FOLDER\n");
        return 2;
    }
    // The offscreen platform is set before the application exists, so drawing works without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Because of &&, the Daylight skin is not drawn at all if any base skin write failed.
    return BaseSkin(argv[1]) && DaylightSkin(argv[2]) ? 0 : 1;
}
