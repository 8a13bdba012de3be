// qorva avi: scan and repair AVI files.
#include "Commands.h"

static int RunAvi(Arguments& arguments)
{
    throw UsageError("this group is not built yet");
}

const TCommandGroup AviCommand = {"avi", "scan and repair AVI files", "Usage: qorva avi ... (not built yet)\n", RunAvi};
