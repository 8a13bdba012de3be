// qorva lang: language files and interface texts.
#include "Commands.h"

#include "Settings/Languages.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"

#include <cstdio>
#include <stdexcept>

namespace {

// Offers list and text over the player's language support. Both first take --file, which must
// exist and then becomes the language file. text then switches to the language given by --language
// before printing one interface text by number. The names and texts come from ListLanguages and
// GetText.
const char ListUsage[] =
    "Usage: qorva lang list [--file LNG]\n"
    "  Prints the languages the language file lists, one per line (nothing when the\n"
    "  default file beside the program is missing).\n";

const char TextUsage[] =
    "Usage: qorva lang text ID [--language NAME] [--file LNG]\n"
    "  Prints interface text number ID in the language NAME (case ignored); without\n"
    "  --language, or when the file lacks the language or the text, the built-in English.\n";

const char Usage[] =
    "Usage: qorva lang list [--file LNG]\n"
    "       qorva lang text ID [--language NAME] [--file LNG]\n"
    "  --file LNG  the language file (default: QorvaPlayer.lng beside the program)\n";

// Points the language at --file when given; a named file must exist.
void TakeLanguageFile(Arguments& arguments)
{
    // --file is taken before RejectUnknownOptions in each command, so it is not reported as an
    // unknown option.
    auto file = TakeOption(arguments, "file");
    if (!file)
        return;
    // A missing file throws a plain runtime_error, not a UsageError, because the command line
    // itself is well formed.
    if (!FileExists(*file))
        throw std::runtime_error("language file \"" + *file + "\" does not exist");
    Language().SetLanguageFileName(*file);
}

int RunList(Arguments& arguments)
{
    TakeLanguageFile(arguments);
    RejectUnknownOptions(arguments);
    if (!arguments.empty())
        throw UsageError("lang list takes no arguments");
    for (const auto& name : ListLanguages())
        std::printf("%s\n", name.c_str());
    return ecSuccess;
}

int RunText(Arguments& arguments)
{
    TakeLanguageFile(arguments);
    auto language = TakeOption(arguments, "language");
    RejectUnknownOptions(arguments);
    if (arguments.size() != 1)
        throw UsageError("lang text needs exactly one ID");
    auto number = ParseInteger(arguments[0]);
    // IDs are limited to 0..99999, e.g. "-1" and "100000" are usage errors, and the check comes
    // before any language is set.
    if (!number || *number < 0 || *number > 99999)
        throw UsageError("ID must be a text number, not \"" + arguments[0] + "\"");
    if (language)
        SetLanguage(*language);
    std::printf("%s\n", GetText(static_cast<int>(*number)).c_str());
    return ecSuccess;
}

const TSubcommand Subcommands[] = {{"list", ListUsage, RunList}, {"text", TextUsage, RunText}};

int RunLang(Arguments& arguments) { return RunSubcommand(Subcommands, arguments); }

} // namespace

const TCommandGroup LangCommand = {"lang", "language files and interface texts", Usage, RunLang};
