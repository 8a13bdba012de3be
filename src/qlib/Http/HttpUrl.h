// Splitting an address into the host and the path the request names.
#pragma once

#include <string>

struct THttpUrl {
    std::string Host;  // with ":port" when the address gives one
    std::string Path;  // without the leading "/"
};

// Everything up to "http://" or "https://" is dropped; the host runs to the first "/".
// Throws std::runtime_error(errorPrefix + url) when there is no "/" after the host.
THttpUrl SplitHttpUrl(const std::string& url, const std::string& errorPrefix);
