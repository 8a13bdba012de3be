/*
 * Reads the maker's information file into a TUpdateInfo and makes whole addresses from server
 * settings and relative paths. ParseUpdateInfo walks info, then player, then description with the
 * TXML cursor. ReadItems then starts again from the top for info/items, so a file without items
 * still parses. The address helpers work on plain strings: they add a scheme, join against a base,
 * or pick out the host.
 */
#include "Updater/UpdateInfo.h"

#include "qlib/TextCodec.h"
#include "qlib/TextTools.h"
#include "qlib/Xml/XmlDocument.h"

#include <algorithm>
#include <stdexcept>

namespace {

std::string DescriptionText(const std::string& utf8)
{
    if (IsValidUtf8(utf8))
        return utf8;
    return "CANNOT TRANSLATE (2): Error Invalid or incomplete multibyte or wide character";
}

// The items the file offers for installation; missing items are no error.
void ReadItems(TXML& xml, TUpdateInfo& info)
{
    xml.GoToTop();
    if (!xml.FindChild("info", true) || !xml.GoToChild() || !xml.FindChild("items", true) || !xml.GoToChild())
        return;
    while (xml.FindChild("item", false)) {
        TItemToInstall item;
        item.Name = xml.GetAttribute("name");
        item.CLSID = xml.GetAttribute("clsid");
        item.Kind = xml.GetAttribute("kind");
        item.Size = xml.GetAttribute("size");
        item.DownloadAddress = xml.GetAttribute("file");
        item.Version = xml.GetAttribute("version");
        item.Sha256 = xml.GetAttribute("sha256");
        item.Description = DescriptionText(xml.GetText());
        // Items lacking a name or a download address are dropped. Others are kept even with an
        // empty Sha256, which TUpdateManager::StartNext later refuses to install.
        if (!item.Name.empty() && !item.DownloadAddress.empty())
            info.Items.push_back(std::move(item));
    }
}

} // namespace

std::optional<TUpdateInfo> ParseUpdateInfo(const std::string& text)
{
    TXML xml(true, false);
    TUpdateInfo info;
    try {
        if (!xml.LoadFromString(text) || !xml.FindChild("info", true) || !xml.GoToChild() ||
            !xml.FindChild("player", true))
            return std::nullopt;
        info.Name = xml.GetAttribute("name");
        info.NewestVersion = xml.GetAttributeFloat("version");
        info.FileSize = xml.GetAttribute("filesize");
        info.DownloadAddress = xml.GetAttribute("file");
        info.Sha256 = xml.GetAttribute("sha256");
        if (!xml.GoToChild() || !xml.FindChild("description", true) || !xml.GoToChild())
            return std::nullopt;
        while (xml.FindChild("item", false)) {
            // Only "pl" selects the Polish text; any other or missing lang fills the English one.
            // With several items of one kind, the last wins.
            if (xml.GetAttribute("lang") == "pl")
                info.PolishDescription = DescriptionText(xml.GetText());
            else
                info.EnglishDescription = DescriptionText(xml.GetText());
        }
    } catch (const std::exception&) {
        return std::nullopt;  // a version that is not a number
    }
    ReadItems(xml, info);
    return info;
}

std::string ServerAddress(const std::string& server)
{
    const bool hasScheme = server.rfind("http://", 0) == 0 || server.rfind("https://", 0) == 0;
    return hasScheme ? server : "http://" + server;
}

std::string ResolveAddress(const std::string& address, const std::string& base)
{
    if (address.empty() || address.find("://") != std::string::npos)
        return address;
    size_t hostStart = base.find("://");
    hostStart = hostStart == std::string::npos ? 0 : hostStart + 3;
    size_t pathStart = std::min(base.find('/', hostStart), base.size());
    if (address.starts_with("//"))
        return base.substr(0, hostStart) + address.substr(2);
    if (address.front() == '/')
        return base.substr(0, pathStart) + address;
    size_t folderEnd = base.find_last_of('/');
    std::string folder = folderEnd == std::string::npos || folderEnd < pathStart ? base.substr(0, pathStart) + "/"
                                                                                : base.substr(0, folderEnd + 1);
    return folder + address;
}

std::string ServerHost(const std::string& server)
{
    size_t scheme = server.find("//");
    return scheme == std::string::npos ? server : server.substr(scheme + 2);
}

bool IsPlaceholderServer(const std::string& host)
{
    std::string name = ServerHost(host);
    // The name ends at the first ':' or '/', so "Maker.Example:80/x" is tested as "maker.example".
    // A bare "example" with no leading dot is not matched.
    name = LowerCase(name.substr(0, name.find_first_of(":/")));
    for (const char* reserved : {".example", ".invalid", ".test"}) {
        const std::string suffix = reserved;
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}
