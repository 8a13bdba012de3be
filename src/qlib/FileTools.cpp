// File and path helpers shared by every program.
#include "qlib/FileTools.h"

#include <cerrno>
#include <fstream>
#include <openssl/evp.h>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::optional<std::string> ReadFileBytes(const std::string& path, uint64_t maxBytes)
{
    // O_NONBLOCK: opening a FIFO or a device must not wait; only regular files are read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    // The checks run on the open descriptor, so the file examined is the file read. A size above
    // maxBytes fails before any byte is read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || uint64_t(info.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    // The buffer is sized from fstat, so an unchanged file needs no reallocation; done counts the
    // bytes read so far.
    bytes.resize(size_t(info.st_size));
    size_t done = 0;
    char probe[4096];
    while (true) {
        // Once the size fstat gave is read, a small read tells whether the file has grown
        // since; only then does the buffer grow (up to the limit).
        bool full = done == bytes.size();
        if (full && bytes.size() >= maxBytes)
            break;
        // Example: maxBytes 10000 and a 6000-byte file. Reads fill the 6000 bytes, then a probe
        // asks for up to 4000 more. A result of 0 means the file did not grow. If the file grew by
        // 500, those bytes are appended and the next probe asks for at most 3500.
        size_t want = full ? std::min<uint64_t>(sizeof probe, maxBytes - bytes.size()) : bytes.size() - done;
        ssize_t got = ::read(fd, full ? probe : bytes.data() + done, want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        // End of file. A file that shrank also ends here, and the resize below drops the unread
        // tail.
        if (got == 0)
            break;
        if (full)
            bytes.append(probe, size_t(got));
        done += size_t(got);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

namespace {

// A temporary that no write of ours can still be busy with.
constexpr time_t StaleTemporarySeconds = 3600;

// Removes the temporaries of a file that writers killed before their rename left behind:
// ".NAME.XXXXXX" as WriteFileAtomic makes them, regular files of this user, untouched for
// StaleTemporarySeconds.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name)
{
    // A path without a slash means the current folder, matching the "./" WriteFileAtomic puts
    // before such names.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    const std::string prefix = "." + name + ".";
    const time_t now = std::time(nullptr);
    while (dirent* entry = ::readdir(dir)) {
        std::string_view entryName = entry->d_name;
        // mkstemp turns XXXXXX into six characters, so only names exactly six longer than the
        // prefix qualify.
        if (entryName.size() != prefix.size() + 6 || !entryName.starts_with(prefix))
            continue;
        struct stat info {};
        // Links are not followed. Only regular files owned by this effective user and unchanged
        // for over StaleTemporarySeconds are removed.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid() && now - info.st_mtime > StaleTemporarySeconds)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

// On failure errno tells why (ENOSPC for a full disk). After a write, the temporaries of path
// that writers killed long ago left behind are removed.
bool WriteFileAtomic(const std::string& path, std::string_view bytes)
{
    std::string folder = ExtractFilePath(path);
    // The temporary lies in the target's folder so the rename stays within one file system;
    // "a/b.srt" gives "a/.b.srt.XXXXXX".
    std::string pattern = (folder.empty() ? std::string("./") : folder) + "." + ExtractFileName(path) + ".XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    bool ok = true;
    // A short write loops on the remainder. A result of 0 or an error other than EINTR ends the
    // loop with ok false.
    for (size_t done = 0; ok && done < bytes.size();) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        ok = wrote > 0;
        if (ok)
            done += size_t(wrote);
    }
    struct stat original {};
    // A new file gets 0644. An existing one keeps all its mode bits, including set-id and sticky
    // (07777).
    mode_t mode = ::stat(path.c_str(), &original) == 0 ? (original.st_mode & 07777) : 0644;
    ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // close runs even after an earlier failure, and a failing close also fails the write.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(pattern.c_str(), path.c_str()) == 0) {
        RemoveStaleTemporaries(folder, ExtractFileName(path));
        return true;
    }
    // errno is saved around unlink, so the caller sees why the write or rename failed, not
    // unlink's result.
    int error = errno;
    ::unlink(pattern.c_str());
    errno = error;
    return false;
}

std::string UnusedStampedName(const std::string& path, const std::string& tag)
{
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
    std::string name = path + tag + stamp;
    // The stamp has one-second resolution, so a second copy within the same second gets "-2", then
    // "-3", and so on.
    for (int n = 2; ::access(name.c_str(), F_OK) == 0; ++n)
        name = path + tag + stamp + "-" + std::to_string(n);
    return name;
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<uint64_t> FileSize(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return uint64_t(info.st_size);
}

std::string FileStamp(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    // Two stamps differ when the file is replaced (new inode, as after WriteFileAtomic's rename)
    // or rewritten in place (size or nanosecond mtime).
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

std::string ExtractFileName(std::string_view path)
{
    size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtractFilePath(std::string_view path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ExtractFileExt(std::string_view path)
{
    // The search finds the last '.' or '/'. A slash there means any dot belongs to a folder, so
    // "a.d/b" gives "".
    size_t dot = path.find_last_of("./");
    if (dot == std::string_view::npos || path[dot] != '.')
        return {};
    return std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension)
{
    // The same rule as ExtractFileExt: only a dot in the last path component is cut, so "a.d/b"
    // gains the extension without losing ".d".
    size_t dot = path.find_last_of("./");
    if (dot != std::string_view::npos && path[dot] == '.')
        path = path.substr(0, dot);
    return std::string(path) + std::string(extension);
}

std::string ExpandFileName(std::string_view path)
{
    if (path.empty())
        return {};
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(path), error);
    if (error)
        return std::string(path);
    std::string result = absolute.lexically_normal().string();
    // lexically_normal turns "x/a/." into "x/a/". That trailing slash is dropped unless the input
    // ended with one, and a lone "/" is kept.
    if (result.size() > 1 && result.back() == '/' && path.back() != '/')
        result.pop_back();
    return result;
}

std::string IncludeTrailingSeparator(std::string_view folder)
{
    std::string result(folder);
    if (result.empty() || result.back() != '/')
        result += '/';
    return result;
}

std::string NativePath(std::string_view storedPath)
{
    std::string result(storedPath);
    for (char& c : result)
        if (c == '\\')
            c = '/';
    return result;
}

bool IsReadOnlyFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    // Read-only when no write bit is set for anyone, or when access() denies this process write
    // permission.
    return (info.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

std::string FileSha256(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    char block[65536];
    // The last partial block makes read() fail but leaves gcount() above 0, so it is still hashed
    // before the loop ends.
    while (file.read(block, sizeof block) || file.gcount() > 0)
        EVP_DigestUpdate(context, block, size_t(file.gcount()));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    std::string hex;
    char pair[3];
    // SHA-256's 32 digest bytes become 64 hex characters.
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}
