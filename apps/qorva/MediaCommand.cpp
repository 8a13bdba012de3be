// qorva media: probe and play media headless.
#include "Commands.h"

static int RunMedia(Arguments& arguments)
{
    throw UsageError("this group is not built yet");
}

const TCommandGroup MediaCommand = {"media", "probe and play media headless", "Usage: qorva media ... (not built yet)\n", RunMedia};
