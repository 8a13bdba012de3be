// THttpOutputData: what a request says about itself — the method, the path and a table of
// thirteen headers, each sent when enabled or given a value of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class THttpOutputData {
public:
    static constexpr int HeaderCount = 13;
    enum THeader {
        hUserAgent, hAccept, hAcceptLanguage, hAcceptEncoding, hAcceptCharset, hKeepAlive, hConnection,
        hContentType, hReferer, hCookie, hPragma, hCacheControl, hContentLength
    };
    static const char* const HeaderNames[HeaderCount];
    static const char* const HeaderDefaults[HeaderCount];
    static constexpr uint16_t DefaultEnabled = 77;  // User-Agent, Accept-Language, Accept-Encoding, Connection

    uint16_t Enabled = DefaultEnabled;             // bit n enables header n
    std::array<std::string, HeaderCount> Values;   // empty: the default
    std::string Version = "1.1";
    bool Post = true;
    std::string ServerName;
    std::string Path;
    std::vector<std::string> PostData;             // body lines, joined with line feeds
    std::string Request;                           // the text Build made last

    bool Sends(int header) const { return (Enabled >> header & 1) || !Values[size_t(header)].empty(); }
    std::string Value(int header) const;           // its own value, else the default
    std::string Body() const;
    // The request text; throws std::runtime_error "ServerName cannot be empty!" without a server.
    std::string Build();
};
