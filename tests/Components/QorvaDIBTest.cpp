/*
 * Checks the TDIB bitmap: row sizes and scan-line range checks, copy-on-write sharing after
 * Assign, packing of 16-bit colour fields, BMP saving and loading at every depth, run-length
 * decoding, refusal of damaged or oversized headers, blurring and painting through its canvas. The
 * helpers at the top turn a TDIB into BMP bytes through SaveToStream and back through
 * LoadFromStream. Most tests therefore build a picture with Pattern, write it, patch bytes at
 * fixed BMP header offsets and read it again. LoadError reduces a failed load to the text of the
 * EInvalidGraphicOperation it throws, so each refusal is checked by its message.
 */
#include "Components/QorvaDIB.h"

#include "support/QtTestApp.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string Bmp(const TDIB& dib)
{
    // Saves into an in-memory stream so tests can compare or patch the exact file bytes.
    std::ostringstream out;
    dib.SaveToStream(out);
    return out.str();
}

TDIB FromBytes(const std::string& bytes)
{
    std::istringstream in(bytes);
    TDIB dib;
    // An EInvalidGraphicOperation from the loader leaves this helper unhandled; LoadError relies
    // on that to see the refusal.
    dib.LoadFromStream(in);
    return dib;
}

std::string LoadError(const std::string& bytes)
{
    // Only EInvalidGraphicOperation is caught, so any other exception still fails the test; a load
    // that succeeds returns an empty string, which none of the expected messages match.
    try {
        FromBytes(bytes);
    } catch (const EInvalidGraphicOperation& error) {
        return error.what();
    }
    return "";
}

// A picture whose pixel (x, y) has a colour that depends on both coordinates.
TDIB Pattern(int width, int height, int bitCount)
{
    TDIB dib;
    // Each of the 256 entries gets the fields (i, 255 - i, i / 2), e.g. index 10 gives (10, 245,
    // 5), so palette pictures at 1, 4 and 8 bits read back as distinguishable colours.
    for (int i = 0; i < 256; ++i)
        dib.EditColorTable()[i] = TRGBQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    dib.SetSize(width, height, bitCount);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = dib.ScanLine(y);
        // WidthBytes includes the row padding, so every byte of each row gets x * 7 + y * 31 + 1;
        // e.g. byte 2 of row 1 holds 46.
        for (int x = 0; x < dib.WidthBytes(); ++x)
            row[x] = uint8_t(x * 7 + y * 31 + 1);
    }
    return dib;
}

} // namespace

TEST(QorvaDIB, RowSizesAndRangeError)
{
    TDIB dib;
    dib.SetSize(10, 3, 24);
    // 10 pixels at 3 bytes each make 30 bytes, rounded up to the 4-byte boundary: 32.
    EXPECT_EQ(dib.WidthBytes(), 32);
    dib.SetSize(10, 3, 1);
    // 10 bits fit in one 32-bit word, so the row is 4 bytes.
    EXPECT_EQ(dib.WidthBytes(), 4);
    try {
        // Valid rows are 0 to Height - 1, so row 3 of a 3-row picture must throw, and the message
        // carries the index.
        dib.ScanLine(3);
        FAIL();
    } catch (const EInvalidGraphicOperation& error) {
        EXPECT_STREQ(error.what(), "Index of the scanning line exceeded the range. (3)");
    }
    // A zero width counts as empty even with a height of 5.
    dib.SetSize(0, 5, 8);
    EXPECT_TRUE(dib.Empty());
}

TEST(QorvaDIB, AssignSharesUntilWritten)
{
    TDIB a = Pattern(4, 2, 8), b;
    // Assign leaves both pictures on one storage; the first write through ScanLine gives b its own
    // copy, so a keeps its pattern value.
    b.Assign(a);
    EXPECT_TRUE(b.SharesStorageWith(a));
    b.ScanLine(0)[0] = 99;
    EXPECT_FALSE(b.SharesStorageWith(a));
    EXPECT_NE(a.ScanLine(0)[0], 99);
}

TEST(QorvaDIB, PackAndUnpack)
{
    TBitFields f555 = MakeBitFields(5, 5, 5), f565 = MakeBitFields(5, 6, 5);
    // With 5 bits per field, 255 keeps its top 5 bits, 31 in each field, giving 0x7FFF.
    EXPECT_EQ(PackRGB(f555, 255, 255, 255), 0x7FFFu);
    // In 5-6-5 red takes the top 5 bits, so full red is 31 << 11 = 0xF800.
    EXPECT_EQ(PackRGB(f565, 255, 0, 0), 0xF800u);
    uint8_t r, g, b;
    UnpackRGB(f555, 0x7FFF, r, g, b);
    EXPECT_EQ(std::tie(r, g, b), std::make_tuple(255, 255, 255));
    // 0x07E0 is the full 6-bit green field; unpacking scales it back to 255.
    UnpackRGB(f565, 0x07E0, r, g, b);
    EXPECT_EQ(std::tie(r, g, b), std::make_tuple(0, 255, 0));
    // The three masks must give the same fields as MakeBitFields(5, 6, 5).
    EXPECT_EQ(BitFieldsFromMasks(0xF800, 0x07E0, 0x001F), f565);
}

TEST(QorvaDIB, BmpRoundTripEveryDepth)
{
    // Each depth is checked twice: every pixel's colour through GetPixel, then the bytes saved
    // from the reloaded picture against the first file.
    for (int bitCount : {1, 4, 8, 16, 24, 32}) {
        // A width of 13 is not a multiple of 4 or 8, so every depth has partly filled bytes and
        // row padding.
        TDIB original = Pattern(13, 5, bitCount);
        std::string bytes = Bmp(original);
        TDIB loaded = FromBytes(bytes);
        ASSERT_EQ(loaded.Width(), 13);
        ASSERT_EQ(loaded.BitCount(), bitCount);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x) {
                uint8_t r1, g1, b1, r2, g2, b2;
                original.GetPixel(x, y, r1, g1, b1);
                loaded.GetPixel(x, y, r2, g2, b2);
                ASSERT_EQ(std::tie(r1, g1, b1), std::tie(r2, g2, b2)) << bitCount << " " << x << "," << y;
            }
        EXPECT_EQ(Bmp(loaded), bytes) << bitCount;
    }
    TDIB wide;
    // The masks are set before SetSize; the reloaded file must report the same 5-6-5 fields.
    wide.SetBitFields(MakeBitFields(5, 6, 5));
    wide.SetSize(3, 2, 16);
    EXPECT_EQ(FromBytes(Bmp(wide)).BitFields(), MakeBitFields(5, 6, 5));
}

TEST(QorvaDIB, TopDownAndBottomUpFilesAddressTheSameRows)
{
    TDIB dib = Pattern(4, 3, 24);
    // A 24-bit picture has no palette, so the first 54 bytes are the BMP file and info headers and
    // the rows follow at once.
    std::string bottomUp = Bmp(dib);
    // The same picture stored top-down: negative height, rows in reverse order.
    std::string topDown = bottomUp.substr(0, 54);
    int32_t negative = -3;
    // Offset 22 holds the signed height; a negative value marks the rows as stored top-down.
    std::memcpy(topDown.data() + 22, &negative, 4);
    for (int y = 0; y < 3; ++y)
        topDown += bottomUp.substr(54 + size_t(2 - y) * 12, 12);
    TDIB a = FromBytes(bottomUp), b = FromBytes(topDown);
    // ScanLine(y) must address the same picture row whichever way the file was stored.
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), 12), 0) << y;
}

TEST(QorvaDIB, ReadsRunLengthPictures)
{
    TDIB dib = Pattern(4, 2, 8);
    std::string bytes = Bmp(dib);
    // Keeps the headers and the 256-entry palette of 4 bytes each, dropping the uncompressed
    // pixels.
    size_t pixels = 54 + 256 * 4;
    bytes.resize(pixels);
    bytes[30] = 1;  // 8-bit run-length
    // Bottom row: 4 × index 7; top row: literal 1 2 3 then index 9; end of picture.
    bytes += std::string("\x04\x07\x00\x00\x00\x03\x01\x02\x03\x00\x01\x09\x00\x01", 14);
    TDIB loaded = FromBytes(bytes);
    // The first decoded row is the bottom one, which lands in ScanLine(1) of this 2-row picture;
    // ScanLine(0) is the top row.
    EXPECT_EQ(std::vector<uint8_t>(loaded.ScanLine(1), loaded.ScanLine(1) + 4), (std::vector<uint8_t>{7, 7, 7, 7}));
    EXPECT_EQ(std::vector<uint8_t>(loaded.ScanLine(0), loaded.ScanLine(0) + 4), (std::vector<uint8_t>{1, 2, 3, 9}));
}

TEST(QorvaDIB, RefusesBrokenFiles)
{
    std::string good = Bmp(Pattern(4, 2, 24));
    // Returns the good file with value written over it at offset, so each case changes a single
    // field.
    auto patched = [&](size_t offset, std::string value) {
        std::string bytes = good;
        bytes.replace(offset, value.size(), value);
        return bytes;
    };
    EXPECT_EQ(LoadError("BMxx"), "DIB is invalid");
    // The first two bytes no longer hold the BMP signature.
    EXPECT_EQ(LoadError(patched(0, "XX")), "DIB is invalid");
    // Offset 14 is the info header size; 0x20 is not accepted.
    EXPECT_EQ(LoadError(patched(14, std::string("\x20\0\0\0", 4))), "DIB is invalid");
    // Offset 28 is the bit count; 7 is no supported depth and is named in the message.
    EXPECT_EQ(LoadError(patched(28, std::string("\x07\0", 2))), "Bitcount in invalid (7)");
    // Offset 30 is the compression; 9 is not accepted.
    EXPECT_EQ(LoadError(patched(30, std::string("\x09\0\0\0", 4))), "DIB is invalid");
    // One byte short of the pixel data.
    EXPECT_EQ(LoadError(good.substr(0, good.size() - 1)), "DIB is invalid");
    // Offset 18 is the width, here the largest positive 32-bit value.
    EXPECT_EQ(LoadError(patched(18, std::string("\xFF\xFF\xFF\x7F", 4))), "DIB is invalid");
    std::string fields = Bmp(Pattern(2, 2, 16));
    // A 16-bit file switched to compression 3 with 12 bytes of masks inserted after the header;
    // these masks are refused with the PixelFormat message.
    fields.replace(28, 2, std::string("\x10\0", 2));
    fields.replace(30, 4, std::string("\x03\0\0\0", 4));
    fields.insert(54, std::string("\x00\xF0\0\0\xF0\x0F\0\0\x0F\0\0\0", 12));
    EXPECT_EQ(LoadError(fields), "PixelFormat in invalid");
    // Empty input loads to an empty picture instead of throwing.
    EXPECT_TRUE(FromBytes("").Empty());
}

// Hostile headers and run-length streams are refused before any large pixel memory is taken:
// the declared size is capped and every run is checked against it as it is decoded.
TEST(QorvaDIB, RefusesHostileSizesAndRuns)
{
    // A run-length picture of the given size and depth with the given stream.
    auto runLength = [](int width, int height, int bitCount, const std::string& stream) {
        // A real 1 x 1 file of the same depth supplies well-formed headers; it is then cut to the
        // headers plus a palette of 2^bitCount entries.
        std::string bytes = Bmp(Pattern(1, 1, bitCount));
        bytes.resize(54 + (size_t(1) << bitCount) * 4);
        for (int i = 0; i < 4; ++i) {
            // Width and height are written little-endian, byte i taking bits 8i to 8i + 7.
            bytes[18 + i] = char((width >> (8 * i)) & 0xFF);
            bytes[22 + i] = char((height >> (8 * i)) & 0xFF);
        }
        // Compression 1 selects 8-bit run-length, 2 selects 4-bit.
        bytes[30] = bitCount == 8 ? 1 : 2;
        return bytes + stream;
    };
    const std::string tooLarge = "The picture is too large";
    const std::string passesRow = "DIB is invalid: its run-length data passes the end of a row";
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::string Error;
    };
    const TCase cases[] = {
        {"RLE8 claiming 32767 x 32767", runLength(32767, 32767, 8, std::string("\xff\x01\x00\x01", 4)), tooLarge},
        {"RLE4 claiming 32767 x 32767", runLength(32767, 32767, 4, std::string("\xff\x11\x00\x01", 4)), tooLarge},
        {"RLE8 one pixel past 4096 x 4096", runLength(4097, 4096, 8, std::string("\x00\x01", 2)), tooLarge},
        {"RLE8 run longer than its row", runLength(4, 2, 8, std::string("\x05\x07\x00\x01", 4)), passesRow},
        {"RLE8 runs that keep going past the row", runLength(4, 2, 8, std::string("\x04\x07\xff\x07", 4)), passesRow},
        {"RLE4 literal longer than its row", runLength(3, 2, 4, std::string("\x00\x04\x12\x34\x00\x01", 6)), passesRow},
        {"RLE8 move past the row", runLength(4, 2, 8, std::string("\x00\x02\x05\x00", 4)), passesRow},
        {"RLE8 move past the last row", runLength(4, 2, 8, std::string("\x00\x02\x00\x03", 4)),
         "DIB is invalid: its run-length data moves past the last row"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // Only the start of the message is compared, so any detail after the expected text may
        // vary.
        EXPECT_EQ(LoadError(test.Bytes).substr(0, test.Error.size()), test.Error);
    }
    // A 1-bit picture claiming 32767 x 32767 has far too few bytes and no pixel memory is taken.
    std::string bits = Bmp(Pattern(8, 1, 1));
    // Width and height both become 32767 at 1 bit per pixel, while the file keeps only the pixel
    // bytes of 8 x 1.
    for (int i = 0; i < 4; ++i)
        bits[18 + i] = bits[22 + i] = char((32767 >> (8 * i)) & 0xFF);
    EXPECT_EQ(LoadError(bits).substr(0, tooLarge.size()), tooLarge);
    // The same pictures within the cap still read.
    EXPECT_EQ(FromBytes(runLength(4, 2, 8, std::string("\x04\x07\x00\x00\x00\x02\x01\x00\x00\x01", 10))).Height(), 2);
    TDIB narrow = FromBytes(runLength(4096, 4096, 8, std::string("\x00\x01", 2)));
    // 4096 x 4096 reads with exactly MaxDIBPixels pixels while 4097 x 4096 is refused, so the cap
    // includes its own value.
    EXPECT_EQ(narrow.Width() * narrow.Height(), MaxDIBPixels);
}

TEST(QorvaDIB, BlurAveragesTheWindow)
{
    TDIB single;
    single.SetSize(1, 1, 24);
    // Byte 2 of the only pixel; a 1 x 1 picture leaves nothing else in the window, so the value
    // stays 200.
    single.ScanLine(0)[2] = 200;
    single.Blur(24, 1);
    EXPECT_EQ(single.ScanLine(0)[2], 200);

    // A white dot in the middle of a 3 × 3 black picture spreads over its neighbours.
    TDIB dot;
    dot.SetSize(3, 3, 24);
    // The three bytes of pixel (1, 1) are set to 180; every other pixel stays 0.
    std::memset(dot.ScanLine(1) + 3, 180, 3);
    int reports = 0;
    dot.OnProgress = [&](TDIB&, TProgressStage, const std::string& text, const QRect&, bool, int) {
        EXPECT_EQ(text, "Blur");
        ++reports;
    };
    // Blur also converts the picture to the given depth, here 16 bits.
    dot.Blur(16, 1);
    EXPECT_EQ(dot.BitCount(), 16);
    uint8_t r, g, b;
    dot.GetPixel(0, 0, r, g, b);  // corner window: 4 pixels, one white
    // The corner window averages 180 over 4 pixels to 45; the expression packs 45 into 5 bits and
    // scales it back: 5 << 3 | 1 = 41.
    EXPECT_EQ(r, PackRGB(MakeBitFields(5, 5, 5), 45, 45, 45) >> 10 << 3 | (45 >> 5));
    dot.GetPixel(1, 1, r, g, b);  // centre window: 9 pixels
    uint8_t expect, ignored;
    // The centre window gives 180 / 9 = 20, so the expected red is 20 after a 5-5-5 round trip.
    UnpackRGB(MakeBitFields(5, 5, 5), PackRGB(MakeBitFields(5, 5, 5), 20, 20, 20), expect, ignored, ignored);
    EXPECT_EQ(r, expect);
    // OnProgress must have reported at least twice, each time under the text Blur.
    EXPECT_GE(reports, 2);
}

TEST(QorvaDIB, CanvasDrawsIntoThePixels)
{
    TestApp();
    TDIB dib;
    dib.SetSize(120, 40, 16);
    {
        // The painter lives in its own block so it is destroyed before the pixels are read back
        // through GetPixel.
        QPainter painter(&dib.Canvas());
        painter.setPen(Qt::white);
        painter.setFont(QFont("DejaVu Sans", 20, QFont::Bold));
        painter.drawText(QRect(0, 0, 120, 40), Qt::AlignCenter, "Ala");
    }
    int lit = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            uint8_t r, g, b;
            dib.GetPixel(x, y, r, g, b);
            // Red above 128 counts as lit; more than 50 lit pixels show the text reached the
            // bitmap.
            lit += r > 128;
        }
    EXPECT_GT(lit, 50);
}
