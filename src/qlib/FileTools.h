// File and path helpers shared by every program: whole-file reads with a size limit,
// replacing writes through a temporary file and a rename, and the path pieces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reads a whole regular file; nullopt when it is missing, not a regular file (a FIFO or a
// device is never waited for), unreadable or larger than maxBytes.
std::optional<std::string> ReadFileBytes(const std::string& path, uint64_t maxBytes = UINT64_MAX);

// Replaces (or creates) path with bytes: written to a temporary file in the same folder,
// flushed to disk and renamed over the original, so readers never see half a file.
// The original's permission bits are kept. False (and the original untouched) on failure.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

// Read-only in the sense of the file's attributes too: root may write anything, but a file
// without write permission bits is meant to stay as it is. False for a missing file.
bool IsReadOnlyFile(const std::string& path);

// A name beside path for a copy kept aside: path + tag + "-yyyymmdd-hhmmss" (local time), with
// "-2", "-3", … added while that name is taken.
std::string UnusedStampedName(const std::string& path, const std::string& tag);

bool FileExists(const std::string& path);      // a regular file (or a link to one)
bool DirectoryExists(const std::string& path);
std::optional<uint64_t> FileSize(const std::string& path);
// What tells a file's content apart on disk without reading it (device, inode, size and
// modification time); "" when it is no regular file.
std::string FileStamp(const std::string& path);
// The SHA-256 digest of a file as lower-case hex; empty when it cannot be read.
std::string FileSha256(const std::string& path);

std::string ExtractFileName(std::string_view path);  // "a/b.srt" -> "b.srt"
std::string ExtractFilePath(std::string_view path);  // "a/b.srt" -> "a/" (with the separator)
std::string ExtractFileExt(std::string_view path);   // "a/b.srt" -> ".srt" ("" when none)
std::string ChangeFileExt(std::string_view path, std::string_view extension);
std::string ExpandFileName(std::string_view path);   // absolute, "." and ".." folded
std::string IncludeTrailingSeparator(std::string_view folder);

// Converts the backslashes of a path stored in a data format to this system's separators.
std::string NativePath(std::string_view storedPath);
