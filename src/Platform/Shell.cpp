// Opening documents and addresses with the desktop's "open" handler.
#include "Platform/Shell.h"

#include "qlib/Process.h"

bool ShellOpen(const std::string& documentOrAddress)
{
    return StartDetached("xdg-open", {documentOrAddress});
}
