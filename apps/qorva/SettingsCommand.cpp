// qorva settings: the player's settings model.
#include "Commands.h"

static int RunSettings(Arguments& arguments)
{
    throw UsageError("this group is not built yet");
}

const TCommandGroup SettingsCommand = {"settings", "the player's settings model", "Usage: qorva settings ... (not built yet)\n", RunSettings};
