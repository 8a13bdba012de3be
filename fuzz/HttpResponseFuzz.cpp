// Fuzz target: an HTTP response (status line, headers, chunked or gzip body) from a peer on a
// loopback socket, taken by both clients. Redirects are not followed, so nothing but this
// peer is ever asked.
#include "qlib/Http/HttpRequest.h"
#include "qlib/Http/QHttpClientSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

// Listener on the loopback address with a port the kernel picks, since the zeroed address asks for
// port zero; any failure in setting it up aborts the process, because no input could be tested
// without it.
struct TLoopbackPeer {
    int Listener = -1;
    int Port = 0;

    TLoopbackPeer()
    {
        Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(Listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(Listener, 4) != 0 ||
            getsockname(Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        // getsockname has written the chosen port back into address, in network byte order.
        Port = ntohs(address.sin_port);
    }

    // Takes one connection, reads its request head and answers with response.
    void AnswerOnce(const std::string& response) const
    {
        pollfd waiting{Listener, POLLIN, 0};
        // Waits at most five seconds for the client, so that join returns even when a client never
        // connects.
        if (poll(&waiting, 1, 5000) != 1)
            return;
        const int connection = accept(Listener, nullptr, nullptr);
        if (connection < 0)
            return;
        // The one-second receive timeout bounds both the head reading and the draining below when
        // the client goes quiet.
        timeval wait{1, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::string request;
        char buffer[4096];
        // Only the request head is read, up to its blank line; a timeout, an error or a closed
        // connection also ends the loop.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, size_t(got));
        }
        // send may write only part of the buffer, hence the loop; MSG_NOSIGNAL keeps a client that
        // has gone from raising SIGPIPE.
        for (size_t sent = 0; sent < response.size();) {
            const ssize_t put = send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (put <= 0)
                break;
            sent += size_t(put);
        }
        // Closing the write half marks the end of the response for a client that reads to the end;
        // the drain then waits for the client to close first.
        shutdown(connection, SHUT_WR);
        while (recv(connection, buffer, sizeof buffer, 0) > 0) {
        }
        close(connection);
    }
};

// No redirects keep every request on this peer; the short timeouts keep each input to a few
// seconds, and bodies are capped at 1 MiB.
THttpLimits FuzzLimits()
{
    THttpLimits limits;
    limits.MaxRedirects = 0;
    limits.ConnectTimeoutSeconds = 1;
    limits.StallSeconds = 1;
    limits.TotalSeconds = 2;
    limits.MaxBodyBytes = 1 << 20;
    return limits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One listener serves the whole process, and the URL is built once from its port.
    static const TLoopbackPeer peer;
    static const std::string url = "http://127.0.0.1:" + std::to_string(peer.Port) + "/info.xml";
    const std::string response(reinterpret_cast<const char*>(data), size);

    // The request object is reused across inputs, so its limits and headers are set again on each
    // run.
    static THttpRequest request;
    request.Limits = FuzzLimits();
    request.OutputData.Values[THttpOutputData::hAcceptEncoding] = "gzip,deflate";
    {
        // The peer answers on its own thread because the client blocks on this one until the
        // response is read or it gives up.
        std::thread answer([&] { peer.AnswerOnce(response); });
        try {
            if (request.SendUrlRequest(url, true))
                (void)request.Buffer.AsString();
        } catch (const std::exception&) {
        }
        request.Close();
        answer.join();
    }

    // The second client is given the same bytes, with a fresh answer from the peer.
    static TQHttpClientSocket updater;
    updater.Limits = FuzzLimits();
    std::thread answer([&] { peer.AnswerOnce(response); });
    try {
        updater.Download(url);
    } catch (const std::exception&) {
    }
    updater.Close();
    answer.join();
    return 0;
}
