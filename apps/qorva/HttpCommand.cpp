// qorva http: the player's HTTP client from the command line.
#include "Commands.h"

#include "qlib/Http/HttpRequest.h"

#include <cstdio>

namespace {

// Provides get, which sends one request through THttpRequest, trusting only the certificates in a
// given CA file when --ca is set. It keeps the last status text reported through OnStatus for its
// error message and writes the received buffer to standard output or to --out. Exit code 1 covers
// an HTTP status of 400 or above, a failed transfer and a failed save.
#define GET_USAGE                                                                             \
    "  qorva http get URL [--out FILE] [--ca FILE]\n"                                         \
    "      downloads URL (http or https, redirects followed) to standard output or FILE;\n" \
    "      --ca trusts the certificates in FILE instead of the system's\n"

int Get(Arguments& arguments)
{
    auto out = TakeOption(arguments, "out");
    auto ca = TakeOption(arguments, "ca");
    RejectUnknownOptions(arguments);
    if (arguments.size() != 1)
        throw UsageError("get takes one URL");
    THttpRequest request;
    if (ca)
        request.Limits.CaFile = *ca;
    std::string status;
    // Only the latest status text is kept; it explains a failed transfer below.
    request.OnStatus = [&status](const std::string& text) { status = text; };
    bool received = request.SendUrlRequest(arguments[0], true);
    // The body of an error status is the server's error page, not the file asked for.
    if (request.StatusCode >= 400) {
        std::fprintf(stderr, "qorva http: %s: the server answered with HTTP status %ld\n", arguments[0].c_str(),
                     request.StatusCode);
        return ecFailure;
    }
    // The status code is checked first, so an error status is reported by its number even when the
    // transfer itself completed.
    if (!received) {
        std::fprintf(stderr, "qorva http: %s\n", status.c_str());
        return ecFailure;
    }
    if (out) {
        if (!request.Buffer.SaveToFile(*out)) {
            std::fprintf(stderr, "qorva http: cannot write \"%s\"\n", out->c_str());
            return ecFailure;
        }
    } else {
        // The raw bytes are written with fwrite, so binary content and NUL bytes reach standard
        // output unchanged.
        std::fwrite(request.Buffer.AsString().data(), 1, request.Buffer.Size(), stdout);
    }
    return ecSuccess;
}

const TSubcommand Subcommands[] = {{"get", "Usage:\n" GET_USAGE, Get}};

int RunHttp(Arguments& arguments) { return RunSubcommand(Subcommands, arguments); }

} // namespace

const TCommandGroup HttpCommand = {"http", "HTTP and HTTPS downloads", "Usage:\n" GET_USAGE, RunHttp};
