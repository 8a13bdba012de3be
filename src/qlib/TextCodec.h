// Text encodings of the files the player reads and writes: UTF-8 (with or without a
// byte-order mark), UTF-16 and the legacy single-byte code pages. Strings inside are UTF-8.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The Windows pages and KOI8-R are converted by the tables of CodePages; the encodings after
// them, which a character-set detector may name for a file, by the C library's iconv.
enum class TTextEncoding {
    teUtf8, teUtf8Bom, teUtf16LE, teUtf16BE, teWindows1250,
    teWindows1251, teWindows1252, teWindows1253, teWindows1254, teWindows1255, teWindows1256,
    teWindows1257, teKoi8R,
    teWindows1258, teIso88593, teIso88594, teIso88595, teIso88596, teIso88597, teIso88598,
    teIso885910, teIso885915, teIbm855, teIbm866, teMacCyrillic, teTis620, teViscii,
    teShiftJis, teEucJp, teIso2022Jp, teGb18030, teIso2022Cn, teBig5, teEucTw, teUhc, teIso2022Kr
};

// The encoding's usual name ("UTF-8", "Windows-1251", "KOI8-R", "ISO-8859-7", "Shift_JIS").
std::string_view TextEncodingName(TTextEncoding encoding);

// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// Windows-1250 bytes to UTF-8; every byte maps to one character.
std::string Windows1250ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1250. Characters without a Windows-1250 byte become '?' and clear *fits.
std::string Utf8ToWindows1250(std::string_view utf8, bool* fits = nullptr);

// Detects a byte-order mark; returns its length (0 when none) and the encoding it names.
size_t DetectByteOrderMark(std::string_view bytes, TTextEncoding& encoding);

// UTF-16 without a byte-order mark: most units of the first bytes hold a NUL byte on the same
// side (ASCII text), the other side almost never; teUtf16LE or teUtf16BE, else false.
bool DetectUtf16WithoutMark(std::string_view bytes, TTextEncoding& encoding);

// Decodes file bytes to UTF-8: a byte-order mark wins, then valid UTF-8, else Windows-1250.
std::string DecodeText(std::string_view bytes, TTextEncoding* encoding = nullptr);
// The same for files that may be in any encoding: UTF-16 is recognised without a byte-order
// mark too, and the encoding of text that is not valid UTF-8 is chosen by legacyCodePage (a
// UTF-8 answer keeps the valid characters and makes each invalid byte U+FFFD).
std::string DecodeText(std::string_view bytes, TTextEncoding* encoding,
                       const std::function<TTextEncoding(std::string_view legacyBytes)>& legacyCodePage);

// Single-byte code-page bytes to UTF-8 and back (Windows-1250 for an encoding without a table
// of CodePages); characters without a byte in the code page become '?' and clear *fits.
std::string SingleByteToUtf8(std::string_view bytes, TTextEncoding encoding);
std::string Utf8ToSingleByte(std::string_view utf8, TTextEncoding encoding, bool* fits = nullptr);

// Bytes of any legacy encoding (a code-page table or iconv) to UTF-8; bytes that do not decode
// become U+FFFD.
std::string LegacyToUtf8(std::string_view bytes, TTextEncoding encoding);

// Encodes UTF-8 text as the given encoding (with its byte-order mark where it has one).
// *fits is cleared when a character had no place in the target encoding (it becomes '?').
std::string EncodeText(std::string_view utf8, TTextEncoding encoding, bool* fits = nullptr);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

// Decodes the code point at position (advancing it); invalid bytes yield U+FFFD and one byte.
char32_t NextCodePoint(std::string_view utf8, size_t& position);

// Number of characters (code points) of UTF-8 text.
size_t Utf8Length(std::string_view utf8);
