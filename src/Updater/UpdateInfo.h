// What the maker's information file says: the newest player and the items that can be
// installed, read from its XML.
#pragma once

#include <optional>
#include <string>
#include <vector>

// An installable item (a codec or a program) listed by the information file.
struct TItemToInstall {
    std::string Name;
    std::string CLSID;
    std::string Kind;
    std::string Size;             // as the file writes it
    std::string DownloadAddress;
    std::string Version;
    std::string Sha256;           // hex digest of the download; without it nothing is run
    std::string Description;
    std::string Actions;          // ";"-separated, set when the installation starts
    std::string LocalFile;        // where the download is kept while it is installed
    int InstallState = 0;         // 1 installing, 6 failed
};

struct TUpdateInfo {
    std::string Name;
    double NewestVersion = 0;
    std::string FileSize;
    std::string DownloadAddress;
    std::string Sha256;
    std::string PolishDescription;
    std::string EnglishDescription;
    std::vector<TItemToInstall> Items;
};

// The information in text, or nothing when it does not parse or lacks "info", "player" or
// "description". Descriptions that are not UTF-8 become the "CANNOT TRANSLATE" notice.
std::optional<TUpdateInfo> ParseUpdateInfo(const std::string& text);

// The maker's server as an address to put a path after: "host[:port]" gains "http://", an
// http or https address stays as it is.
std::string ServerAddress(const std::string& server);
// An address of the information file made whole against the file's own address (base):
// "/files/a.run" takes base's scheme and host, "a.run" base's folder too; an address with a
// scheme stays as it is.
std::string ResolveAddress(const std::string& address, const std::string& base);
// The server's "host[:port]" without the scheme.
std::string ServerHost(const std::string& server);

// True for a server under a domain reserved for examples (.example, .invalid, .test, as the
// placeholder maker's server is): nothing answers there, so no request is made.
bool IsPlaceholderServer(const std::string& host);
