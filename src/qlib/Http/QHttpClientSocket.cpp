/*
 * Downloads one file per call on a TCurlTransfer that lives as long as the object. Download resets
 * the previous answer, sends fixed Accept, User-Agent and connection headers, and reports progress
 * through CancellableProgress on Cancel. Failures are kept in ConnectFailed and TransferError.
 */
#include "qlib/Http/QHttpClientSocket.h"

#include "qlib/Http/HttpRequest.h"
#include "qlib/Http/HttpUrl.h"

bool TQHttpClientSocket::Download(const std::string& url)
{
    Url = url;
    const THttpUrl parts = SplitHttpUrl(url, "Cannot parse rul ");
    Host = parts.Host;
    Path = parts.Path;
    ContentLength = 0;
    Header.clear();
    StatusCode = 0;
    ConnectFailed = false;
    TransferError.clear();
    Cancel = false;
    Buffer.Clear();
    auto status = [this](const std::string& text) {
        if (OnStatus)
            OnStatus(text);
    };

    const bool throughProxy = !ProxyHost.empty() && ProxyPort > 0;
    TTransferRequest request;
    request.Url = url;
    request.Get = !Post;
    request.Limits = Limits;
    // Through a proxy the proxy connection is kept alive; without one the server is asked to
    // close.
    request.Headers = {"Accept: */*", "User-Agent: Mozilla/4.7 [en] (Win98; I)",
                       throughProxy ? "Proxy-Connection: Keep-Alive" : "Connection: Close"};
    if (throughProxy)
        request.Proxy = ProxyHost + ":" + std::to_string(ProxyPort);
    request.Progress = CancellableProgress(Cancel, OnHttpProgress);

    status(RequestingText(Path, throughProxy));
    status("Sending socket data...");
    TTransferResult result = FTransfer.Perform(request);
    status("Sending socket data done");
    if (result.ConnectFailed) {
        ConnectFailed = true;
        TransferError = result.Error;
        // Without a proxy the status text always names port 80.
        status(ConnectFailedText(throughProxy ? ProxyHost : Host, throughProxy ? ProxyPort : 80));
        return false;
    }
    if (!result.Completed) {
        // A cancelled transfer is recorded as "cancelled" and posts no error status.
        TransferError = result.Cancelled ? "cancelled" : result.Error;
        if (!result.Cancelled)
            status("Error: " + result.Error);
        return false;
    }
    Header = result.Header;
    StatusCode = result.Status;
    // A missing length (-1) and an announced zero both become 0, which skips the length check
    // below.
    ContentLength = result.ContentLength > 0 ? result.ContentLength : 0;
    Buffer.Append(result.Body);
    return !Cancel && StatusCode < 400 && Buffer.Size() > 0 && (ContentLength == 0 || result.RawBytes == ContentLength);
}
