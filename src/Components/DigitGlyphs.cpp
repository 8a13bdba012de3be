/*
 * Loads a display style's glyph strip from the compiled-in resources and decodes it with TDIB. For
 * recolouring, the strip is rebuilt as an 8-bit picture with one table entry per colour, so
 * changing a table entry repaints every pixel of that colour at once. The strip's background is
 * read from inside the blank glyph (glyph 10), ten pixels in on the top row, and is kept per style
 * after the first read.
 */
#include "Components/DigitGlyphs.h"

#include "Components/QorvaDIB.h"

#include <QFile>

#include <sstream>
#include <vector>

namespace {

const QRgb StripLit = qRgb(255, 255, 0);

// A missing resource and a file the decoder rejects both give a null image, which the callers
// below treat as no strip.
QImage LoadStrip(TDisplayStyle style)
{
    QFile file(QString(":/glyphs/%1.bmp").arg(GlyphStyleOf(style).Resource));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    std::istringstream stream(std::string(bytes.constData(), size_t(bytes.size())));
    TDIB dib;
    try {
        dib.LoadFromStream(stream);
    } catch (const EInvalidGraphicOperation&) {
        return {};
    }
    return dib.ToImage();
}

// The strip as an 8-bit picture whose colour table holds each of its few colours once.
TDIB PaletteStrip(const QImage& strip)
{
    TDIB dib;
    dib.SetSize(strip.width(), strip.height(), 8);
    std::vector<QRgb> colours;
    for (int y = 0; y < strip.height(); ++y) {
        uint8_t* row = dib.ScanLine(y);
        for (int x = 0; x < strip.width(); ++x) {
            // Alpha is forced opaque so pixels that differ only in alpha share one entry; once 256
            // colours are held, any further colour is written as index 255.
            QRgb pixel = strip.pixel(x, y) | 0xFF000000u;
            size_t index = 0;
            while (index < colours.size() && colours[index] != pixel)
                ++index;
            if (index == colours.size() && colours.size() < 256)
                colours.push_back(pixel);
            row[x] = uint8_t(std::min<size_t>(index, 255));
        }
    }
    TColorTable& table = dib.EditColorTable();
    for (size_t i = 0; i < colours.size(); ++i)
        table[i] = TRGBQuad{uint8_t(qBlue(colours[i])), uint8_t(qGreen(colours[i])), uint8_t(qRed(colours[i])), 0};
    dib.UpdatePalette();
    return dib;
}


}  // namespace

QColor GlyphStripBackground(TDisplayStyle style)
{
    static QColor cache[dsAlphaNumericCircleLarge + 1];
    // A style outside the enum shares the cache slot of ds7SegmMiddle.
    QColor& colour = cache[style >= ds7SegmSmall && style <= dsAlphaNumericCircleLarge ? style : ds7SegmMiddle];
    if (!colour.isValid()) {
        QImage strip = LoadStrip(style);
        const TGlyphStyle& glyphs = GlyphStyleOf(style);
        // With CellWidth 20 the sample is at x = 10 * 20 + 10 = 210, inside the blank glyph; a
        // null strip gives dark grey.
        colour = strip.isNull() ? QColor(64, 64, 64) : QColor(strip.pixel(10 * glyphs.CellWidth + 10, 0));
    }
    return colour;
}

QImage RecolouredGlyphStrip(TDisplayStyle style, const QColor& light, const QColor& dark, const QColor& background)
{
    QImage strip = LoadStrip(style);
    if (strip.isNull())
        return strip;
    const TGlyphStyle& glyphs = GlyphStyleOf(style);
    const QRgb unlit = 0xFF000000u | glyphs.UnlitColor;
    const QRgb ground = strip.pixel(10 * glyphs.CellWidth + 10, 0);
    TDIB dib = PaletteStrip(strip);
    // The new colours go into the table at once: each entry is matched against the strip's
    // colours only, so a light colour equal to the background is no trouble.
    const TColorTable before = dib.ColorTable();
    for (size_t i = 0; i < before.size(); ++i) {
        QRgb colour = qRgb(before[i].Red, before[i].Green, before[i].Blue);
        QColor target;
        if (colour == StripLit)
            target = light;
        else if (colour == unlit && unlit != ground)
            target = dark;
        else if (colour == ground)
            target = background;
        if (target.isValid())
            dib.EditColorTable()[i] = TRGBQuad{uint8_t(target.blue()), uint8_t(target.green()), uint8_t(target.red()), 0};
    }
    dib.UpdatePalette();
    return dib.ToImage();
}
