// Opening documents and addresses with the desktop's "open" handler.
#include "Platform/Shell.h"

#include "qlib/Process.h"

#include <cctype>

bool ShellOpen(const std::string& documentOrAddress)
{
    return StartDetached("xdg-open", {documentOrAddress});
}

bool IsWebAddress(const std::string& text)
{
    auto startsWith = [&text](const char* prefix) {
        const std::string p = prefix;
        if (text.size() <= p.size())
            return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != p[i])
                return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}
