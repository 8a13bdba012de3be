// The encoding of a subtitle file that is not valid UTF-8: told by a character-set detector,
// Windows-1250 whenever the detector is unsure or names a Central-European page.
#pragma once

#include "qlib/TextCodec.h"

#include <string_view>

// The encoding bytes that are not valid UTF-8 were most likely written in: UTF-8 still when
// only a few bytes stray from it, else a code page (read by DecodeText).
TTextEncoding DetectSubtitleCodePage(std::string_view bytes);
