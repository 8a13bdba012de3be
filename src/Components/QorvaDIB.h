// TDIB: a bitmap whose pixels are directly addressable (1, 4, 8, 16, 24 or 32 bits per
// pixel, colour table, bit fields), shared copy-on-write between copies, with BMP reading and
// writing, a QImage view over the same memory for drawing, and a box blur.
#pragma once

#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// The graphic errors of TDIB (messages as shown to the user).
class EInvalidGraphicOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest picture a BMP file may describe (16 M pixels, 4096 × 4096); larger ones are
// refused before any pixel memory is taken.
inline constexpr int64_t MaxDIBPixels = int64_t(16) << 20;
// The largest BMP file read: such a picture at 32 bits per pixel, and its headers.
inline constexpr uint64_t MaxBmpFileBytes = uint64_t(MaxDIBPixels) * 4 + 65536;

struct TRGBQuad {
    uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
    bool operator==(const TRGBQuad&) const = default;
};
using TColorTable = std::array<TRGBQuad, 256>;

// Bit counts of red, green and blue in a 16- or 32-bit pixel and the masks derived from them.
struct TBitFields {
    int RedBits = 5, GreenBits = 5, BlueBits = 5;
    uint32_t RedMask = 0x7C00, GreenMask = 0x03E0, BlueMask = 0x001F;
    bool operator==(const TBitFields&) const = default;
};
TBitFields MakeBitFields(int redBits, int greenBits, int blueBits);
TBitFields BitFieldsFromMasks(uint32_t redMask, uint32_t greenMask, uint32_t blueMask);
uint32_t PackRGB(const TBitFields& fields, uint8_t red, uint8_t green, uint8_t blue);
void UnpackRGB(const TBitFields& fields, uint32_t pixel, uint8_t& red, uint8_t& green, uint8_t& blue);

// The pixel memory and its header; shared between TDIB copies, always stored top row first.
struct TDIBSharedImage {
    int Width = 0, Height = 0, BitCount = 0, WidthBytes = 0;
    TColorTable ColorTable{};
    TBitFields BitFields;
    bool ReadTopDown = false;  // the file it came from stored its rows top-down
    std::vector<uint8_t> Pixels;
};

enum class TProgressStage { psStarting, psRunning, psEnding };

class TDIB {
public:
    // sender, stage, text, rows done since the last flush, redraw now, percent
    using TProgressEvent =
        std::function<void(TDIB&, TProgressStage, const std::string&, const QRect&, bool, int)>;

    TDIB();

    int Width() const { return Image->Width; }
    int Height() const { return Image->Height; }
    int BitCount() const { return Image->BitCount; }
    int WidthBytes() const { return Image->WidthBytes; }
    bool Empty() const { return Image->Width == 0 || Image->Height == 0; }
    bool SharesStorageWith(const TDIB& other) const { return Image == other.Image; }

    void SetSize(int width, int height, int bitCount);
    void SetWidth(int width);
    void SetHeight(int height);

    // Row y (0 = top) for writing; the storage is made this picture's own first.
    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;

    // A QImage over this picture's own pixels (8, 16, 24 and 32 bits) for QPainter; valid
    // until the next SetSize, Assign or colour-table change.
    QImage& Canvas();

    const TColorTable& ColorTable() const { return PendingColorTable; }
    TColorTable& EditColorTable() { return PendingColorTable; }
    void UpdatePalette();  // applies EditColorTable's changes to the pixels' storage
    const TBitFields& BitFields() const { return PendingBitFields; }
    void SetBitFields(const TBitFields& fields) { PendingBitFields = fields; }
    bool PaletteModified = false;

    // Shares other's storage (nothing is copied until one of them writes).
    void Assign(const TDIB& other);
    // A new storage holding image's pixels at the given bit count.
    void Assign(const QImage& image, int bitCount = 32);
    void Clear();

    // The picture as a QImage copy (ARGB32), for drawing it anywhere.
    QImage ToImage() const;

    // BMP files; reading throws EInvalidGraphicOperation with the file's problem. Pictures
    // of more than maxPixels pixels are refused.
    void LoadFromBytes(std::string_view data, int64_t maxPixels = MaxDIBPixels);
    void LoadFromStream(std::istream& stream);
    void SaveToStream(std::ostream& stream) const;
    void LoadFromFile(const std::string& path);
    bool SaveToFile(const std::string& path) const;

    // Box blur of side 2·radius + 1 written at bitCount bits per pixel.
    void Blur(int bitCount, int radius);

    // Red, green, blue of pixel (x, y) whatever the bit count (slow: for checks and tests).
    void GetPixel(int x, int y, uint8_t& red, uint8_t& green, uint8_t& blue) const;
    // Red, green and blue of every pixel of row y into arrays of Width() bytes.
    void DecodeRow(int y, uint8_t* red, uint8_t* green, uint8_t* blue) const;

    TProgressEvent OnProgress;

private:
    void MakeUnique();
    // Box filter of side 2·radius + 1 into a new storage at bitCount (radius 0 converts).
    void Filter(int bitCount, int radius);
    void NewStorage(int width, int height, int bitCount);
    std::shared_ptr<TDIBSharedImage> Image;
    TColorTable PendingColorTable{};
    TBitFields PendingBitFields;
    QImage CanvasImage;
};
