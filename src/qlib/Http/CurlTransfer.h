// TCurlTransfer: one HTTP exchange on libcurl, on a handle that keeps its connection to the
// same host open between exchanges. Bounds every wait and every byte that comes back.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct THttpLimits {
    size_t MaxBodyBytes = 64 * 1024 * 1024;  // after decoding
    size_t MaxHeaderBytes = 64 * 1024;       // all header lines of one response
    long ConnectTimeoutSeconds = 15;
    long StallSeconds = 30;                  // under a byte a second for this long ends the exchange
    // The whole exchange, redirects included: a peer that trickles bytes just fast enough to
    // never stall still ends here (64 MB at 110 kB/s fits).
    long TotalSeconds = 600;
    long MaxRedirects = 5;
    std::string CaFile;                      // certificates to trust; empty: the system's store
};

struct TTransferRequest {
    std::string Url;
    bool Get = true;
    std::string Body;                        // sent with POST
    std::vector<std::string> Headers;        // "Name: value"
    bool Decode = false;                     // advertise and undo the encodings curl knows
    std::string Proxy;                       // "host:port", empty for none
    THttpLimits Limits;
    // Called as bytes arrive with the announced length (0 unknown); false cancels.
    std::function<bool(int64_t contentLength, int64_t received)> Progress;
};

struct TTransferResult {
    bool Completed = false;                  // a whole response arrived
    bool ConnectFailed = false;              // no connection (or name) to the host
    bool Cancelled = false;
    std::string Error;                       // why it did not complete
    long Status = 0;
    std::string Header;                      // the last response's header lines
    std::string Body;                        // decoded
    int64_t ContentLength = -1;              // announced, -1 when not
    int64_t RawBytes = 0;                    // body bytes as they came over the wire
    long NewConnections = 0;                 // 0 when a kept-alive connection served it
};

// The progress event of both clients: the announced length (0 unknown) and the bytes so far;
// setting cancel ends the request.
using THttpProgressEvent = std::function<void(int64_t contentLength, bool& cancel, int64_t received)>;

// A request's Progress that reports through event and stops once cancel is set, by the event
// or by another thread.
std::function<bool(int64_t, int64_t)> CancellableProgress(std::atomic<bool>& cancel, const THttpProgressEvent& event);

class TCurlTransfer {
public:
    TCurlTransfer();
    ~TCurlTransfer();
    TCurlTransfer(const TCurlTransfer&) = delete;
    TCurlTransfer& operator=(const TCurlTransfer&) = delete;

    TTransferResult Perform(const TTransferRequest& request);
    void CloseConnection();                  // the next exchange connects anew

private:
    struct TState;
    std::unique_ptr<TState> FState;
};
