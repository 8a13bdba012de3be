// qorva lang: language files and interface texts.
#include "Commands.h"

static int RunLang(Arguments& arguments)
{
    throw UsageError("this group is not built yet");
}

const TCommandGroup LangCommand = {"lang", "language files and interface texts", "Usage: qorva lang ... (not built yet)\n", RunLang};
