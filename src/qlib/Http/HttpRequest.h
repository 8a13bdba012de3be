// THttpRequest: the banner manager's HTTP client. Builds its request from THttpOutputData,
// keeps the connection to the same host open, follows redirects and undoes chunked and gzip
// encodings; the body lands in Buffer.
#pragma once

#include "qlib/Http/CurlTransfer.h"
#include "qlib/Http/HttpOutputData.h"
#include "qlib/Http/SocketBuffer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

// A response the client cannot take (for example neither a length nor chunks).
class EHttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class THttpRequest {
public:
    THttpOutputData OutputData;
    THttpLimits Limits;
    std::string Url, Host, Path;
    bool Get = true;
    std::string ProxyHost;
    int ProxyPort = 0;
    int64_t ContentLength = 0;     // announced (decoded size for gzip bodies); 0 unknown
    long StatusCode = 0;           // the last response's HTTP status; 0 before one arrived
    std::string Header;            // the response header, lower case
    std::atomic<bool> Cancel{false};
    bool Gzip = false, OctetStream = false, Chunked = false, ChunkedIsDone = false;
    TSocketBuffer Buffer;          // the body
    long NewConnections = 0;       // connections the last request opened (0: one was reused)

    std::function<void(const std::string& text)> OnStatus;
    THttpProgressEvent OnHttpProgress;

    // True when a whole, non-empty body of the announced length arrived. Throws
    // std::runtime_error "Cannot parse url ..." and EHttpError for responses it cannot take.
    bool SendUrlRequest(const std::string& url, bool get);
    void Close() { FTransfer.CloseConnection(); }

private:
    void Status(const std::string& text) const;
    TCurlTransfer FTransfer;
};

// The text every request status starts with; shared by both clients.
std::string ConnectFailedText(const std::string& host, int port);
std::string RequestingText(const std::string& path, bool throughProxy);
