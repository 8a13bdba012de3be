// Draws the pictures of the player's own installer (data/Presetup): the wizard's banner, the
// background of its pages and the installer's icon, in the colours of the Graphite base skin.
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <string>

namespace {

const QColor Panel(0x2b, 0x30, 0x38), PanelDark(0x1c, 0x20, 0x26), Ink(0xe6, 0xea, 0xef), Accent(0x3d, 0x9b, 0xff),
    AccentDeep(0x1f, 0x5f, 0x9e), Edge(0x12, 0x15, 0x1a), Page(0xf4, 0xf5, 0xf7);

// The installer's mark: an open box with the player's play sign rising out of it.
void Mark(QPainter& p, const QRectF& r, double opacity = 1)
{
    p.save();
    p.setOpacity(opacity);
    auto at = [&](double fx, double fy) { return QPointF(r.left() + r.width() * fx, r.top() + r.height() * fy); };
    QLinearGradient side(at(0, 0.45), at(0, 1));
    side.setColorAt(0, QColor(0x4a, 0x53, 0x61));
    side.setColorAt(1, QColor(0x30, 0x36, 0x3f));
    QPainterPath box;
    box.moveTo(at(0.14, 0.50));
    box.lineTo(at(0.86, 0.50));
    box.lineTo(at(0.80, 0.94));
    box.lineTo(at(0.20, 0.94));
    box.closeSubpath();
    p.setPen(QPen(Edge, r.width() * 0.02));
    p.setBrush(side);
    p.drawPath(box);
    QRadialGradient glow(at(0.42, 0.18), r.width() * 0.45);
    glow.setColorAt(0, Accent.lighter(140));
    glow.setColorAt(1, AccentDeep);
    QPainterPath play;
    play.moveTo(at(0.36, 0.06));
    play.lineTo(at(0.72, 0.30));
    play.lineTo(at(0.36, 0.54));
    play.closeSubpath();
    p.setPen(QPen(Edge, r.width() * 0.02, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(glow);
    p.drawPath(play);
    // the box's front lip, in front of the sign
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x56, 0x60, 0x70));
    p.drawRect(QRectF(at(0.10, 0.46), at(0.90, 0.56)));
    p.setBrush(Accent);
    p.drawRect(QRectF(at(0.10, 0.555), at(0.90, 0.575)));
    p.restore();
}

// Across the top of every page: the panel's graphite with a thin accent line, the mark on the
// right; the page's title and subtitle are written on its left part.
QImage Banner()
{
    QImage image(497, 55, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, 55);
    shade.setColorAt(0, Panel.lighter(118));
    shade.setColorAt(1, PanelDark);
    p.fillRect(image.rect(), shade);
    QLinearGradient sheen(300, 0, 497, 0);
    sheen.setColorAt(0, QColor(0x3d, 0x9b, 0xff, 0));
    sheen.setColorAt(1, QColor(0x3d, 0x9b, 0xff, 60));
    p.fillRect(QRectF(300, 0, 197, 55), sheen);
    p.fillRect(QRectF(0, 53, 497, 2), Accent);
    Mark(p, QRectF(440, 6, 42, 42));
    return image;
}

// Behind the pages: the light page colour with the mark faint in the lower right corner.
QImage Background()
{
    QImage image(497, 303, QImage::Format_RGB32);
    image.fill(Page);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Mark(p, QRectF(372, 110, 110, 110), 0.06);
    return image;
}

// The installer's window icon.
QImage Icon()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Panel);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    Mark(p, QRectF(8, 6, 48, 52));
    return image;
}

bool Save(const QImage& image, const std::string& path)
{
    if (image.save(QString::fromStdString(path), "PNG"))
        return true;
    std::fprintf(stderr, "qorva_setupart: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("Usage: qorva_setupart FOLDER\n", stderr);
        return 2;
    }
    QGuiApplication application(argc, argv);
    std::string folder = argv[1];
    bool ok = Save(Banner(), folder + "/banner.png");
    ok = Save(Background(), folder + "/background.png") && ok;
    ok = Save(Icon(), folder + "/setup.png") && ok;
    return ok ? 0 : 1;
}
