// The one debug-trace entry point of every program.
// Lines are discarded unless QORVA_TRACE names a file ("-" for standard error).
#pragma once

#include <string>
#include <string_view>

// Writes one trace line (a line end is added). Thread-safe; cheap when tracing is off.
void TraceLine(std::string_view line);

// printf-style trace: TraceFormat("[TClass.Method] value %d", 3).
void TraceFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True when QORVA_TRACE currently names a destination.
bool TraceEnabled();

// printf into a std::string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
