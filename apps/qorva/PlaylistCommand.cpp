// qorva playlist: M3U playlists.
#include "Commands.h"

static int RunPlaylist(Arguments& arguments)
{
    throw UsageError("this group is not built yet");
}

const TCommandGroup PlaylistCommand = {"playlist", "M3U playlists", "Usage: qorva playlist ... (not built yet)\n", RunPlaylist};
