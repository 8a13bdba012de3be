// The one debug-trace entry point of every program.
// The destination is re-read from the environment so that tests can redirect it at run time.
#include "qlib/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Guards OpenPath and OpenFile, which every thread's TraceLine shares.
std::mutex TraceMutex;
std::string OpenPath;
FILE* OpenFile = nullptr;

std::string VFormat(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    char buffer[512];
    // Formats from a copy, because args is still needed when the text does not fit.
    int length = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (length < 0)
        return {};
    if (static_cast<size_t>(length) < sizeof buffer)
        return std::string(buffer, length);
    // Second pass for long text: a 600-character line measures 600, gets a 600-character string,
    // and is formatted again with room for the terminator.
    std::string text(length, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

} // namespace

bool TraceEnabled()
{
    const char* target = std::getenv("QORVA_TRACE");
    return target && *target;
}

void TraceLine(std::string_view line)
{
    const char* target = std::getenv("QORVA_TRACE");
    if (!target || !*target)
        return;
    std::lock_guard lock(TraceMutex);
    FILE* out = stderr;
    // "-" means standard error; any other value is a file name opened for appending.
    if (std::string_view(target) != "-") {
        if (OpenPath != target) {
            if (OpenFile)
                std::fclose(OpenFile);
            // The file is reopened only when the variable names another path.
            OpenFile = std::fopen(target, "a");
            OpenPath = target;
        }
        // A file that cannot be opened drops the line; OpenPath is already set, so no new attempt
        // is made until the path changes.
        if (!OpenFile)
            return;
        out = OpenFile;
    }
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    // Flushes every line, so a trace survives a crash.
    std::fflush(out);
}

void TraceFormat(const char* format, ...)
{
    if (!TraceEnabled())
        return;
    va_list args;
    va_start(args, format);
    std::string line = VFormat(format, args);
    va_end(args);
    TraceLine(line);
}

std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args);
    va_end(args);
    return text;
}
