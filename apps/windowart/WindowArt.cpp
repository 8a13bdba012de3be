// Draws the pictures of the playlist window (background and button strips), the splash
// picture and the about box picture, in the colours of the Graphite base skin.
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// Same values as the Graphite theme in SkinArt.cpp. Ink and InkDisabled match its Symbol and
// SymbolDisabled.
const QColor Panel(0x2b, 0x30, 0x38), PanelDark(0x1c, 0x20, 0x26), Body(0x3a, 0x41, 0x4c), BodyHover(0x46, 0x51, 0x60),
    BodyPressed(0x1f, 0x5f, 0x9e), BodyDisabled(0x33, 0x37, 0x3d), Ink(0xe6, 0xea, 0xef), InkDisabled(0x6b, 0x71, 0x79),
    Accent(0x3d, 0x9b, 0xff), Edge(0x12, 0x15, 0x1a);

// Values are only compared; ButtonStrip stacks frames in this order.
enum TFrame { fPressed, fNormal, fHover, fDisabled };

using TSymbol = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// Maps fractions of r to a point, so symbols scale with the button.
QPointF At(const QRectF& r, double fx, double fy) { return {r.left() + r.width() * fx, r.top() + r.height() * fy}; }

void Fill(QPainter& p, const QColor& c, std::initializer_list<QPointF> points)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF(points));
}

// A short word in small capitals, centred.
TSymbol Word(const char* text)
{
    // The lambda keeps only the pointer. Callers pass string literals, which last for the whole
    // program.
    return [text](QPainter& p, const QRectF& r, const QColor& c) {
        // 8-pixel bold condensed text. If this family is missing, Qt substitutes another, so word
        // widths can differ between machines.
        QFont font("DejaVu Sans Condensed");
        font.setPixelSize(8);
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
        p.setFont(font);
        p.setPen(c);
        p.drawText(r, Qt::AlignCenter, text);
    };
}

const TSymbol Previous = [](QPainter& p, const QRectF& r, const QColor& c) {
    // A bar on the left and a triangle pointing left; Next mirrors it.
    p.fillRect(QRectF(At(r, 0.32, 0.25), At(r, 0.38, 0.75)), c);
    Fill(p, c, {At(r, 0.66, 0.25), At(r, 0.40, 0.5), At(r, 0.66, 0.75)});
};
const TSymbol Next = [](QPainter& p, const QRectF& r, const QColor& c) {
    Fill(p, c, {At(r, 0.34, 0.25), At(r, 0.60, 0.5), At(r, 0.34, 0.75)});
    p.fillRect(QRectF(At(r, 0.62, 0.25), At(r, 0.68, 0.75)), c);
};
const TSymbol Hide = [](QPainter& p, const QRectF& r, const QColor& c) {
    p.fillRect(QRectF(At(r, 0.28, 0.58), At(r, 0.72, 0.70)), c);
};

// One frame: a rounded body in the state's colours with its symbol.
QImage ButtonFrame(int w, int h, TFrame frame, const TSymbol& symbol, const QColor& under)
{
    // Drawn straight onto an opaque image filled with under, so edges blend into that colour and
    // nothing is cut out.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(under);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QColor body = frame == fPressed ? BodyPressed : frame == fHover ? BodyHover : frame == fDisabled ? BodyDisabled : Body;
    // Pressed and hover both get white ink; only normal uses Ink.
    QColor ink = frame == fDisabled ? InkDisabled : frame == fPressed || frame == fHover ? QColor(Qt::white) : Ink;
    QRectF r(0.5, 0.5, w - 1, h - 1);
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    shade.setColorAt(0, frame == fPressed ? body.darker(115) : body.lighter(118));
    shade.setColorAt(1, frame == fPressed ? body.lighter(110) : body.darker(112));
    p.setPen(QPen(frame == fHover ? Accent : Edge, 1));
    p.setBrush(shade);
    // Fixed 4-pixel corner radius whatever the button size.
    p.drawRoundedRect(r, 4, 4);
    QRectF inner = r.adjusted(1, 1, -1, -1);
    // Pressed moves the symbol 0.6 pixel down.
    if (frame == fPressed)
        inner.translate(0, 0.6);
    symbol(p, inner, ink);
    return image;
}

// Four frames stacked: pressed, normal, hover, disabled.
QImage ButtonStrip(int w, int h, const TSymbol& symbol, const QColor& under = PanelDark)
{
    // Always stacked, four rows of height h in the order pressed, normal, hover, disabled.
    QImage strip(w, h * 4, QImage::Format_RGB32);
    QPainter p(&strip);
    int row = 0;
    for (TFrame f : {fPressed, fNormal, fHover, fDisabled})
        p.drawImage(0, h * row++, ButtonFrame(w, h, f, symbol, under));
    return strip;
}

void Groove(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(Edge, 1));
    p.setBrush(PanelDark);
    p.drawRoundedRect(r, 7, 7);
}

// The window: a slab with grip lines at the top, the list's well and two button grooves.
QImage PlaylistBackground()
{
    // Fixed 300×360 canvas; the coordinates below are absolute pixels in it.
    QImage image(300, 360, QImage::Format_RGB32);
    image.fill(Edge);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient slab(0, 0, 0, 360);
    slab.setColorAt(0, Panel.lighter(125));
    slab.setColorAt(1, Panel.darker(120));
    p.setPen(QPen(Edge, 1));
    p.setBrush(slab);
    p.drawRect(QRectF(0.5, 0.5, 299, 359));
    p.setPen(QPen(Panel.lighter(150), 1));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(100, 9.5 + i * 3), QPointF(200, 9.5 + i * 3));
    // Button grooves at the top and bottom of the window.
    Groove(p, QRectF(11.5, 27.5, 222, 24));
    Groove(p, QRectF(2.5, 332.5, 295, 24));
    // The well the list sits in, one pixel wider than the list on each side.
    p.setPen(QPen(Edge, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 59.5, 283, 266));
    return image;
}

// The picture of the product: a rounded play mark in the accent colour.
void Emblem(QPainter& p, const QRectF& r)
{
    // The highlight sits up-left of centre and fades from the lightened accent to BodyPressed over
    // 0.75 of the width.
    QRadialGradient glow(r.center() - QPointF(r.width() * 0.15, r.height() * 0.2), r.width() * 0.75);
    glow.setColorAt(0, Accent.lighter(140));
    glow.setColorAt(1, BodyPressed);
    p.setPen(QPen(Edge, 1.5));
    p.setBrush(glow);
    p.drawEllipse(r);
    QPainterPath play;
    play.moveTo(At(r, 0.40, 0.28));
    play.lineTo(At(r, 0.74, 0.5));
    play.lineTo(At(r, 0.40, 0.72));
    play.closeSubpath();
    // The triangle is also stroked with a round-joined pen 5% of the width, which rounds its
    // corners and slightly enlarges it.
    p.setPen(QPen(Qt::white, r.width() * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(play);
}

// The start-up picture; the DVD player's names its disc instead of its kinds of media.
QImage Splash(bool dvd)
{
    // No fill is needed because the gradient below covers every pixel.
    QImage image(374, 297, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient sky(0, 0, 0, 297);
    sky.setColorAt(0, Panel.lighter(115));
    sky.setColorAt(1, PanelDark.darker(130));
    p.fillRect(image.rect(), sky);
    p.setPen(QPen(Edge, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, 372, 295));
    Emblem(p, QRectF(137, 40, 100, 100));
    QFont title("DejaVu Sans");
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Ink);
    p.drawText(QRectF(0, 160, 374, 44), Qt::AlignCenter, "Qorva Player");
    QFont line("DejaVu Sans");
    line.setPixelSize(13);
    p.setFont(line);
    p.setPen(Accent.lighter(120));
    // dvd only selects the text of this second line.
    p.drawText(QRectF(0, 206, 374, 20), Qt::AlignCenter, dvd ? "DVD" : "films \xc2\xb7 music \xc2\xb7 subtitles");
    p.fillRect(QRectF(120, 250, 134, 3), Accent);
    return image;
}

// The about box's picture: the emblem and the name on the left of the dialog's light blue.
QImage About()
{
    QImage image(357, 211, QImage::Format_RGB32);
    image.fill(QColor(0x92, 0xa2, 0xeb));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A horizontal gradient across the whole picture.
    QLinearGradient band(0, 0, 357, 0);
    band.setColorAt(0, QColor(0x7d, 0x90, 0xe4));
    band.setColorAt(1, QColor(0xb4, 0xc0, 0xf2));
    p.fillRect(QRectF(0, 0, 357, 211), band);
    Emblem(p, QRectF(22, 40, 92, 92));
    QFont title("DejaVu Sans");
    title.setPixelSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0x10, 0x1c, 0x50));
    p.drawText(QRectF(137, 30, 210, 36), Qt::AlignLeft | Qt::AlignVCenter, "Qorva Player");
    return image;
}

// The program's icon (windows, the tray).
QImage Icon()
{
    // ARGB keeps the area outside the disc transparent in the saved PNG.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Emblem(p, QRectF(2, 2, 60, 60));
    return image;
}

bool Save(const QImage& image, const std::string& path)
{
    // The PNG format is named explicitly rather than taken from the extension.
    if (image.save(QString::fromStdString(path), "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

bool PlaylistPictures(const std::string& folder)
{
    struct TArt {
        const char* Name;
        QImage Picture;
    };
    const TArt art[] = {
        {"Background", PlaylistBackground()},
        {"rbHide", ButtonStrip(17, 16, Hide, Panel.lighter(120))},
        {"rbAddFile", ButtonStrip(34, 19, Word("ADD"))},
        {"rbAddDir", ButtonStrip(34, 19, Word("DIR"))},
        {"rbSaveList", ButtonStrip(34, 19, Word("SAVE"))},
        {"rbClearAll", ButtonStrip(34, 19, Word("CLR"))},
        {"rbClearSelected", ButtonStrip(34, 19, Word("DEL"))},
        {"rbCrop", ButtonStrip(34, 19, Word("CROP"))},
        {"rbSelectAll", ButtonStrip(34, 19, Word("ALL"))},
        {"rbSelectZero", ButtonStrip(34, 19, Word("NONE"))},
        {"rbSelectionInverse", ButtonStrip(34, 19, Word("INV"))},
        {"rbSortByName", ButtonStrip(34, 19, Word("A-Z"))},
        {"rbShuffle", ButtonStrip(34, 19, Word("RND"))},
        {"rbRepeat", ButtonStrip(34, 19, Word("REP"))},
        {"rbPrevTrack", ButtonStrip(34, 19, Previous)},
        {"rbNextTrack", ButtonStrip(34, 19, Next)},
    };
    bool ok = true;
    for (const TArt& a : art)
        ok = Save(a.Picture, folder + "/" + a.Name + ".png") && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qorva_windowart PLAYLIST_FOLDER PLAYER_FOLDER\n");
        return 2;
    }
    // Offscreen platform set before the application so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::string player = argv[2];
    // Every picture is attempted; the exit code is 1 if any save failed.
    bool ok = PlaylistPictures(argv[1]);
    ok = Save(Splash(false), player + "/Splash.png") && ok;
    ok = Save(Splash(true), player + "/SplashDVD.png") && ok;
    ok = Save(Icon(), player + "/Icon.png") && ok;
    ok = Save(About(), player + "/About.png") && ok;
    return ok ? 0 : 1;
}
