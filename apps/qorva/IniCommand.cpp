// qorva ini: INI-style settings files.
#include "Commands.h"

static int RunIni(Arguments& arguments)
{
    throw UsageError("this group is not built yet");
}

const TCommandGroup IniCommand = {"ini", "INI-style settings files", "Usage: qorva ini ... (not built yet)\n", RunIni};
