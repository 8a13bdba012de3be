// qorva subtitles: subtitle files.
#include "Commands.h"

static int RunSubtitles(Arguments& arguments)
{
    throw UsageError("this group is not built yet");
}

const TCommandGroup SubtitlesCommand = {"subtitles", "subtitle files", "Usage: qorva subtitles ... (not built yet)\n", RunSubtitles};
