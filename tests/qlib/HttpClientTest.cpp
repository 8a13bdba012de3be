// The HTTP clients against a real local server: framing, encodings, redirects, keep-alive,
// HTTPS verification, hostile answers, and the task's retry policy.
#include "qlib/Http/BaseHttpTask.h"
#include "qlib/Http/HttpRequest.h"
#include "qlib/Http/QHttpClientSocket.h"
#include "support/LocalHttpServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// A port nothing listens on.
int ClosedPort()
{
    // Binding to port 0 with a zeroed address lets the kernel pick a free loopback port.
    // getsockname reads that port back, and the socket is then closed, so a later connect to it is
    // refused.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Hostile peers and the words each client must end with; every one of them is bounded by a
// limit of THttpLimits, none by the test's patience.
const struct {
    // Reason is the text after "Error: " in the client's last status line. It is also the text
    // after the "qorva http: " prefix in the command's stderr.
    const char* Path;
    const char* Reason;
} HostilePeers[] = {
    {"/endless-headers", "the header is larger than 65536 bytes"},
    {"/huge10g", "the body is larger than 67108864 bytes"},
    {"/gzipbomb", "the body is larger than 67108864 bytes"},
    {"/loop", "more than 5 redirects"},
    {"/file-redirect", "a redirect to \"file:///etc/passwd\" was refused: only http and https are followed"},
    {"/reset", "Recv failure: Connection reset by peer"},
};

// Holds what one request produced: its return value, the body left in the buffer, and every status
// line in order. Tests use it to check the last status after a failure.
struct TRecordedRequest {
    bool Ok = false;
    std::string Body;
    std::vector<std::string> Statuses;
};

// OnStatus is replaced on every call, so status lines from an earlier request never land in this
// record.
TRecordedRequest Fetch(THttpRequest& request, const std::string& url)
{
    TRecordedRequest result;
    request.OnStatus = [&result](const std::string& text) { result.Statuses.push_back(text); };
    result.Ok = request.SendUrlRequest(url, true);
    // The buffer is read even when the request failed; the hostile-answer tests expect it to be
    // empty then.
    result.Body = request.Buffer.AsString();
    return result;
}

} // namespace

TEST(HttpOutputData, BuildsTheRequestFromTheHeaderTable)
{
    THttpOutputData data;
    // Build throws while the server name and path are still unset.
    EXPECT_THROW(data.Build(), std::runtime_error);
    data.ServerName = "example.invalid";
    data.Path = "download/info.xml";
    data.Post = false;
    // With the default header table, Build adds the missing leading slash to Path, writes the
    // fixed browser-like headers and ends with Connection: close.
    EXPECT_EQ(data.Build(), "GET /download/info.xml HTTP/1.1\r\nHost: example.invalid\r\n"
                            "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0)\r\n"
                            "Accept-Language: en,en-us;q=0.7\r\nAccept-Encoding: gzip,deflate,sdch\r\n"
                            "Connection: close\r\n\r\n");
    data.Post = true;
    data.Path = "/form";
    // Clearing Enabled drops the default headers, but Host is still written, and so is Cookie,
    // which was given a value. The post lines are joined with \n, so Content-Length is 3 + 1 + 3 =
    // 7; the trailing \r\n is not counted.
    data.Enabled = 0;
    data.Values[THttpOutputData::hCookie] = "a=1";
    data.PostData = {"one", "two"};
    EXPECT_EQ(data.Build(), "POST /form HTTP/1.1\r\nHost: example.invalid\r\nCookie: a=1\r\n"
                            "Content-Length: 7\r\n\r\none\ntwo\r\n");
}

TEST(HttpRequest, FramingEncodingsAndKeepAlive)
{
    LocalHttpServer server;
    ASSERT_GT(server.Port, 0);
    THttpRequest request;
    // Asking for keep-alive is what lets the next request to the same host reuse the socket.
    // NewConnections counts only the connections opened by the latest request.
    request.OutputData.Values[THttpOutputData::hConnection] = "keep-alive";

    auto plain = Fetch(request, server.Url("/plain"));
    EXPECT_TRUE(plain.Ok);
    EXPECT_EQ(plain.Body, "hello world");
    EXPECT_EQ(request.ContentLength, 11);
    // The status line names the last path segment, without its slash.
    EXPECT_EQ(plain.Statuses.front(), "Requesting file \"plain\"...");
    EXPECT_EQ(request.NewConnections, 1);
    EXPECT_TRUE(Fetch(request, server.Url("/plain")).Ok);
    EXPECT_EQ(request.NewConnections, 0) << "the second request to the same host reuses the connection";
    // This is the same server reached under the name localhost, so the connection kept for the
    // default host is not reused.
    EXPECT_TRUE(Fetch(request, server.Url("/plain", "http", "localhost")).Ok);
    EXPECT_EQ(request.NewConnections, 1) << "another host connects anew";

    auto chunked = Fetch(request, server.Url("/chunked"));
    EXPECT_TRUE(chunked.Ok);
    EXPECT_EQ(chunked.Body, "first second third");
    EXPECT_TRUE(request.Chunked);

    // ContentLength reports the unpacked size: 1400 after gzip, equal to the body length.
    auto packed = Fetch(request, server.Url("/gzip"));
    EXPECT_TRUE(packed.Ok);
    EXPECT_TRUE(request.Gzip);
    EXPECT_EQ(packed.Body.size(), 1400u);
    EXPECT_EQ(request.ContentLength, 1400);
    // A body that fails to unpack fails the whole request.
    EXPECT_FALSE(Fetch(request, server.Url("/badgzip")).Ok);

    // /headers echoes the request back, so the body shows what THttpRequest really sent. Its
    // Accept-Encoding leaves out sdch, unlike the default table of THttpOutputData.
    auto headers = Fetch(request, server.Url("/headers"));
    EXPECT_NE(headers.Body.find("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0)"), std::string::npos);
    EXPECT_NE(headers.Body.find("Accept-Encoding: "), std::string::npos);
    EXPECT_EQ(headers.Body.find("sdch"), std::string::npos) << "only encodings we can undo are offered";

    // An answer with neither a length nor chunking throws EHttpError here. TQHttpClientSocket,
    // tested below, instead reads such a body until the connection closes.
    EXPECT_THROW(request.SendUrlRequest(server.Url("/noframing"), true), EHttpError);
    try {
        // A URL with nothing after the host cannot be parsed, and the error message quotes the
        // whole URL.
        request.SendUrlRequest("http://no-path.invalid", true);
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot parse url http://no-path.invalid");
    }
}

TEST(HttpRequest, RedirectsAreFollowedWithinBounds)
{
    LocalHttpServer server;
    THttpRequest request;
    // Every listed redirect status is followed to the same hello-world body.
    for (int code : {301, 302, 303, 307, 308}) {
        auto result = Fetch(request, server.Url("/redirect/" + std::to_string(code)));
        EXPECT_TRUE(result.Ok) << code;
        EXPECT_EQ(result.Body, "hello world") << code;
    }
    // The to= query sets the redirect target, and its path reaches the server with its letter case
    // intact.
    EXPECT_EQ(Fetch(request, server.Url("/redirect/302?to=/Mixed-Case/Target")).Body, "case kept");
    // /loop never stops redirecting, so the client gives up at its redirect limit and reports
    // failure.
    EXPECT_FALSE(Fetch(request, server.Url("/loop")).Ok);
}

TEST(HttpRequest, HostileAnswersEndInBoundedTimeAndMemory)
{
    LocalHttpServer server;
    THttpRequest request;
    // A two-second stall limit keeps /stall and /silent, which stop sending, from holding the test
    // for long.
    request.Limits.StallSeconds = 2;
    const struct {
        const char* Path;
        const char* Status;  // part of the last status line
    } cases[] = {
        {"/short", "Error: "},
        {"/stall", "Error: "},
        {"/silent", "Error: "},
        {"/huge", "larger than 67108864 bytes"},
        {"/garbage", "Error: "},
    };
    for (const auto& c : cases) {
        auto result = Fetch(request, server.Url(c.Path));
        EXPECT_FALSE(result.Ok) << c.Path;
        EXPECT_EQ(result.Body, "") << c.Path;
        // Each case needs at least the request status and a final status; only the final one is
        // checked.
        ASSERT_GE(result.Statuses.size(), 2u) << c.Path;
        EXPECT_NE(result.Statuses[result.Statuses.size() - 1].find(c.Status), std::string::npos)
            << c.Path << ": " << result.Statuses.back();
    }

    // Connecting to a port nobody listens on fails at connect, and the status names the host and
    // port that were tried.
    const int port = ClosedPort();
    auto refused = Fetch(request, "http://127.0.0.1:" + std::to_string(port) + "/x");
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(refused.Statuses.back(),
              "Socket connecting Failed. Host = \"127.0.0.1\", Port = " + std::to_string(port));

    // Setting cancel once any byte has arrived aborts the transfer, and SendUrlRequest then
    // returns false.
    request.OnHttpProgress = [](int64_t, bool& cancel, int64_t received) { cancel = received > 0; };
    EXPECT_FALSE(request.SendUrlRequest(server.Url("/plain"), true));
}

TEST(HttpRequest, HostilePeersEndWithTheLimitThatEndedThem)
{
    LocalHttpServer server;
    THttpRequest request;
    // The updater client must stop the same peers and end with the same reason text as
    // THttpRequest.
    TQHttpClientSocket updater;
    for (const auto& peer : HostilePeers) {
        auto result = Fetch(request, server.Url(peer.Path));
        EXPECT_FALSE(result.Ok) << peer.Path;
        // The final status is compared whole, so each failure must carry the reason of the limit
        // that actually stopped it.
        EXPECT_EQ(result.Statuses.back(), std::string("Error: ") + peer.Reason) << peer.Path;

        // The updater offers no encoding, so a gzip bomb reaches it as the small file it is.
        if (std::string(peer.Path) == "/gzipbomb")
            continue;
        std::string status;
        updater.OnStatus = [&status](const std::string& text) { status = text; };
        EXPECT_FALSE(updater.Download(server.Url(peer.Path))) << peer.Path;
        EXPECT_EQ(status, std::string("Error: ") + peer.Reason) << peer.Path;
    }

    // One byte every two seconds is under the stall limit's byte a second, but a peer that
    // trickles a little faster would pass it: the whole request has a limit of its own.
    request.Limits.StallSeconds = 30;
    request.Limits.TotalSeconds = 3;
    auto drip = Fetch(request, server.Url("/drip"));
    EXPECT_FALSE(drip.Ok);
    EXPECT_EQ(drip.Statuses.back(), "Error: the request took longer than 3 s");
    // With a short stall limit and a long total limit, the same drip is cut off by the stall rule
    // instead.
    request.Limits.StallSeconds = 2;
    request.Limits.TotalSeconds = 600;
    EXPECT_EQ(Fetch(request, server.Url("/drip")).Statuses.back(),
              "Error: the peer sent under a byte a second for 2 s");
}

TEST(HttpRequest, HttpsIsVerified)
{
    TempFolder folder;
    const TestCertificates certificates = MakeTestCertificates(folder.Path);
    // Three servers are used: one with CertFile, one with WrongHostCertFile, and a plain HTTP one
    // for redirects between schemes.
    LocalHttpServer server({"--tls", certificates.CertFile, certificates.KeyFile});
    LocalHttpServer wrongHost({"--tls", certificates.WrongHostCertFile, certificates.WrongHostKeyFile});
    LocalHttpServer plain;
    ASSERT_GT(server.Port, 0);

    THttpRequest trusting;
    // CaFile makes verification use the test CA. Both the default host and localhost must then
    // verify against the same certificate.
    trusting.Limits.CaFile = certificates.CaFile;
    EXPECT_EQ(Fetch(trusting, server.Url("/plain", "https")).Body, "hello world");
    EXPECT_EQ(Fetch(trusting, server.Url("/plain", "https", "localhost")).Body, "hello world");
    // The server whose certificate does not verify for this host is refused.
    EXPECT_FALSE(Fetch(trusting, wrongHost.Url("/plain", "https")).Ok);
    EXPECT_FALSE(Fetch(trusting, server.Url("/redirect/302?to=" + plain.Url("/plain"), "https")).Ok)
        << "never from HTTPS down to HTTP";
    EXPECT_TRUE(Fetch(trusting, plain.Url("/redirect/302?to=" + server.Url("/plain", "https"))).Ok)
        << "up from HTTP to HTTPS is fine";

    // Without CaFile, or with a different CA, the server's certificate cannot be verified and the
    // request fails.
    THttpRequest systemStore;
    EXPECT_FALSE(Fetch(systemStore, server.Url("/plain", "https")).Ok);
    THttpRequest otherCa;
    otherCa.Limits.CaFile = certificates.OtherCaFile;
    EXPECT_FALSE(Fetch(otherCa, server.Url("/plain", "https")).Ok);
}

TEST(QHttpClientSocket, DownloadsWholeBodies)
{
    LocalHttpServer server;
    TQHttpClientSocket socket;
    EXPECT_TRUE(socket.Download(server.Url("/plain")));
    EXPECT_EQ(socket.Buffer.AsString(), "hello world");
    EXPECT_EQ(socket.ContentLength, 11);
    // A 404 makes Download return false but is not a transfer error: StatusCode holds 404 and
    // TransferError stays empty.
    EXPECT_FALSE(socket.Download(server.Url("/notfound"))) << "an error page is not the file";
    EXPECT_EQ(socket.StatusCode, 404);
    EXPECT_EQ(socket.TransferError, "");
    // A broken transfer sets TransferError but not ConnectFailed; the refused connection to port 1
    // sets ConnectFailed below.
    EXPECT_FALSE(socket.Download(server.Url("/short")));
    EXPECT_NE(socket.TransferError, "");
    EXPECT_FALSE(socket.ConnectFailed);
    EXPECT_FALSE(socket.Download("http://127.0.0.1:1/x"));
    EXPECT_TRUE(socket.ConnectFailed);
    // Unlike THttpRequest, this client accepts a body with no framing and reads it until the peer
    // closes.
    EXPECT_TRUE(socket.Download(server.Url("/noframing")));
    EXPECT_EQ(socket.Buffer.AsString(), "body until close");
    int calls = 0;
    // The very first progress call cancels, so even a good file then fails.
    socket.OnHttpProgress = [&calls](int64_t, bool& cancel, int64_t) { cancel = ++calls > 0; };
    EXPECT_FALSE(socket.Download(server.Url("/plain")));
    // A URL without a path throws instead of returning false.
    EXPECT_THROW(socket.Download("http://host-only"), std::runtime_error);
}

TEST(BaseHttpTask, RetriesThenGivesUp)
{
    LocalHttpServer server;
    THttpRequest request;
    // Execute follows the redirect, returns tcDone and leaves the body in ResultText.
    TBaseHttpTask good(request, server.Url("/redirect/302?to=/Mixed-Case/Target"), "");
    EXPECT_EQ(good.Execute(), TTask::tcDone);
    EXPECT_EQ(good.ResultText, "case kept");

    // A failed transfer makes Execute return tcWait, asking to be run again, for
    // MaxAttemptsAfterFailure calls. The next call gives up with tcDone and Succeeded false, so
    // the task runs that many times plus one.
    TBaseHttpTask failing(request, server.Url("/short"), "");
    for (int attempt = 1; attempt <= TBaseHttpTask::MaxAttemptsAfterFailure; ++attempt)
        ASSERT_EQ(failing.Execute(), TTask::tcWait) << attempt;
    EXPECT_EQ(failing.Execute(), TTask::tcDone);
    EXPECT_FALSE(failing.Succeeded);

    // An exception, here caused by the unframed body, is counted against MaxAttemptsAfterError
    // instead. Its message ends up in LastError with the "Error: " prefix, and ResultText stays
    // empty.
    TBaseHttpTask raising(request, server.Url("/noframing"), "");
    for (int attempt = 1; attempt <= TBaseHttpTask::MaxAttemptsAfterError; ++attempt)
        ASSERT_EQ(raising.Execute(), TTask::tcWait) << attempt;
    EXPECT_EQ(raising.Execute(), TTask::tcDone);
    EXPECT_EQ(raising.ResultText, "");
    EXPECT_EQ(raising.LastError, "Error: Unsupported Transfer-Encoding!");
}

TEST(HttpCommand, GetsToStandardOutputOrAFile)
{
    LocalHttpServer server;
    TempFolder folder;
    // On success the command writes the decoded body to standard output and exits 0.
    auto got = RunProgram("qorva", {"http", "get", server.Url("/chunked")});
    EXPECT_EQ(got.ExitCode, 0) << got.Errors;
    EXPECT_EQ(got.Output, "first second third");
    // With --out the body goes to the named file and standard output stays empty.
    got = RunProgram("qorva", {"http", "get", server.Url("/gzip"), "--out", folder / "body.txt"});
    EXPECT_EQ(got.ExitCode, 0) << got.Errors;
    EXPECT_EQ(got.Output, "");
    // A transfer failure exits 1 and prints the error on stderr after the command's own prefix.
    got = RunProgram("qorva", {"http", "get", server.Url("/short")});
    EXPECT_EQ(got.ExitCode, 1);
    EXPECT_NE(got.Errors.find("qorva http: Error: "), std::string::npos) << got.Errors;
    // A missing URL is a usage error and exits 2.
    EXPECT_EQ(RunProgram("qorva", {"http", "get"}).ExitCode, 2);
}

TEST(HttpCommand, HostilePeersEndWithExitOneAndTheReason)
{
    LocalHttpServer server;
    for (const auto& peer : HostilePeers) {
        // Stderr must be exactly the prefix, the limit's reason and a newline, and nothing may
        // reach stdout.
        auto got = RunProgram("qorva", {"http", "get", server.Url(peer.Path)});
        EXPECT_EQ(got.ExitCode, 1) << peer.Path;
        EXPECT_EQ(got.Output, "") << peer.Path;
        EXPECT_EQ(got.Errors, std::string("qorva http: Error: ") + peer.Reason + "\n") << peer.Path;
    }
}

// A missing file once exited 0 and left the server's error page behind as the file.
TEST(HttpCommand, AnErrorStatusFailsAndWritesNothing)
{
    LocalHttpServer server;
    TempFolder folder;
    const std::pair<const char*, const char*> cases[] = {{"/notfound", "404"}, {"/servererror", "500"}};
    for (const auto& [path, status] : cases) {
        SCOPED_TRACE(path);
        // With --out or without it, an error status exits 1, names the status on stderr and leaves
        // no output: no file and nothing on stdout.
        std::string out = folder / "page.html";
        auto got = RunProgram("qorva", {"http", "get", server.Url(path), "--out", out});
        EXPECT_EQ(got.ExitCode, 1);
        EXPECT_NE(got.Errors.find(std::string("HTTP status ") + status), std::string::npos) << got.Errors;
        EXPECT_FALSE(std::filesystem::exists(out));
        got = RunProgram("qorva", {"http", "get", server.Url(path)});
        EXPECT_EQ(got.ExitCode, 1);
        EXPECT_EQ(got.Output, "");
    }
}
