/*
 * Keys a film by its bare file name and byte size; an unsized film gets none.
 */
#include "Settings/FilmMemoryKey.h"

#include "qlib/FileTools.h"

#include <algorithm>

std::optional<std::string> FilmMemoryKey(const std::string& film)
{
    auto size = FileSize(film);
    if (!size)
        return std::nullopt;
    std::string key = ExtractFileName(film) + ":" + std::to_string(*size);
    std::replace(key.begin(), key.end(), '=', '_');
    return key;
}
