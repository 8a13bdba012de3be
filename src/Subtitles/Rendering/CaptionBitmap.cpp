// Drawing one caption as outlined text and turning it into a window shape.
#include "Subtitles/Rendering/CaptionBitmap.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Near black, yet not black: the outline is part of the window's shape.
const QColor OutlineColor(24, 24, 24);

int PixelSize(const TCaptionFont& font)
{
    // Points at the 96 dots per inch the sizes were chosen for.
    return std::max(1, int(std::lround(font.Size * 96.0 / 72.0)));
}

QFont ToQFont(const TCaptionFont& font, uint32_t lineFlags)
{
    QFont result(QString::fromStdString(font.Name));
    result.setPixelSize(PixelSize(font));
    result.setBold((font.Style & TCaptionFont::fsBold) || (lineFlags & clfBold));
    result.setItalic((font.Style & TCaptionFont::fsItalic) || (lineFlags & clfItalic));
    result.setUnderline(lineFlags & clfUnderline);
    return result;
}

QColor FromColorRef(uint32_t color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Lines of plain text, broken at CR, LF or CR LF.
std::vector<TFilmCaptionLine> PlainLines(const std::string& text)
{
    std::vector<TFilmCaptionLine> lines;
    if (text.empty())
        return lines;
    lines.emplace_back();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.emplace_back();
        } else {
            lines.back().Text += text[i];
        }
    }
    return lines;
}

bool HasText(const std::vector<TFilmCaptionLine>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const TFilmCaptionLine& line) { return !line.Text.empty(); });
}

// The caption as one outline: each line broken at the wrap width and centred on x = 0, the
// first line's top at y = 0; Height counts whole lines, the letters' overhang aside.
struct TCaptionShape {
    QPainterPath Path;
    double Height = 0;
};

TCaptionShape LayOut(const std::vector<TFilmCaptionLine>& lines, const TCaptionFont& font, double wrapWidth)
{
    TCaptionShape shape;
    for (const TFilmCaptionLine& line : lines) {
        QFont qfont = ToQFont(font, line.Flags);
        QFontMetricsF metrics(qfont);
        QString text = QString::fromStdString(line.Text);
        text.replace(QChar('\t'), QChar(' '));
        QTextLayout layout(text, qfont);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine part = layout.createLine(); part.isValid(); part = layout.createLine()) {
            part.setLineWidth(std::max(wrapWidth, 1.0));
            QString piece = text.mid(part.textStart(), part.textLength()).trimmed();
            double width = metrics.horizontalAdvance(piece);
            shape.Path.addText(QPointF(-width / 2, shape.Height + metrics.ascent()), qfont, piece);
            shape.Height += metrics.height();
        }
        layout.endLayout();
        if (text.isEmpty())
            shape.Height += metrics.height();
    }
    return shape;
}

// Room around the letters for the outline and the anti-aliased edge.
int Padding(const TCaptionFont& font)
{
    return int(std::ceil(CaptionOutlineWidth(font))) + 1;
}

// The bitmap's size for shape, cut at the screen's size: a caption of thousands of
// characters in a huge font would otherwise need a bitmap of gigabytes.
QSize BitmapSize(const TCaptionShape& shape, int padding, int screenWidth, int screenHeight)
{
    int width = int(std::ceil(shape.Path.boundingRect().width())) + 2 * padding;
    int height = int(std::ceil(shape.Height)) + 2 * padding;
    return QSize(std::clamp(width, 1, std::max(screenWidth, 1)), std::clamp(height, 1, std::max(screenHeight, 1)));
}

} // namespace

double CaptionOutlineWidth(const TCaptionFont& font)
{
    if (font.Border <= 0)
        return 0;
    double pixels = PixelSize(font);
    return font.Border == 1 ? std::max(2.0, pixels / 14) : std::max(3.0, pixels / 9);
}

QSize MeasureCaptionText(const std::vector<TFilmCaptionLine>& lines, const TCaptionFont& font, int screenWidth,
                         int screenHeight)
{
    if (!HasText(lines))
        return QSize(16, 16);
    int padding = Padding(font);
    return BitmapSize(LayOut(lines, font, screenWidth - 2 * padding), padding, screenWidth, screenHeight);
}

QSize MeasureCaptionText(const std::string& text, const TCaptionFont& font, int screenWidth, int screenHeight)
{
    return MeasureCaptionText(PlainLines(text), font, screenWidth, screenHeight);
}

void DrawCaptionBitmap(TMyDIB& bitmap, const std::vector<TFilmCaptionLine>& lines, const TCaptionFont& font)
{
    bitmap.SetBitFields(MakeBitFields(5, 5, 5));
    if (!HasText(lines)) {
        bitmap.SetSize(16, 16, 16);
        bitmap.Canvas().fill(Qt::black);
        return;
    }
    int padding = Padding(font);
    TCaptionShape shape = LayOut(lines, font, bitmap.ScreenWidth - 2 * padding);
    QSize size = BitmapSize(shape, padding, bitmap.ScreenWidth, bitmap.ScreenHeight);
    bitmap.SetSize(size.width(), size.height(), 16);
    QImage& canvas = bitmap.Canvas();
    canvas.fill(Qt::black);
    // From the top down: text taller than the bitmap is cut at its bottom.
    QPainterPath path = shape.Path.translated(padding - shape.Path.boundingRect().left(), padding);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    if (double outline = CaptionOutlineWidth(font); outline > 0)
        painter.strokePath(path, QPen(OutlineColor, 2 * outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, FromColorRef(font.Color));
}

void DrawCaptionBitmap(TMyDIB& bitmap, const std::string& text, const TCaptionFont& font)
{
    DrawCaptionBitmap(bitmap, PlainLines(text), font);
}

QRegion BuildRegionFromBitmap(const TDIB& bitmap)
{
    constexpr int BatchSize = 400;
    QRegion result;
    std::vector<QRect> batch;
    batch.reserve(BatchSize);
    auto flush = [&] {
        if (batch.empty())
            return;
        QRegion part;
        part.setRects(batch.data(), int(batch.size()));
        result |= part;
        batch.clear();
    };
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        int runStart = -1;
        for (int x = 0; x <= bitmap.Width(); ++x) {
            bool inside = x < bitmap.Width() && (row[2 * x] | row[2 * x + 1]) != 0;
            if (inside && runStart < 0) {
                runStart = x;
            } else if (!inside && runStart >= 0) {
                batch.emplace_back(runStart, y, x - runStart, 1);
                runStart = -1;
                if (int(batch.size()) == BatchSize)
                    flush();
            }
        }
    }
    flush();
    return result;
}
