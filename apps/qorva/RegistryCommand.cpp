// qorva registry: the file-backed registry.
#include "Commands.h"

static int RunRegistry(Arguments& arguments)
{
    throw UsageError("this group is not built yet");
}

const TCommandGroup RegistryCommand = {"registry", "the file-backed registry", "Usage: qorva registry ... (not built yet)\n", RunRegistry};
