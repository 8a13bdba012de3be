// TQHttpClientSocket: the updater's plain downloader — one GET (or POST) per call, the whole
// body in Buffer, checked against the announced length.
#pragma once

#include "qlib/Http/CurlTransfer.h"
#include "qlib/Http/SocketBuffer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class TQHttpClientSocket {
public:
    THttpLimits Limits;
    std::string Url, Host, Path;
    bool Post = false;
    std::string ProxyHost;
    int ProxyPort = 0;
    int64_t ContentLength = 0;     // announced; 0 unknown
    std::string Header;            // the response header as it came
    long StatusCode = 0;           // the answer's HTTP status; 0 without an answer
    bool ConnectFailed = false;    // no connection to the host
    std::string TransferError;     // why no whole answer came; "" when one did
    std::atomic<bool> Cancel{false};
    TSocketBuffer Buffer;          // the body

    std::function<void(const std::string& text)> OnStatus;
    THttpProgressEvent OnHttpProgress;

    // True when not cancelled and a non-empty body of the announced length arrived with a
    // status below 400 (an error page is not the file asked for). Throws
    // std::runtime_error "Cannot parse rul ..." for an address without a path.
    bool Download(const std::string& url);
    void Close() { FTransfer.CloseConnection(); }

private:
    TCurlTransfer FTransfer;
};
