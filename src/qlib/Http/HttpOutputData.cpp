/*
 * Turns the request description into HTTP request text: a header goes out when its bit in Enabled
 * is set or it has a value of its own, carrying that value or the table's default. The POST lines
 * become one body. Build writes Content-Length into Values, so the count stays as an own value for
 * later builds.
 */
#include "qlib/Http/HttpOutputData.h"

#include <stdexcept>

const char* const THttpOutputData::HeaderNames[HeaderCount] = {
    "User-Agent", "Accept", "Accept-Language", "Accept-Encoding", "Accept-Charset", "Keep-Alive", "Connection",
    "Content-Type", "Referer", "Cookie", "Pragma", "Cache-Control", "Content-Length"};

const char* const THttpOutputData::HeaderDefaults[HeaderCount] = {
    "Mozilla/4.0 (compatible; MSIE 6.0)", "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*",
    "en,en-us;q=0.7", "gzip,deflate,sdch", "ISO-8859-2,utf-8;q=0.7,*;q=0.3", "300", "close", "text/plain", "", "",
    "no-cache", "no-cache", ""};

std::string THttpOutputData::Value(int header) const
{
    const std::string& own = Values[size_t(header)];
    // An own value of "" cannot be told from none, so it falls back to the default.
    return own.empty() ? HeaderDefaults[header] : own;
}

std::string THttpOutputData::Body() const
{
    std::string body;
    for (size_t i = 0; i < PostData.size(); ++i)
        body += (i ? "\n" : "") + PostData[i];
    return body;
}

std::string THttpOutputData::Build()
{
    if (ServerName.empty())
        throw std::runtime_error("ServerName cannot be empty!");
    const std::string body = Body();
    if (!PostData.empty())
        Values[hContentLength] = std::to_string(body.size());
    // A path without a leading slash gets one: Path "a/b" with Post false gives "GET /a/b
    // HTTP/1.1".
    Request = std::string(Post ? "POST " : "GET ") + (Path.rfind('/', 0) == 0 ? "" : "/") + Path + " HTTP/" +
              Version + "\r\nHost: " + ServerName + "\r\n";
    for (int header = 0; header < HeaderCount; ++header)
        if (Sends(header))
            Request += std::string(HeaderNames[header]) + ": " + Value(header) + "\r\n";
    Request += "\r\n";
    if (!PostData.empty())
        Request += body + "\r\n";
    return Request;
}
