// The font transparent captions are drawn in: shared by the caption list, the region thread
// and the controller's subtitle font.
#pragma once

#include <cstdint>
#include <string>

// Name, character set, size in points, colour as 0x00BBGGRR, style bits (bold 1, italic 2)
// and the outline width (0 none, 1 normal, 2 thick).
struct TCaptionFont {
    enum : int { fsBold = 1, fsItalic = 2 };
    std::string Name = "Arial";
    int Charset = 1;
    int Size = 24;
    uint32_t Color = 0xFFFF;  // yellow
    int Style = fsBold;
    int Border = 1;
    bool operator==(const TCaptionFont&) const = default;
};
