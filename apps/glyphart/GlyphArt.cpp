// Draws the glyph strips of the digit displays: seven-segment and dot-matrix digits, signs,
// marks and AM/PM, every pixel in one of four exact colours so the displays can recolour them.
#include "Components/QorvaDIB.h"

#include <QGuiApplication>
#include <QImage>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Lit and Separator are the same on every strip, while Unlit and Background come from each strip's
// entry. Separator fills the one-pixel column after each cell.
const QRgb Lit = qRgb(255, 255, 0);
const QRgb Separator = qRgb(0, 0, 0);

// Width and Height give one glyph cell; PointWidth sets the size of the point marks. Dot and
// DotGap, the side of a matrix dot and the space between dots, are read only by DotMatrix.
struct TStripArt {
    const char* Name;
    int Width, Height, PointWidth;
    QRgb Unlit, Background;
    bool DotMatrix, RoundDots;
    int Dot, DotGap;
};

// Glyph numbers: 0-9 digits, 10 blank, 11 three bars, 12 plus, 13 minus, 14 unlit sign,
// 15 point and colon marks, 16 AM, 17 PM, 18 unlit AM/PM.
constexpr int GlyphCount = 19;

// One strip per entry, each saved as Name.bmp. AN02_LARGE is the only round-dot strip, with black
// unlit dots on an olive background.
const std::array<TStripArt, 7> Strips{{
    {"7SEGM_SMALL", 6, 11, 1, qRgb(64, 64, 0), qRgb(64, 64, 64), false, false, 0, 0},
    {"7SEGM_MIDDLE", 7, 13, 1, qRgb(64, 64, 0), qRgb(64, 64, 64), false, false, 0, 0},
    {"7SEGM_LARGE", 21, 37, 5, qRgb(96, 96, 0), qRgb(64, 64, 64), false, false, 0, 0},
    {"AN_SMALL", 7, 11, 1, qRgb(64, 64, 0), qRgb(64, 64, 64), true, false, 1, 0},
    {"AN_MIDDLE", 9, 15, 1, qRgb(64, 64, 0), qRgb(64, 64, 64), true, false, 1, 1},
    {"AN_LARGE", 21, 37, 5, qRgb(64, 64, 0), qRgb(64, 64, 64), true, false, 3, 1},
    {"AN02_LARGE", 24, 35, 5, qRgb(0, 0, 0), qRgb(64, 64, 0), true, true, 4, 1},
}};

// Clips the rectangle to the image, so parts outside are dropped; a zero or negative width or
// height draws nothing.
void Fill(QImage& image, int x, int y, int w, int h, QRgb colour)
{
    for (int j = std::max(0, y); j < std::min(image.height(), y + h); ++j)
        for (int i = std::max(0, x); i < std::min(image.width(), x + w); ++i)
            image.setPixel(i, j, colour);
}

// Segments a-g as bits 0-6; bit 7 is the vertical bar of the plus sign.
constexpr uint8_t SegmentsOf[] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// shown picks which of the eight bars are drawn, and lit picks which of those get the lit colour.
// For 7SEGM_LARGE (21 x 37), t = 3, x0 = left+1, x1 = left+17, ym = 17 and y1 = 32, so bar a runs
// from left+4 for 13 pixels. Each bar stops short of the t x t corner squares.
void SevenSegments(QImage& image, int left, const TStripArt& art, uint8_t lit, uint8_t shown)
{
    const int w = art.Width, h = art.Height;
    const int t = std::max(1, w / 6);        // stroke
    const int x0 = left + 1, x1 = left + w - 1 - t;
    const int y0 = 1, ym = (h - t) / 2, y1 = h - 2 - t;
    struct TBar { int x, y, w, h; };
    const TBar bars[8] = {
        {x0 + t, y0, x1 - x0 - t, t},                  // a
        {x1, y0 + t, t, ym - y0 - t},                  // b
        {x1, ym + t, t, y1 - ym - t},                  // c
        {x0 + t, y1, x1 - x0 - t, t},                  // d
        {x0, ym + t, t, y1 - ym - t},                  // e
        {x0, y0 + t, t, ym - y0 - t},                  // f
        {x0 + t, ym, x1 - x0 - t, t},                  // g
        {left + (w - t) / 2, ym - (h / 5), t, 2 * (h / 5) + t},  // plus bar
    };
    for (int s = 0; s < 8; ++s)
        if (shown & (1 << s))
            Fill(image, bars[s].x, bars[s].y, bars[s].w, bars[s].h, (lit & (1 << s)) ? Lit : art.Unlit);
}

// 5 x 7 dot patterns, one row a byte, bit 4 the leftmost dot.
using TDots = std::array<uint8_t, 7>;
// Indexed by digit; DrawStrip picks entry n for glyphs 0 to 9.
const TDots DotDigits[10] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};
// All zero, so all 35 dots are drawn in the unlit colour.
const TDots DotBlank{};
const TDots DotBars{0x1F, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x1F};
const TDots DotPlus{0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00};
const TDots DotMinus{0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
const TDots DotA{0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
const TDots DotP{0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10};

// Centres the 5 x 7 grid in the cell. For AN_LARGE, step = 3+1 = 4, the grid is 5*4-1 = 19 wide
// and 27 high, so x0 = left+1 and y0 = (37-27)/2 = 5.
void DotMatrix(QImage& image, int left, const TStripArt& art, const TDots& dots)
{
    const int step = art.Dot + art.DotGap;
    const int x0 = left + (art.Width - (5 * step - art.DotGap)) / 2;
    const int y0 = (art.Height - (7 * step - art.DotGap)) / 2;
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col) {
            // col 0 tests bit 4 (0x10), col 4 tests bit 0.
            QRgb colour = (dots[row] & (0x10 >> col)) ? Lit : art.Unlit;
            int x = x0 + col * step, y = y0 + row * step;
            if (!art.RoundDots) {
                Fill(image, x, y, art.Dot, art.Dot, colour);
                continue;
            }
            // A round dot: the square's corners stay background.
            double r = art.Dot / 2.0;
            for (int j = 0; j < art.Dot; ++j)
                for (int i = 0; i < art.Dot; ++i) {
                    // Measures from each pixel's centre; a pixel is drawn when its squared
                    // distance is within r squared plus 0.5. Pixels left undrawn keep the
                    // Background colour.
                    double dx = i + 0.5 - r, dy = j + 0.5 - r;
                    if (dx * dx + dy * dy <= r * r + 0.5)
                        image.setPixel(x + i, y + j, colour);
                }
        }
}

// The point marks (lit at 2 point widths, unlit at 3) sit on the bottom rows; the colon marks,
// shown by the time display as its separator, sit above them in the middle of the cell.
void Marks(QImage& image, int left, const TStripArt& art)
{
    // For 7SEGM_LARGE, pw = 5 and pointTop = 31, so the lit point sits at left+10 and the unlit
    // one at left+15. The colon squares are max(1, 21/5) = 4 wide at x = left+8, with tops at rows
    // 9 and 20.
    const int pw = art.PointWidth;
    const int pointTop = art.Height - pw - 1;
    Fill(image, left + 2 * pw, pointTop, pw, pw, Lit);
    Fill(image, left + 3 * pw, pointTop, pw, pw, art.Unlit);
    const int size = std::max(1, art.Width / 5);
    const int x = left + (art.Width - size) / 2;
    Fill(image, x, art.Height * 3 / 10 - size / 2, size, size, Lit);
    Fill(image, x, art.Height * 6 / 10 - size / 2, size, size, Lit);
}

// Lays the glyphs left to right at n*(Width+1). For 7SEGM_SMALL the strip is 19*7 = 133 pixels
// wide, and the column after each cell keeps the Separator fill.
QImage DrawStrip(const TStripArt& art)
{
    QImage image(GlyphCount * (art.Width + 1), art.Height, QImage::Format_RGB32);
    image.fill(Separator);
    for (int n = 0; n < GlyphCount; ++n) {
        const int left = n * (art.Width + 1);
        Fill(image, left, 0, art.Width, art.Height, art.Background);
        // Glyph 15 is drawn the same way for both styles.
        if (n == 15) {
            Marks(image, left, art);
            continue;
        }
        // Glyphs 10 and 14 keep DotBlank. Glyph 18 picks DotA but is passed DotBlank below, so
        // every dot is unlit.
        if (art.DotMatrix) {
            const TDots* dots = &DotBlank;
            if (n < 10)
                dots = &DotDigits[n];
            else if (n == 11)
                dots = &DotBars;
            else if (n == 12)
                dots = &DotPlus;
            else if (n == 13)
                dots = &DotMinus;
            else if (n == 16 || n == 18)
                dots = &DotA;
            else if (n == 17)
                dots = &DotP;
            DotMatrix(image, left, art, n == 18 ? DotBlank : *dots);
            continue;
        }
        // Bits 0-6, segments a to g, with the plus bar left out.
        const uint8_t digitSegments = 0x7F;
        // 11 lights a, d and g (0x49). 12 shows and lights g plus the vertical bar (0xC0); 13
        // shows both but lights only g; 14 shows both unlit. 18 falls to the last branch with
        // every segment unlit.
        if (n < 10)
            SevenSegments(image, left, art, SegmentsOf[n], digitSegments);
        else if (n == 10)
            SevenSegments(image, left, art, 0, digitSegments);
        else if (n == 11)
            SevenSegments(image, left, art, 0x49, digitSegments);
        else if (n == 12)
            SevenSegments(image, left, art, 0xC0, 0xC0);
        else if (n == 13)
            SevenSegments(image, left, art, 0x40, 0xC0);
        else if (n == 14)
            SevenSegments(image, left, art, 0, 0xC0);
        else if (n == 16)
            SevenSegments(image, left, art, 0x77, digitSegments);  // A
        else if (n == 17)
            SevenSegments(image, left, art, 0x73, digitSegments);  // P
        else
            SevenSegments(image, left, art, 0, digitSegments);
    }
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qorva_glyphart GLYPH_FOLDER\n");
        return 2;
    }
    // The offscreen platform lets the tool draw without any display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (const TStripArt& art : Strips) {
        TDIB dib;
        dib.Assign(DrawStrip(art), 24);
        std::string path = std::string(argv[1]) + "/" + art.Name + ".bmp";
        // The first failed write stops the run, and strips already written stay in the folder.
        if (!dib.SaveToFile(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
