// The code page of a subtitle file that is not Unicode: told by a character-set detector,
// Windows-1250 whenever the detector is unsure or names a Central-European page.
#pragma once

#include "qlib/TextCodec.h"

#include <string_view>

// The single-byte code page bytes (not UTF-8) were most likely written in.
TTextEncoding DetectSubtitleCodePage(std::string_view bytes);
