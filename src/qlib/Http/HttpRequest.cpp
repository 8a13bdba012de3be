/*
 * Runs the banner manager's requests through one TCurlTransfer that lives as long as the object.
 * SendUrlRequest clears the previous response's state and splits the address. It turns the
 * THttpOutputData headers and POST lines into a curl request, performs it, and reads status, flags
 * and length from the lower-cased response header. Status texts reach OnStatus at each stage;
 * progress and cancellation go through CancellableProgress with the shared Cancel flag.
 */
#include "qlib/Http/HttpRequest.h"

#include "qlib/Http/HttpUrl.h"
#include "qlib/TextTools.h"

#include <cstdio>
#include <utility>

namespace {

// The host and port a request connects to; the host part of an address may name the port.
std::pair<std::string, int> HostAndPort(const std::string& url, const std::string& host)
{
    // The last colon names a port only when no "]" follows it: "[::1]:8080" gives port 8080, while
    // "[::1]" keeps the whole host on the default port.
    size_t colon = host.rfind(':');
    if (colon != std::string::npos && host.find(']', colon) == std::string::npos)
        if (auto port = ParseInteger(host.substr(colon + 1)))
            return {host.substr(0, colon), int(*port)};
    return {host, url.rfind("https://", 0) == 0 ? 443 : 80};
}

} // namespace

std::string ConnectFailedText(const std::string& host, int port)
{
    char text[512];
    // Longer host names are cut to fit the 512-byte text.
    std::snprintf(text, sizeof text, "Socket connecting Failed. Host = \"%s\", Port = %d", host.c_str(), port);
    return text;
}

std::string RequestingText(const std::string& path, bool throughProxy)
{
    return "Requesting file \"" + path + (throughProxy ? "\" using proxy..." : "\"...");
}

void THttpRequest::Status(const std::string& text) const
{
    if (OnStatus)
        OnStatus(text);
}

bool THttpRequest::SendUrlRequest(const std::string& url, bool get)
{
    // Every field the previous response set is reset, so a failed request leaves none of its
    // values behind.
    Buffer.Clear();
    Gzip = OctetStream = Chunked = ChunkedIsDone = false;
    ContentLength = 0;
    Header.clear();
    Cancel = false;
    NewConnections = 0;
    StatusCode = 0;

    const THttpUrl parts = SplitHttpUrl(url, "Cannot parse url ");
    Url = url;
    Host = parts.Host;
    Path = parts.Path;
    Get = get;
    OutputData.ServerName = Host;
    OutputData.Path = Path;
    OutputData.Post = !get;

    TTransferRequest request;
    request.Url = url;
    request.Get = get;
    request.Body = OutputData.Body();
    request.Limits = Limits;
    // A proxy is used only when both its host and a positive port are set.
    const bool throughProxy = !ProxyHost.empty() && ProxyPort > 0;
    if (throughProxy)
        request.Proxy = ProxyHost + ":" + std::to_string(ProxyPort);
    for (int header = 0; header < THttpOutputData::HeaderCount; ++header) {
        if (!OutputData.Sends(header) || header == THttpOutputData::hContentLength)
            continue;  // curl counts the body itself
        if (header == THttpOutputData::hAcceptEncoding)
            request.Decode = true;  // only the encodings curl can undo are offered
        else
            request.Headers.push_back(std::string(THttpOutputData::HeaderNames[header]) + ": " +
                                      OutputData.Value(header));
    }
    request.Progress = CancellableProgress(Cancel, OnHttpProgress);

    Status(RequestingText(Path, throughProxy));
    // Build throws on an empty host before anything is sent; its text is kept in
    // OutputData.Request only.
    OutputData.Build();
    Status("Sending socket data...");
    TTransferResult result = FTransfer.Perform(request);
    NewConnections = result.NewConnections;
    Status("Sending socket data done");

    // A cancelled request ends without any status text.
    if (Cancel || result.Cancelled)
        return false;
    if (result.ConnectFailed) {
        auto [host, port] = throughProxy ? std::pair(ProxyHost, ProxyPort) : HostAndPort(url, Host);
        Status(ConnectFailedText(host, port));
        return false;
    }
    if (!result.Completed) {
        Status("Error: " + result.Error);
        return false;
    }
    StatusCode = result.Status;
    Header = LowerCase(result.Header);
    // The header is lower case here, so these searches ignore the server's spelling.
    Gzip = Header.find("content-encoding: gzip") != std::string::npos;
    OctetStream = Header.find("content-type: application/octet-stream") != std::string::npos;
    if (result.ContentLength >= 0) {
        ContentLength = result.ContentLength;
    } else if (Header.find("chunked") != std::string::npos) {
        Chunked = true;
        Status("Warning: detected chunked string in header");
    } else {
        // With no announced length and no "chunked" anywhere in the header, the response is
        // refused with an exception.
        throw EHttpError("Error: Unsupported Transfer-Encoding!");
    }
    ChunkedIsDone = true;
    // RawBytes counts wire bytes, so for a gzip body it is compared with the compressed length
    // announced.
    if (result.ContentLength >= 0 && result.RawBytes != result.ContentLength)
        return false;
    Buffer.Append(result.Body);
    // After decoding, the gzip body's decoded size replaces the announced length.
    if (Gzip)
        ContentLength = int64_t(Buffer.Size());
    return Buffer.Size() > 0;
}
