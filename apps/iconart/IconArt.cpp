// Draws the file-type icons the player offers for its registered media files (a page with a
// folded corner in the colours of the base skin, each with its own media symbol) and the
// player's own icon in the hicolor theme's sizes and as a scalable SVG.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

// Page colours for the file-type icons: Body and BodyDark shade the page, and Edge outlines it.
const QColor Body(0x3a, 0x41, 0x4c), BodyDark(0x2b, 0x30, 0x38), Edge(0x12, 0x15, 0x1a);
const QColor Accent(0x3d, 0x9b, 0xff), AccentDark(0x1f, 0x5f, 0x9e), Symbol(0xe6, 0xea, 0xef);

using TSymbol = std::function<void(QPainter&, const QRectF&)>;

// half is half the triangle's height. The left edge sits 0.7*half left of c and the tip half to
// the right; e.g. half 5.5 spans c.x-3.85 to c.x+5.5.
void PlayTriangle(QPainter& p, QPointF c, double half, const QColor& colour)
{
    QPainterPath play;
    play.moveTo(c.x() - half * 0.7, c.y() - half);
    play.lineTo(c.x() + half, c.y());
    play.lineTo(c.x() - half * 0.7, c.y() + half);
    play.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(play);
}

// Four sprocket holes down each side, (height-4)/4 apart. In the 20-unit symbol rect they start at
// top+2, +6, +10 and +14, with the accent play triangle in the centre.
void FilmSymbol(QPainter& p, const QRectF& r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Symbol);
    p.drawRoundedRect(r, 2, 2);
    p.setBrush(BodyDark);
    for (int i = 0; i < 4; ++i) {
        double y = r.top() + 2 + i * (r.height() - 4) / 4.0;
        p.drawRect(QRectF(r.left() + 1.5, y, 2.5, 2.5));
        p.drawRect(QRectF(r.right() - 4, y, 2.5, 2.5));
    }
    PlayTriangle(p, r.center(), 5.5, Accent);
}

// The board takes the lower 65 % of the rect. The arm is drawn in a frame moved to 33 % of the
// height and turned -14 degrees, and save/restore keeps that turn off the two stripes drawn on the
// board afterwards.
void ClapperSymbol(QPainter& p, const QRectF& r)
{
    p.setPen(Qt::NoPen);
    QRectF board(r.left(), r.top() + r.height() * 0.35, r.width(), r.height() * 0.65);
    p.setBrush(Symbol);
    p.drawRoundedRect(board, 2, 2);
    p.save();
    p.translate(r.left(), r.top() + r.height() * 0.33);
    p.rotate(-14);
    QRectF arm(0, -5, r.width(), 5);
    p.setBrush(Symbol);
    p.drawRect(arm);
    p.setBrush(AccentDark);
    for (int i = 0; i < 4; ++i)
        p.drawPolygon(QPolygonF({QPointF(2 + i * 5.5, -5), QPointF(5 + i * 5.5, -5), QPointF(2.5 + i * 5.5, 0),
                                 QPointF(-0.5 + i * 5.5, 0)}));
    p.restore();
    p.setBrush(Accent);
    p.drawRect(QRectF(board.left() + 3, board.top() + 4, board.width() - 6, 2));
    p.drawRect(QRectF(board.left() + 3, board.top() + 8, board.width() * 0.5, 2));
}

// Two notes whose heads and stems are offset by 3 units, the right one higher. A polygon joins the
// stem tops as the beam.
void NoteSymbol(QPainter& p, const QRectF& r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Accent);
    double x1 = r.left() + r.width() * 0.3, x2 = r.right() - 2;
    p.drawEllipse(QRectF(x1 - 6, r.bottom() - 6, 7.5, 6));
    p.drawEllipse(QRectF(x2 - 6, r.bottom() - 9, 7.5, 6));
    p.setBrush(Symbol);
    p.drawRect(QRectF(x1, r.top() + 4, 1.8, r.height() - 7));
    p.drawRect(QRectF(x2, r.top() + 1, 1.8, r.height() - 7));
    p.drawPolygon(QPolygonF({QPointF(x1, r.top() + 4), QPointF(x2 + 1.8, r.top() + 1), QPointF(x2 + 1.8, r.top() + 5),
                             QPointF(x1, r.top() + 8)}));
}

// The disc is the largest square centred in the rect. For the 22 x 20 symbol rect, side = 20, the
// hole is 2.4 units across in radius, and the play badge sits 5.6 units right and down from the
// centre.
void DiscSymbol(QPainter& p, const QRectF& r)
{
    double side = std::min(r.width(), r.height());
    QRectF disc(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    QRadialGradient shine(disc.center(), side / 2);
    shine.setColorAt(0.0, Symbol);
    shine.setColorAt(0.7, QColor(0xb8, 0xc4, 0xd2));
    shine.setColorAt(1.0, Accent);
    p.setPen(QPen(Edge, 0.8));
    p.setBrush(shine);
    p.drawEllipse(disc);
    p.setBrush(BodyDark);
    p.drawEllipse(disc.center(), side * 0.12, side * 0.12);
    QPointF c = disc.center() + QPointF(side * 0.28, side * 0.28);
    p.setPen(Qt::NoPen);
    p.setBrush(Accent);
    p.drawEllipse(c, 6, 6);
    PlayTriangle(p, c + QPointF(0.5, 0), 3.5, Symbol);
}

// Drawn on a 48-unit canvas scaled to size. The page spans x 8-40 and y 3-45 with its top-right
// corner cut off by fold = 11, from (29, 3) to (40, 14). The lighter triangle is then filled in
// that cut as the folded flap.
QImage FileIcon(int size, const TSymbol& symbol)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 48.0, size / 48.0);
    const double fold = 11;
    QPainterPath page;
    page.moveTo(8, 3);
    page.lineTo(40 - fold, 3);
    page.lineTo(40, 3 + fold);
    page.lineTo(40, 43);
    page.quadTo(40, 45, 38, 45);
    page.lineTo(10, 45);
    page.quadTo(8, 45, 8, 43);
    page.closeSubpath();
    QLinearGradient shade(0, 3, 0, 45);
    shade.setColorAt(0, Body);
    shade.setColorAt(1, BodyDark);
    p.setPen(QPen(Edge, 1.2));
    p.setBrush(shade);
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(40 - fold, 3);
    corner.lineTo(40 - fold, 3 + fold);
    corner.lineTo(40, 3 + fold);
    corner.closeSubpath();
    p.setBrush(QColor(0x58, 0x62, 0x70));
    p.drawPath(corner);
    p.setPen(Qt::NoPen);
    p.setBrush(Accent);
    // The accent bar near the page's foot, under the symbol's 22 x 20 rect at (13, 14).
    p.drawRect(QRectF(8.6, 38, 30.8, 2.2));
    symbol(p, QRectF(13, 14, 22, 20));
    return image;
}

// The player's icon on a 128-unit canvas: a dark rounded face, a ring and an amber play
// triangle. The same numbers draw the bitmaps and write the SVG.
const QColor FaceTop(0x4a, 0x55, 0x68), FaceBottom(0x1f, 0x26, 0x30), Ring(0xe2, 0xe8, 0xf0), Play(0xf6, 0xad, 0x55);
// The face spans 8-120, so the ring and the play triangle are placed around its centre at (64,
// 64).
const QRectF Face(8, 8, 112, 112);
const double FaceRadius = 26, RingRadius = 38, RingOpacity = 0.9;
const QPointF PlayCorners[] = {{54, 44}, {88, 64}, {54, 84}};

// Below 24 px a 6-unit ring would be a blur of less than a pixel.
double RingWidth(int size) { return std::max(6.0, 1.4 * 128 / size); }

// Uses the same 128-unit coordinates as AppIconSvg, scaled to size. Only the ring width changes
// with size: RingWidth(16) is 11.2 units, about 1.4 pixels, and from 32 px upward it is 6.
QImage AppIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 128.0, size / 128.0);
    QLinearGradient shade(0, Face.top(), 0, Face.bottom());
    shade.setColorAt(0, FaceTop);
    shade.setColorAt(1, FaceBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRoundedRect(Face, FaceRadius, FaceRadius);
    QColor ring = Ring;
    // The bitmap sets the ring's alpha to 0.9. The SVG writes the colour without alpha and gives
    // the same value as an opacity attribute.
    ring.setAlphaF(RingOpacity);
    p.setPen(QPen(ring, RingWidth(size)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(Face.center(), RingRadius, RingRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(Play);
    p.drawPolygon(PlayCorners, 3);
    return image;
}

// Emits the same shapes from the shared constants. The play path comes out as "M54 44 L88 64 L54
// 84" and is closed with Z. The gradient's 0-1 coordinates are relative to the rect it fills, so
// it runs top to bottom as in the bitmaps. The ring width written is RingWidth(128), which is 6.
std::string AppIconSvg()
{
    auto number = [](double value) { return QString::number(value).toStdString(); };
    auto colour = [](const QColor& c) { return c.name().toStdString(); };
    std::string play;
    for (const QPointF& corner : PlayCorners)
        play += (play.empty() ? "M" : " L") + number(corner.x()) + " " + number(corner.y());
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"0 0 128 128\">\n"
           "  <defs>\n"
           "    <linearGradient id=\"face\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
           "      <stop offset=\"0\" stop-color=\"" + colour(FaceTop) + "\"/>\n"
           "      <stop offset=\"1\" stop-color=\"" + colour(FaceBottom) + "\"/>\n"
           "    </linearGradient>\n"
           "  </defs>\n"
           "  <rect x=\"" + number(Face.x()) + "\" y=\"" + number(Face.y()) + "\" width=\"" + number(Face.width()) +
           "\" height=\"" + number(Face.height()) + "\" rx=\"" + number(FaceRadius) + "\" fill=\"url(#face)\"/>\n"
           "  <circle cx=\"" + number(Face.center().x()) + "\" cy=\"" + number(Face.center().y()) + "\" r=\"" +
           number(RingRadius) + "\" fill=\"none\" stroke=\"" + colour(Ring) + "\" stroke-width=\"" + number(RingWidth(128)) +
           "\" opacity=\"" + number(RingOpacity) + "\"/>\n"
           "  <path d=\"" + play + " Z\" fill=\"" + colour(Play) + "\"/>\n"
           "</svg>\n";
}

// A failure to create the folders is ignored here; it shows up as a failed save, which is reported
// and returns false.
bool Save(const QImage& image, const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (image.save(QString::fromStdString(path), "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

// Binary mode writes the text's newlines unchanged.
bool SaveText(const std::string& text, const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    if (out << text && out.flush())
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

} // namespace

// Writes FileType0.png to FileType3.png at 48 px, the app icon into each theme size folder, then
// the SVG. Each save is called before "&& ok", so one failure does not skip the rest, and any
// failure gives exit code 1.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qorva_iconart FILE-TYPE-FOLDER ICON-THEME-FOLDER\n");
        return 2;
    }
    const std::string fileTypes = argv[1], theme = argv[2];
    const TSymbol symbols[] = {FilmSymbol, ClapperSymbol, NoteSymbol, DiscSymbol};
    bool ok = true;
    for (int i = 0; i < 4; ++i)
        ok = Save(FileIcon(48, symbols[i]), fileTypes + "/FileType" + std::to_string(i) + ".png") && ok;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        std::string folder = theme + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/";
        ok = Save(AppIcon(size), folder + "qorvaplayer.png") && ok;
    }
    ok = SaveText(AppIconSvg(), theme + "/scalable/apps/qorvaplayer.svg") && ok;
    return ok ? 0 : 1;
}
