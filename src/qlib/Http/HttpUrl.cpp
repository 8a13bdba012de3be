#include "qlib/Http/HttpUrl.h"

#include <stdexcept>

THttpUrl SplitHttpUrl(const std::string& url, const std::string& errorPrefix)
{
    std::string rest = url;
    for (const char* scheme : {"https://", "http://"}) {
        size_t found = rest.find(scheme);
        if (found != std::string::npos) {
            rest = rest.substr(found + std::string(scheme).size());
            break;
        }
    }
    size_t slash = rest.find('/');
    if (slash == std::string::npos)
        throw std::runtime_error(errorPrefix + url);
    return {rest.substr(0, slash), rest.substr(slash + 1)};
}
