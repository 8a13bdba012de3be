// A file's modification time set to a local date and time, for tests of what shows it.
#pragma once

#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

inline bool SetLocalModificationTime(const std::string& file, int year, int month, int day, int hour, int minute,
                                     int second)
{
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    when.tm_isdst = -1;
    std::time_t stamp = std::mktime(&when);
    struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
    return utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
}
