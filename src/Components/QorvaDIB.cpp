// TDIB: directly addressable bitmaps with BMP files, a drawing view and a box blur.
#include "Components/QorvaDIB.h"

#include "qlib/FileTools.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

namespace {

// The one shared empty picture: default construction and Clear point at it, and MakeUnique always
// copies rather than writing into it.
const std::shared_ptr<TDIBSharedImage> EmptyImage = std::make_shared<TDIBSharedImage>();

int RowBytes(int width, int bitCount)
{
    // Rows are padded to whole 32-bit words: width 10 at 24 bits is 240 bits, (240 + 31) / 32 * 4
    // = 32 bytes.
    return int((int64_t(width) * bitCount + 31) / 32 * 4);
}

bool ValidBitCount(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// Counts the run of set bits starting at the lowest set bit; 0x07E0 shifts down five times and
// gives 6. Bits above a gap are ignored.
int MaskLength(uint32_t mask)
{
    if (mask == 0)
        return 0;
    while (!(mask & 1))
        mask >>= 1;
    int length = 0;
    while (mask & 1) {
        ++length;
        mask >>= 1;
    }
    return length;
}

// Bit fields that suit a depth: 5-5-5 or 5-6-5 for 16 bits, 8-8-8 for 32 bits.
TBitFields FieldsForDepth(const TBitFields& fields, int bitCount)
{
    // Depths other than 16 and 32 keep the fields unchanged.
    int total = fields.RedBits + fields.GreenBits + fields.BlueBits;
    if (bitCount == 16 && total != 15 && total != 16)
        return MakeBitFields(5, 5, 5);
    if (bitCount == 32 && total != 24)
        return MakeBitFields(8, 8, 8);
    return fields;
}

// Little-endian read of up to four bytes: 0x34 0x12 gives 0x1234.
uint32_t ReadLE(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

void WriteLE(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

[[noreturn]] void Invalid(const std::string& message)
{
    throw EInvalidGraphicOperation(message);
}

// Shifts that stay defined for any count a damaged file's masks can give (32 and more).
uint32_t ShiftedLeft(uint32_t value, int by)
{
    // A negative count shifts right, so one helper moves a channel either way.
    return by >= 32 ? 0 : by >= 0 ? value << by : by <= -32 ? 0 : value >> -by;
}

uint32_t LowBits(int count)
{
    // LowBits(5) is 0x1F; a negative count gives 0.
    return count >= 32 ? 0xFFFFFFFFu : (1u << std::max(count, 0)) - 1;
}

} // namespace

TBitFields MakeBitFields(int redBits, int greenBits, int blueBits)
{
    TBitFields fields;
    fields.RedBits = redBits;
    fields.GreenBits = greenBits;
    fields.BlueBits = blueBits;
    // Fields are packed red above green above blue: 5-6-5 gives masks 0xF800, 0x07E0 and 0x001F.
    fields.RedMask = ShiftedLeft(LowBits(redBits), greenBits + blueBits);
    fields.GreenMask = ShiftedLeft(LowBits(greenBits), blueBits);
    fields.BlueMask = LowBits(blueBits);
    return fields;
}

TBitFields BitFieldsFromMasks(uint32_t redMask, uint32_t greenMask, uint32_t blueMask)
{
    return MakeBitFields(MaskLength(redMask), MaskLength(greenMask), MaskLength(blueMask));
}

uint32_t PackRGB(const TBitFields& f, uint8_t red, uint8_t green, uint8_t blue)
{
    // Each 8-bit channel is shifted so its top bits land at the top of its field. For 5-6-5, red
    // shifts left by 16 - 8 = 8 and 0xFF becomes 0xF800 after masking, while blue shifts right by
    // 3.
    return (ShiftedLeft(red, f.RedBits + f.GreenBits + f.BlueBits - 8) & f.RedMask) |
           (ShiftedLeft(green, f.GreenBits + f.BlueBits - 8) & f.GreenMask) |
           (ShiftedLeft(blue, f.BlueBits - 8) & f.BlueMask);
}

void UnpackRGB(const TBitFields& f, uint32_t pixel, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    // Each field is moved so its top bit is bit 7, then its own high bits are repeated below it. A
    // full 5-bit red, 0xF8, gains 0xF8 >> 5 = 0x07 and reads as 0xFF.
    uint32_t r = ShiftedLeft(pixel & f.RedMask, 8 - (f.RedBits + f.GreenBits + f.BlueBits));
    uint32_t g = ShiftedLeft(pixel & f.GreenMask, 8 - (f.GreenBits + f.BlueBits));
    uint32_t b = ShiftedLeft(pixel & f.BlueMask, 8 - f.BlueBits);
    red = uint8_t(r | ShiftedLeft(r, -f.RedBits));
    green = uint8_t(g | ShiftedLeft(g, -f.GreenBits));
    blue = uint8_t(b | ShiftedLeft(b, -f.BlueBits));
}

TDIB::TDIB() : Image(EmptyImage)
{
}

// Always allocates a fresh, zeroed buffer that no other TDIB shares. It takes the pending colour
// table and the pending bit fields, which are first fitted to the depth and written back, and
// drops the canvas that wrapped the old pixels.
void TDIB::NewStorage(int width, int height, int bitCount)
{
    auto image = std::make_shared<TDIBSharedImage>();
    image->Width = width;
    image->Height = height;
    image->BitCount = bitCount;
    image->WidthBytes = RowBytes(width, bitCount);
    image->ColorTable = PendingColorTable;
    image->BitFields = PendingBitFields = FieldsForDepth(PendingBitFields, bitCount);
    image->Pixels.assign(size_t(image->WidthBytes) * height, 0);
    Image = std::move(image);
    CanvasImage = QImage();
    PaletteModified = true;
}

void TDIB::SetSize(int width, int height, int bitCount)
{
    // An invalid depth throws before any size check, even when the size asked for is empty.
    if (!ValidBitCount(bitCount))
        Invalid("Bitcount in invalid (" + std::to_string(bitCount) + ")");
    // Nothing is reallocated when the size, depth and fitted bit fields all match, so the pixels
    // survive.
    if (width == Width() && height == Height() && bitCount == BitCount() &&
        FieldsForDepth(PendingBitFields, bitCount) == Image->BitFields)
        return;
    // A zero or negative side gives the shared empty picture rather than storage with no rows.
    if (width <= 0 || height <= 0) {
        Clear();
        return;
    }
    NewStorage(width, height, bitCount);
}

void TDIB::SetWidth(int width)
{
    // An empty picture grows with height 1 and 8 bits per pixel.
    SetSize(width, std::max(Height(), 1), Empty() ? 8 : BitCount());
}

void TDIB::SetHeight(int height)
{
    SetSize(std::max(Width(), 1), height, Empty() ? 8 : BitCount());
}

void TDIB::Clear()
{
    Image = EmptyImage;
    CanvasImage = QImage();
}

// Copy-on-write: a picture shared with another TDIB, or the shared empty one, is copied before any
// write. The canvas is dropped because it wraps the old buffer.
void TDIB::MakeUnique()
{
    if (Image.use_count() == 1 && Image != EmptyImage)
        return;
    Image = std::make_shared<TDIBSharedImage>(*Image);
    CanvasImage = QImage();
}

uint8_t* TDIB::ScanLine(int y)
{
    if (y < 0 || y >= Height())
        Invalid("Index of the scanning line exceeded the range. (" + std::to_string(y) + ")");
    // Writable rows make the picture unique first, so a write never shows through another TDIB
    // that shares it; the const overload skips this step.
    MakeUnique();
    return Image->Pixels.data() + size_t(y) * Image->WidthBytes;
}

const uint8_t* TDIB::ScanLine(int y) const
{
    if (y < 0 || y >= Height())
        Invalid("Index of the scanning line exceeded the range. (" + std::to_string(y) + ")");
    return Image->Pixels.data() + size_t(y) * Image->WidthBytes;
}

QImage& TDIB::Canvas()
{
    if (Empty())
        Invalid("Canvas of an empty picture");
    MakeUnique();
    // The canvas is reused only while it still wraps the current buffer; a copy-on-write or new
    // storage moves the pixels and forces a rebuild.
    if (!CanvasImage.isNull() && CanvasImage.constBits() == Image->Pixels.data())
        return CanvasImage;
    QImage::Format format = QImage::Format_Invalid;
    switch (BitCount()) {
    case 8: format = QImage::Format_Indexed8; break;
    // Six green bits mean 5-6-5; any other 16-bit fields are drawn as 5-5-5.
    case 16: format = Image->BitFields.GreenBits == 6 ? QImage::Format_RGB16 : QImage::Format_RGB555; break;
    case 24: format = QImage::Format_BGR888; break;
    case 32: format = QImage::Format_RGB32; break;
    default: Invalid("A canvas needs 8, 16, 24 or 32 bits per pixel");
    }
    // The QImage wraps the pixel memory without copying, so drawing on it changes the picture
    // directly; an 8-bit canvas is given the picture's current colour table.
    CanvasImage = QImage(Image->Pixels.data(), Width(), Height(), WidthBytes(), format);
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> colors;
        for (const auto& entry : Image->ColorTable)
            colors.push_back(qRgb(entry.Red, entry.Green, entry.Blue));
        CanvasImage.setColorTable(colors);
    }
    return CanvasImage;
}

void TDIB::UpdatePalette()
{
    // Only a pending table that differs from the picture's is copied in, and an empty picture
    // ignores it. The canvas is dropped so its colour table is rebuilt.
    if (PendingColorTable == Image->ColorTable || Empty())
        return;
    MakeUnique();
    Image->ColorTable = PendingColorTable;
    CanvasImage = QImage();
    PaletteModified = true;
}

// Shares the other picture's storage without copying pixels. The pending table and fields adopt
// the other's, so a later SetSize or UpdatePalette keeps them.
void TDIB::Assign(const TDIB& other)
{
    if (&other == this)
        return;
    Image = other.Image;
    PendingColorTable = other.Image->ColorTable;
    PendingBitFields = other.Image->BitFields;
    CanvasImage = QImage();
}

void TDIB::Assign(const QImage& image, int bitCount)
{
    if (image.isNull()) {
        Clear();
        return;
    }
    // The picture is built at 32 bits first; a radius-0 Filter then converts it to any other
    // depth.
    NewStorage(image.width(), image.height(), 32);
    QImage source = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < Height(); ++y)
        std::memcpy(ScanLine(y), source.constScanLine(y), size_t(Width()) * 4);
    if (bitCount != 32)
        Filter(bitCount, 0);
}

// Expands one row into separate 8-bit red, green and blue arrays, each Width() long. 1-bit rows
// are read from the highest bit, and 4-bit rows high nibble first.
void TDIB::DecodeRow(int y, uint8_t* red, uint8_t* green, uint8_t* blue) const
{
    const uint8_t* row = ScanLine(y);
    const TDIBSharedImage& image = *Image;
    const int width = image.Width;
    auto fromTable = [&](int x, unsigned index) {
        // The mask keeps any index inside the 256-entry table.
        const TRGBQuad& entry = image.ColorTable[index & 0xFF];
        red[x] = entry.Red;
        green[x] = entry.Green;
        blue[x] = entry.Blue;
    };
    switch (image.BitCount) {
    case 1:
        for (int x = 0; x < width; ++x)
            fromTable(x, (row[x >> 3] >> (7 - (x & 7))) & 1);
        break;
    case 4:
        for (int x = 0; x < width; ++x)
            fromTable(x, (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F);
        break;
    case 8:
        for (int x = 0; x < width; ++x)
            fromTable(x, row[x]);
        break;
    case 16:
        for (int x = 0; x < width; ++x)
            UnpackRGB(image.BitFields, ReadLE(row + 2 * x, 2), red[x], green[x], blue[x]);
        break;
    case 24:
        for (int x = 0; x < width; ++x) {
            blue[x] = row[3 * x];
            green[x] = row[3 * x + 1];
            red[x] = row[3 * x + 2];
        }
        break;
    case 32:
        for (int x = 0; x < width; ++x)
            UnpackRGB(image.BitFields, ReadLE(row + 4 * x, 4), red[x], green[x], blue[x]);
        break;
    }
}

void TDIB::GetPixel(int x, int y, uint8_t& red, uint8_t& green, uint8_t& blue) const
{
    if (x < 0 || x >= Width())
        Invalid("Pixel out of the picture (" + std::to_string(x) + ")");
    // Decodes the whole row to read one pixel; a bad y throws inside ScanLine.
    std::vector<uint8_t> r(Width()), g(Width()), b(Width());
    DecodeRow(y, r.data(), g.data(), b.data());
    red = r[x];
    green = g[x];
    blue = b[x];
}

QImage TDIB::ToImage() const
{
    // Every pixel comes out opaque.
    QImage image(std::max(Width(), 0), std::max(Height(), 0), QImage::Format_ARGB32);
    std::vector<uint8_t> r(Width()), g(Width()), b(Width());
    for (int y = 0; y < Height(); ++y) {
        DecodeRow(y, r.data(), g.data(), b.data());
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < Width(); ++x)
            out[x] = qRgb(r[x], g[x], b[x]);
    }
    return image;
}

void TDIB::Blur(int bitCount, int radius)
{
    // A negative radius blurs like its positive. Radius 0 would only change the depth, so Blur
    // returns without filtering.
    radius = std::abs(radius);
    if (Empty() || radius == 0)
        return;
    Filter(bitCount, radius);
}

void TDIB::Filter(int bitCount, int radius)
{
    // Progress goes to OnProgress if one is set. The end report sits in a destructor, so it is
    // sent even when an exception leaves Filter.
    auto report = [&](TProgressStage stage, const QRect& rows, bool redraw, int percent) {
        if (OnProgress)
            OnProgress(*this, stage, "Blur", rows, redraw, percent);
    };
    report(TProgressStage::psStarting, QRect(), false, 0);
    struct EndReport {
        std::function<void()> Call;
        ~EndReport() { Call(); }
    } end{[&] { report(TProgressStage::psEnding, QRect(), false, 100); }};

    // source shares the original storage. The whole picture is decoded into planes below before
    // the first row is written, so blurred rows are never read back as input.
    TDIB source;
    source.Assign(*this);
    // At 8 bits or fewer the result uses a grey ramp: at 4 bits, entry i is i * 16 with its high
    // nibble repeated, so entry 15 is 240 | 15 = 255.
    if (bitCount <= 8) {
        for (int i = 0; i < (1 << bitCount); ++i) {
            int e = i * (1 << (8 - bitCount));
            e |= e >> bitCount;
            PendingColorTable[i] = TRGBQuad{uint8_t(e), uint8_t(e), uint8_t(e), 0};
        }
    }
    SetSize(Width(), Height(), bitCount);
    if (bitCount <= 8)
        UpdatePalette();

    const int width = Width(), height = Height();
    // The source decoded once into red, green and blue planes.
    std::vector<uint8_t> red(size_t(width) * height), green(red.size()), blue(red.size());
    for (int y = 0; y < height; ++y)
        source.DecodeRow(y, red.data() + size_t(y) * width, green.data() + size_t(y) * width,
                         blue.data() + size_t(y) * width);
    // Per column: sums of red, green, blue and the pixel count over the window's rows.
    std::vector<uint32_t> columnRed(width), columnGreen(width), columnBlue(width), columnCount(width);
    // sign is +1 or -1; unsigned wrap-around makes a subtraction cancel the earlier addition
    // exactly.
    auto addRow = [&](int y, int sign) {
        const size_t base = size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            columnRed[x] += sign * red[base + x];
            columnGreen[x] += sign * green[base + x];
            columnBlue[x] += sign * blue[base + x];
            columnCount[x] += sign;
        }
    };
    // The vertical window is primed with rows 0 to radius - 1. The loop then adds row y + radius
    // before each row, so at y = 0 the window holds rows 0 to radius.
    for (int y = 0; y < std::min(radius, height); ++y)
        addRow(y, +1);

    // Division by the window's pixel count as a multiplication: exact for every sum of 8-bit
    // values while the window holds fewer than 65,000 pixels (radius up to 127).
    const size_t maxCount = size_t(2 * radius + 1) * size_t(2 * radius + 1);
    const bool useReciprocal = maxCount < 65000;
    // Each sum is at most 255 times a count under 65,000, which stays below 2^24, so its product
    // with a reciprocal near 2^40 fits in 64 bits.
    std::vector<uint64_t> reciprocal(useReciprocal ? maxCount + 1 : 0, 0);
    for (size_t n = 1; n < reciprocal.size(); ++n)
        reciprocal[n] = (uint64_t(1) << 40) / n + 1;
    auto divide = [&](uint32_t sum, uint32_t count) {
        return useReciprocal ? uint32_t((sum * reciprocal[count]) >> 40) : sum / count;
    };

    int lastPercent = -1, lastFlushedRow = 0;
    auto lastFlush = std::chrono::steady_clock::now();
    const TBitFields fields = Image->BitFields;
    // Windows are clipped at the edges, and count holds only the pixels actually inside: with
    // radius 1 a corner averages 2 x 2 = 4 pixels, while an inner pixel averages 9.
    for (int y = 0; y < height; ++y) {
        if (y + radius < height)
            addRow(y + radius, +1);
        if (y - radius - 1 >= 0)
            addRow(y - radius - 1, -1);
        uint8_t* out = ScanLine(y);
        uint32_t sumRed = 0, sumGreen = 0, sumBlue = 0, count = 0;
        // The horizontal window is primed the same way from the column sums.
        for (int x = 0; x < std::min(radius, width); ++x) {
            sumRed += columnRed[x];
            sumGreen += columnGreen[x];
            sumBlue += columnBlue[x];
            count += columnCount[x];
        }
        for (int x = 0; x < width; ++x) {
            if (x + radius < width) {
                sumRed += columnRed[x + radius];
                sumGreen += columnGreen[x + radius];
                sumBlue += columnBlue[x + radius];
                count += columnCount[x + radius];
            }
            if (x - radius - 1 >= 0) {
                sumRed -= columnRed[x - radius - 1];
                sumGreen -= columnGreen[x - radius - 1];
                sumBlue -= columnBlue[x - radius - 1];
                count -= columnCount[x - radius - 1];
            }
            uint32_t averageRed = divide(sumRed, count), averageGreen = divide(sumGreen, count),
                     averageBlue = divide(sumBlue, count);
            switch (bitCount) {
            case 1:
                // At 1 bit, a pixel's bit is set when the mean of its three channel averages is at
                // least 128.
                if ((sumRed + sumGreen + sumBlue) / count / 3 >= 128)
                    out[x >> 3] |= uint8_t(0x80 >> (x & 7));
                break;
            case 4: {
                // Dividing by 48 divides the mean grey by 3 and then by 16, giving a 0-15 index
                // into the grey ramp.
                uint8_t grey = uint8_t((sumRed + sumGreen + sumBlue) / count / 48);
                out[x >> 1] |= (x & 1) ? grey : uint8_t(grey << 4);
                break;
            }
            case 8: out[x] = uint8_t((sumRed + sumGreen + sumBlue) / count / 3); break;
            case 16: {
                uint32_t pixel = PackRGB(fields, uint8_t(averageRed), uint8_t(averageGreen), uint8_t(averageBlue));
                // 16-bit pixels are stored low byte first, matching ReadLE in DecodeRow.
                out[2 * x] = uint8_t(pixel);
                out[2 * x + 1] = uint8_t(pixel >> 8);
                break;
            }
            case 24:
                out[3 * x] = uint8_t(averageBlue);
                out[3 * x + 1] = uint8_t(averageGreen);
                out[3 * x + 2] = uint8_t(averageRed);
                break;
            case 32: {
                uint32_t pixel = PackRGB(fields, uint8_t(averageRed), uint8_t(averageGreen), uint8_t(averageBlue));
                std::memcpy(out + 4 * x, &pixel, 4);
                break;
            }
            }
        }
        if (!OnProgress)
            continue;
        int percent = y * 100 / height;
        auto now = std::chrono::steady_clock::now();
        // Finished rows are offered for redraw at most every 200 ms and only in blocks of more
        // than 32 rows. The first such report is made only within the first third of the picture;
        // otherwise only percentages are sent.
        bool flush = now - lastFlush > std::chrono::milliseconds(200) && y - lastFlushedRow > 32 &&
                     (lastFlushedRow > 0 || y < height / 3);
        if (flush) {
            report(TProgressStage::psRunning, QRect(0, lastFlushedRow, width, y - lastFlushedRow), true, percent);
            lastFlushedRow = y;
            lastFlush = now;
        } else if (percent != lastPercent) {
            report(TProgressStage::psRunning, QRect(), false, percent);
        }
        lastPercent = percent;
    }
}

void TDIB::LoadFromStream(std::istream& stream)
{
    // Reads the stream to its end, then parses the bytes.
    std::string data((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    LoadFromBytes(data);
}

void TDIB::LoadFromBytes(std::string_view data, int64_t maxPixels)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    const size_t size = data.size();
    // No data gives the empty picture, matching SaveToStream, which writes nothing for an empty
    // one.
    if (size == 0) {
        Clear();
        return;
    }
    // 19778 is the two bytes "BM" read little-endian, as SaveToStream writes them.
    if (size < 14 || ReadLE(bytes, 2) != 19778)
        Invalid("DIB is invalid");
    auto need = [&](size_t end) {
        if (end > size)
            Invalid("DIB is invalid");
    };
    need(18);
    uint32_t headerSize = ReadLE(bytes + 14, 4);
    int width, height, bitCount;
    uint32_t compression = 0, colorCount = 0;
    size_t entrySize = 4;
    // A 12-byte header carries 16-bit sizes and three-byte colour entries, while the 40-byte
    // header carries 32-bit sizes, compression and a colour count. Any other header size is
    // refused.
    if (headerSize == 12) {
        need(26);
        width = int(ReadLE(bytes + 18, 2));
        height = int(int16_t(ReadLE(bytes + 20, 2)));
        bitCount = int(ReadLE(bytes + 24, 2));
        entrySize = 3;
    } else if (headerSize == 40) {
        need(54);
        width = int32_t(ReadLE(bytes + 18, 4));
        height = int32_t(ReadLE(bytes + 22, 4));
        bitCount = int(ReadLE(bytes + 28, 2));
        compression = ReadLE(bytes + 30, 4);
        colorCount = ReadLE(bytes + 46, 4);
    } else {
        Invalid("DIB is invalid");
    }
    // Compression 1 and 2 are run-length coded 8-bit and 4-bit data, and 3 is bit fields; higher
    // values are refused.
    if (compression > 3)
        Invalid("DIB is invalid");
    if (!ValidBitCount(bitCount))
        Invalid("Bitcount in invalid (" + std::to_string(bitCount) + ")");
    // A negative height marks a file stored top row first.
    bool topDown = height < 0;
    height = std::abs(height);
    // Pictures beyond 32767 pixels a side are refused as damaged files.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        Invalid("DIB is invalid");
    if (int64_t(width) * height > maxPixels)
        Invalid(FormatText("The picture is too large (%d x %d pixels; at most %lld pixels are accepted)", width,
                           height, (long long)maxPixels));
    size_t position = 14 + headerSize;
    TBitFields fields = FieldsForDepth(TBitFields{}, bitCount);
    // Bit-field masks follow the header and are accepted only as 5-5-5 or 5-6-5 at 16 bits, or
    // 8-8-8 at 32 bits.
    if (compression == 3) {
        need(position + 12);
        fields = BitFieldsFromMasks(ReadLE(bytes + position, 4), ReadLE(bytes + position + 4, 4),
                                    ReadLE(bytes + position + 8, 4));
        uint32_t red = ReadLE(bytes + position, 4), green = ReadLE(bytes + position + 4, 4),
                 blue = ReadLE(bytes + position + 8, 4);
        bool suits = bitCount == 16 ? (red == 0x7C00 && green == 0x03E0 && blue == 0x001F) ||
                                          (red == 0xF800 && green == 0x07E0 && blue == 0x001F)
                                    : bitCount == 32 && red == 0xFF0000 && green == 0xFF00 && blue == 0xFF;
        if (!suits)
            Invalid("PixelFormat in invalid");
        position += 12;
    } else if ((compression == 1 && bitCount != 8) || (compression == 2 && bitCount != 4)) {
        Invalid("DIB is invalid");
    }
    TColorTable table{};
    // A colour count of 0 means the full 2^bitCount entries, and counts above 256 are cut to 256.
    // Entries are read as blue, green, red.
    if (bitCount <= 8) {
        if (colorCount == 0)
            colorCount = 1u << bitCount;
        colorCount = std::min<uint32_t>(colorCount, 256);
        need(position + colorCount * entrySize);
        for (uint32_t i = 0; i < colorCount; ++i) {
            const uint8_t* entry = bytes + position + i * entrySize;
            table[i] = TRGBQuad{entry[0], entry[1], entry[2], 0};
        }
        position += colorCount * entrySize;
    }
    uint32_t pixelOffset = ReadLE(bytes + 10, 4);
    // The file's pixel offset is used only when it lies past the headers and table and inside the
    // data; otherwise the pixels are taken to follow the table directly.
    if (pixelOffset >= position && pixelOffset < size)
        position = pixelOffset;

    // The picture is decoded into a separate TDIB and assigned only at the end, so a file that
    // throws part-way leaves this picture unchanged.
    TDIB loaded;
    loaded.PendingColorTable = table;
    loaded.PendingBitFields = fields;
    loaded.NewStorage(width, height, bitCount);
    loaded.Image->ReadTopDown = topDown;
    const int rowBytes = loaded.WidthBytes();
    // Memory holds the top row first: in a bottom-up file, file row 0 lands in the last row.
    auto row = [&](int fileRow) { return loaded.ScanLine(topDown ? fileRow : height - 1 - fileRow); };
    if (compression == 1 || compression == 2) {
        // Run-length data: pairs (count, index) or escapes 0 (end of line), 1 (end of picture),
        // 2 (delta), n >= 3 (n literal indexes, padded to a word).
        int x = 0, y = 0;
        bool four = compression == 2;
        // Every run and move is checked against the declared size as it comes: data that
        // would draw outside the picture is damaged (or made to make the decoder spin).
        auto passesRow = [&](int count) {
            if (x + count > width)
                Invalid("DIB is invalid: its run-length data passes the end of a row");
        };
        // put ORs 4-bit indexes into the freshly zeroed storage, high nibble for even x.
        auto put = [&](int index) {
            uint8_t* line = row(y);
            if (four)
                line[x >> 1] |= (x & 1) ? uint8_t(index & 0x0F) : uint8_t((index & 0x0F) << 4);
            else
                line[x] = uint8_t(index);
            ++x;
        };
        // Decoding ends at the end-of-picture escape, after the last row, or when the data runs
        // out; rows not reached stay zero.
        while (position + 1 < size && y < height) {
            uint8_t count = bytes[position], value = bytes[position + 1];
            position += 2;
            if (count > 0) {
                passesRow(count);
                for (int i = 0; i < count; ++i)
                    put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            } else if (value == 0) {
                x = 0;
                ++y;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                need(position + 2);
                passesRow(bytes[position]);
                x += bytes[position];
                y += bytes[position + 1];
                // A delta may land exactly at the start of the row after the last, which simply
                // ends decoding.
                if (y > height || (y == height && x > 0))
                    Invalid("DIB is invalid: its run-length data moves past the last row");
                position += 2;
            } else {
                size_t literalBytes = four ? (value + 1) / 2 : value;
                need(position + literalBytes);
                passesRow(value);
                for (int i = 0; i < value; ++i)
                    put(four ? ((i & 1) ? bytes[position + i / 2] & 0x0F : bytes[position + i / 2] >> 4)
                             : bytes[position + i]);
                // Literal data is padded to a 16-bit word: 3 bytes advance the position by 4.
                position += (literalBytes + 1) & ~size_t(1);
            }
        }
    } else {
        // Uncompressed data must hold every padded row.
        need(position + size_t(rowBytes) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(row(y), bytes + position + size_t(y) * rowBytes, rowBytes);
    }
    Assign(loaded);
}

void TDIB::SaveToStream(std::ostream& stream) const
{
    if (Empty())
        return;
    const TDIBSharedImage& image = *Image;
    // Bit fields are written (compression 3) only when they differ from the 5-5-5 or 8-8-8
    // defaults, as with 5-6-5 pixels.
    bool hasFields = image.BitCount == 16 ? !(image.BitFields == MakeBitFields(5, 5, 5))
                                          : image.BitCount == 32 && !(image.BitFields == MakeBitFields(8, 8, 8));
    // Depths of 8 bits or fewer always write the full 2^bitCount table.
    uint32_t colors = image.BitCount <= 8 ? (1u << image.BitCount) : 0;
    uint32_t offset = 14 + 40 + (hasFields ? 12 : 0) + colors * 4;
    uint32_t pixelBytes = uint32_t(image.WidthBytes) * image.Height;
    std::string out;
    out.reserve(offset + pixelBytes);
    out += "BM";
    WriteLE(out, offset + pixelBytes, 4);
    WriteLE(out, 0, 4);
    WriteLE(out, offset, 4);
    // Always a 40-byte header with a positive height, so files are written bottom-up: the loop
    // below emits the last memory row first.
    WriteLE(out, 40, 4);
    WriteLE(out, uint32_t(image.Width), 4);
    WriteLE(out, uint32_t(image.Height), 4);
    // One plane, then the depth, compression, pixel byte count, two zero resolutions, the colour
    // count and zero important colours.
    WriteLE(out, 1, 2);
    WriteLE(out, uint32_t(image.BitCount), 2);
    WriteLE(out, hasFields ? 3 : 0, 4);
    WriteLE(out, pixelBytes, 4);
    WriteLE(out, 0, 4);
    WriteLE(out, 0, 4);
    WriteLE(out, colors, 4);
    WriteLE(out, 0, 4);
    if (hasFields) {
        WriteLE(out, image.BitFields.RedMask, 4);
        WriteLE(out, image.BitFields.GreenMask, 4);
        WriteLE(out, image.BitFields.BlueMask, 4);
    }
    for (uint32_t i = 0; i < colors; ++i) {
        const TRGBQuad& entry = image.ColorTable[i];
        out += char(entry.Blue);
        out += char(entry.Green);
        out += char(entry.Red);
        out += char(0);
    }
    for (int y = image.Height - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char*>(image.Pixels.data()) + size_t(y) * image.WidthBytes,
                   image.WidthBytes);
    stream.write(out.data(), std::streamsize(out.size()));
}

void TDIB::LoadFromFile(const std::string& path)
{
    // Regular files only: a FIFO or a device under a picture's name must not block the reader.
    auto bytes = ReadFileBytes(path, MaxBmpFileBytes);
    if (!bytes)
        Invalid("Cannot open " + path + " (not a regular file, unreadable, or larger than " +
                std::to_string(MaxBmpFileBytes >> 20) + " MB)");
    LoadFromBytes(*bytes);
}

bool TDIB::SaveToFile(const std::string& path) const
{
    std::ostringstream bytes;
    SaveToStream(bytes);
    // An empty picture gives zero bytes to write.
    return WriteFileAtomic(path, bytes.str());
}
