// Single-byte code pages: the characters of the bytes 0x80..0xFF of each legacy code page that
// text files may be written in.
#pragma once

#include "qlib/TextCodec.h"

#include <array>

// The code points of the bytes 0x80..0xFF of a single-byte encoding; nullptr for the Unicode
// ones. Unassigned bytes map to the control character of the same number, so that they
// survive a round trip.
const std::array<char16_t, 128>* CodePageTable(TTextEncoding encoding);
