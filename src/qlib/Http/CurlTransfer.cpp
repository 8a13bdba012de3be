/*
 * Performs one HTTP or HTTPS exchange on a reused libcurl easy handle and collects the body and
 * final header into a TTransferResult under the request's limits. Perform resets the handle, sets
 * every option anew and points libcurl's write, header and progress callbacks at a TReceiving that
 * links request and result. A callback stops the exchange by returning something other than what
 * libcurl expects, once a cap is passed or Progress declines. Afterwards, status, lengths and
 * connection count are read back and the error is put in words. CloseConnection swaps in a fresh
 * handle.
 */
#include "qlib/Http/CurlTransfer.h"

#include <curl/curl.h>

#include <mutex>
#include <stdexcept>

namespace {

// Links one Perform's request and result to the callbacks. The flags tell a cut by the body or
// header cap apart from other aborts.
struct TReceiving {
    const TTransferRequest* Request;
    TTransferResult* Result;
    bool TooLarge = false;
    bool HeaderTooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* context)
{
    auto& receiving = *static_cast<TReceiving*>(context);
    const size_t bytes = size * count;
    // Returning 0 instead of bytes makes libcurl fail with a write error; TooLarge lets Perform
    // report the cap instead.
    if (receiving.Result->Body.size() + bytes > receiving.Request->Limits.MaxBodyBytes) {
        receiving.TooLarge = true;
        return 0;  // ends the exchange before the memory goes
    }
    receiving.Result->Body.append(data, bytes);
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* context)
{
    auto& receiving = *static_cast<TReceiving*>(context);
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    // Each status line starts a new header block. After a redirect only the final response's
    // header is kept and counted against MaxHeaderBytes.
    if (line.rfind("HTTP/", 0) == 0)
        receiving.Result->Header.clear();  // a redirect's header gives way to the next one
    if (receiving.Result->Header.size() + bytes > receiving.Request->Limits.MaxHeaderBytes) {
        receiving.HeaderTooLarge = true;
        return 0;
    }
    receiving.Result->Header.append(line);
    return bytes;
}

int OnProgress(void* context, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto& receiving = *static_cast<TReceiving*>(context);
    // Progress is not asked before the first byte arrives. A false answer sets Cancelled, and the
    // nonzero return aborts the transfer.
    if (receiving.Request->Progress && now > 0 && !receiving.Request->Progress(total, now)) {
        receiving.Result->Cancelled = true;
        return 1;
    }
    return 0;
}

// Why an exchange ended early, in the words of the limit that ended it; curl's own message
// for anything else.
std::string FailureText(CURL* curl, CURLcode code, const THttpLimits& limits, const char* curlText)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: {
        double seconds = 0, connected = 0;
        curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME, &seconds);
        curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME, &connected);
        // libcurl reports all three time limits under one code, so the times tell them apart.
        // Total time at TotalSeconds means the overall limit; no connect time means the connect
        // timeout; otherwise it is the stall limit.
        if (seconds >= double(limits.TotalSeconds))
            return "the request took longer than " + std::to_string(limits.TotalSeconds) + " s";
        if (connected <= 0)
            return "no connection within " + std::to_string(limits.ConnectTimeoutSeconds) + " s";
        return "the peer sent under a byte a second for " + std::to_string(limits.StallSeconds) + " s";
    }
    case CURLE_TOO_MANY_REDIRECTS:
        return "more than " + std::to_string(limits.MaxRedirects) + " redirects";
    case CURLE_UNSUPPORTED_PROTOCOL: {
        long redirects = 0;
        char* target = nullptr;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &target);
        if (redirects > 0 && target) {
            const std::string to = target;
            return "a redirect to \"" + to + "\" was refused: " +
                   (to.rfind("http://", 0) == 0 ? "never from https down to http" : "only http and https are followed");
        }
        return curlText;
    }
    default:
        return curlText;
    }
}

bool IsConnectFailure(CURLcode code)
{
    return code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
           code == CURLE_COULDNT_RESOLVE_PROXY;
}

} // namespace

// The lambda refers to cancel and event, so both must outlive it. stop starts from cancel and is
// handed to the event; if it is true afterwards, cancel is set and false is returned, which makes
// OnProgress end the exchange.
std::function<bool(int64_t, int64_t)> CancellableProgress(std::atomic<bool>& cancel, const THttpProgressEvent& event)
{
    return [&cancel, &event](int64_t length, int64_t received) {
        bool stop = cancel;
        if (event)
            event(length, stop, received);
        if (stop)
            cancel = true;
        return !stop;
    };
}

struct TCurlTransfer::TState {
    CURL* Handle = nullptr;
};

TCurlTransfer::TCurlTransfer() : FState(std::make_unique<TState>())
{
    // curl_global_init is not thread-safe, so it runs once per process however many transfers are
    // made.
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    FState->Handle = curl_easy_init();
    if (!FState->Handle)
        throw std::runtime_error("libcurl could not make a handle");
}

TCurlTransfer::~TCurlTransfer()
{
    curl_easy_cleanup(FState->Handle);
}

void TCurlTransfer::CloseConnection()
{
    // A fresh handle drops the kept-alive connection; the options are set for every exchange.
    curl_easy_cleanup(FState->Handle);
    FState->Handle = curl_easy_init();
    if (!FState->Handle)
        throw std::runtime_error("libcurl could not make a handle");
}

TTransferResult TCurlTransfer::Perform(const TTransferRequest& request)
{
    TTransferResult result;
    TReceiving receiving{&request, &result};
    CURL* curl = FState->Handle;
    // curl_easy_reset clears the previous exchange's options but keeps its open connection for
    // reuse.
    curl_easy_reset(curl);

    curl_slist* headers = nullptr;
    for (const auto& header : request.Headers)
        headers = curl_slist_append(headers, header.c_str());

    const bool secure = request.Url.rfind("https://", 0) == 0;
    curl_easy_setopt(curl, CURLOPT_URL, request.Url.c_str());
    // Only http and https are accepted, for the first URL and for every redirect.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect may lead from plain HTTP to HTTPS, never back.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, request.Limits.MaxRedirects);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // An abandoned exchange must not wait for a name lookup that may take many seconds.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
    // At most one connection is kept.
    curl_easy_setopt(curl, CURLOPT_MAXCONNECTS, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, request.Limits.ConnectTimeoutSeconds);
    // Together with LOW_SPEED_TIME: under one byte a second for StallSeconds ends the exchange as
    // a timeout.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.Limits.StallSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, request.Limits.TotalSeconds);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // An announced length above the cap is refused before a byte of the body is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.Limits.MaxBodyBytes));
    if (request.Decode)
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    if (!request.Limits.CaFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.Limits.CaFile.c_str());
    if (!request.Proxy.empty())
        curl_easy_setopt(curl, CURLOPT_PROXY, request.Proxy.c_str());
    else
        curl_easy_setopt(curl, CURLOPT_PROXY, "");  // not the environment's proxy either
    if (!request.Get) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.Body.size()));
        // The size is set first so the body may contain zero bytes; COPYPOSTFIELDS takes its own
        // copy.
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.Body.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receiving);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &receiving);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &receiving);
    // Without this, libcurl never calls OnProgress.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // libcurl writes details here; when it stays empty, curl_easy_strerror's text is used instead.
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

    const CURLcode code = curl_easy_perform(curl);
    // The header list must live through curl_easy_perform, so it is freed only afterwards.
    curl_slist_free_all(headers);

    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.Status);
    curl_off_t length = -1, raw = 0;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &raw);
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &result.NewConnections);
    result.ContentLength = length;
    result.RawBytes = raw;
    // Completed and Error are set separately: an exchange cut by a cap is not completed, and Error
    // names the cap.
    result.Completed = code == CURLE_OK;
    result.ConnectFailed = IsConnectFailure(code);
    // A body refused for its announced length and one cut while arriving give the same message.
    if (receiving.TooLarge || code == CURLE_FILESIZE_EXCEEDED)
        result.Error = "the body is larger than " + std::to_string(request.Limits.MaxBodyBytes) + " bytes";
    else if (receiving.HeaderTooLarge)
        result.Error = "the header is larger than " + std::to_string(request.Limits.MaxHeaderBytes) + " bytes";
    else if (code != CURLE_OK)
        result.Error = FailureText(curl, code, request.Limits, *error ? error : curl_easy_strerror(code));
    return result;
}
