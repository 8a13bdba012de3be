// qorva xml: reads our XML files (update information, banners, install projects and logs).
#include "Commands.h"

#include "qlib/FileTools.h"
#include "qlib/Xml/XmlDocument.h"

#include <cstdio>

namespace {

// Runs the xml group. print loads a file and writes it back indented. get walks a slash-separated
// path of element names from the document element and prints the text or an attribute of the
// element it reaches. Both commands go through Load, which reports read and parse errors itself,
// and the usage macros let each help string serve both the subcommand table and the group's help.
#define PRINT_USAGE "  qorva xml print FILE               parses FILE and writes it back indented\n"
#define GET_USAGE                                                                                  \
    "  qorva xml get FILE PATH [ATTRIBUTE] the text (or ATTRIBUTE) of the first element on PATH,\n" \
    "                                     element names from the document element down, joined\n"  \
    "                                     by \"/\" (for example update/version)\n"

// Loads FILE into xml; prints why not and returns false when it cannot be read or parsed.
bool Load(const std::string& path, TXML& xml)
{
    // At most one byte past the document limit is read, so a file over the limit arrives longer
    // than the limit rather than cut to fit it.
    auto bytes = ReadFileBytes(path, TXML::MaxDocumentSize + 1);
    if (!bytes) {
        std::fprintf(stderr, "qorva xml: \"%s\" is not a readable file\n", path.c_str());
        return false;
    }
    if (!xml.LoadFromString(*bytes)) {
        std::fprintf(stderr, "qorva xml: %s: %s\n", path.c_str(), xml.LastError.c_str());
        return false;
    }
    return true;
}

int Print(Arguments& arguments)
{
    RejectUnknownOptions(arguments);
    if (arguments.size() != 1)
        throw UsageError("print takes one FILE");
    TXML xml(true, false);
    if (!Load(arguments[0], xml))
        return ecFailure;
    std::fputs(xml.SaveToString(false, "\n").c_str(), stdout);
    return ecSuccess;
}

int Get(Arguments& arguments)
{
    RejectUnknownOptions(arguments);
    if (arguments.size() != 2 && arguments.size() != 3)
        throw UsageError("get takes FILE, PATH and an optional ATTRIBUTE");
    TXML xml(true, false);
    if (!Load(arguments[0], xml))
        return ecFailure;
    const std::string& path = arguments[1];
    bool found = true;
    bool first = true;
    // For "update/version", the first pass looks for update with no GoToChild, and the second
    // moves into it and looks for version; start then passes the end and the loop stops. A
    // trailing "/" leaves start equal to the size, so one more, empty name is looked for.
    for (size_t start = 0; found && start <= path.size(); first = false) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        // The document element is already the selection; each later name is looked for
        // among the children of the one before.
        found = (first || xml.GoToChild()) && xml.FindChild(path.substr(start, slash - start), true);
        start = slash + 1;
    }
    if (!found) {
        std::fprintf(stderr, "qorva xml: no element \"%s\" in %s\n", path.c_str(), arguments[0].c_str());
        return ecFailure;
    }
    // With three arguments the attribute's value is printed, otherwise the element's text, either
    // one followed by a newline.
    std::printf("%s\n", (arguments.size() == 3 ? xml.GetAttribute(arguments[2]) : xml.GetText()).c_str());
    return ecSuccess;
}

const TSubcommand Subcommands[] = {{"print", "Usage:\n" PRINT_USAGE, Print}, {"get", "Usage:\n" GET_USAGE, Get}};

int RunXml(Arguments& arguments) { return RunSubcommand(Subcommands, arguments); }

} // namespace

const TCommandGroup XmlCommand = {"xml", "our XML files", "Usage:\n" PRINT_USAGE GET_USAGE, RunXml};
