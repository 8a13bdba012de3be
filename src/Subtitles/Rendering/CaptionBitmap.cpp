// Drawing one caption as outlined text and turning it into a window shape.
#include "Subtitles/Rendering/CaptionBitmap.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Captions are text: "&" is drawn, never taken for a mnemonic marker.
constexpr int TextFlags = Qt::TextWordWrap | Qt::TextExpandTabs;

QFont ToQFont(const TCaptionFont& font)
{
    QFont result(QString::fromStdString(font.Name));
    // Points at the 96 dots per inch the sizes were chosen for.
    result.setPixelSize(std::max(1, int(std::lround(font.Size * 96.0 / 72.0))));
    result.setBold(font.Style & 1);
    result.setItalic(font.Style & 2);
    return result;
}

// Caption lines are joined by CR; Qt breaks lines at LF.
QString ToQString(const std::string& text)
{
    QString result = QString::fromStdString(text);
    result.replace(QChar('\r'), QChar('\n'));
    return result;
}

QColor FromColorRef(uint32_t color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

} // namespace

QSize MeasureCaptionText(const std::string& text, const TCaptionFont& font, int screenWidth, int screenHeight)
{
    if (text.empty())
        return QSize(16, 16);
    QFontMetrics metrics(ToQFont(font));
    QRect bounds = metrics.boundingRect(QRect(0, 0, screenWidth, screenHeight), TextFlags, ToQString(text));
    // Text taller (or a word wider) than the screen is cut at the screen's edges: a caption of
    // thousands of characters in a huge font would otherwise need a bitmap of gigabytes.
    return QSize(std::clamp(bounds.width(), 1, std::max(screenWidth, 1)),
                 std::clamp(bounds.height(), 1, std::max(screenHeight, 1)));
}

void DrawCaptionBitmap(TMyDIB& bitmap, const std::string& text, const TCaptionFont& font)
{
    bitmap.SetBitFields(MakeBitFields(5, 5, 5));
    QSize size = MeasureCaptionText(text, font, bitmap.ScreenWidth, bitmap.ScreenHeight);
    bitmap.SetSize(size.width(), size.height(), 16);
    QImage& canvas = bitmap.Canvas();
    canvas.fill(Qt::black);
    if (text.empty())
        return;
    {
        QPainter painter(&canvas);
        QFont qfont = ToQFont(font);
        painter.setFont(qfont);
        painter.setPen(FromColorRef(font.Color));
        QRect area(0, 0, size.width(), size.height());
        QRect measured = painter.boundingRect(area, TextFlags, ToQString(text));
        // Text taller than the bitmap starts at its top and is cut at its bottom.
        if (measured.height() > size.height())
            area.setHeight(measured.height());
        else
            area.translate(0, (size.height() - measured.height()) / 2);
        painter.drawText(area, TextFlags | Qt::AlignHCenter, ToQString(text));
    }
    bitmap.Blur(16, font.Border);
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
