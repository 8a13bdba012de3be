// qorva playlist: M3U playlists.
#include "Commands.h"

#include "Playlist/M3UFile.h"
#include "Playlist/PlayListTools.h"
#include "qlib/FileTools.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Provides the read and write subcommands of qorva playlist, which RunSubcommand dispatches from
// the Subcommands table. read loads an M3U file into a media play list and prints each entry's
// duration and file name. write lets a list view play list expand the given files and saves their
// names as an M3U file.
#define READ_USAGE                                                                   \
    "  qorva playlist read FILE          one line per entry: <duration>\\t<file name>\n" \
    "                                    (duration in whole seconds, -1 unknown)\n"
#define WRITE_USAGE "  qorva playlist write OUT FILE...  writes the files (lists expanded) as an M3U list\n"

int Read(Arguments& arguments)
{
    RejectUnknownOptions(arguments);
    if (arguments.size() != 1)
        throw UsageError("read takes one FILE");
    if (!FileExists(arguments[0])) {
        std::fprintf(stderr, "qorva playlist: \"%s\" is not a readable file\n", arguments[0].c_str());
        return ecFailure;
    }
    TMediaPlayList list;
    // Entries go through TMediaPlayList so that the lines printed are the entries as the player's
    // list holds them.
    for (const TM3UEntry& entry : ReadM3UFile(arguments[0]))
        list.AddEntry(entry.FileName, "", entry.Duration);
    for (int i = 0; i < list.Count(); ++i) {
        const TPlayListItem* item = list.Entry(i);
        // Negative durations print as -1, and others are rounded to the nearest second, halves
        // away from zero: 182.5 becomes 183.
        long long duration = item->Duration < 0 ? -1 : std::llround(item->Duration);
        std::printf("%lld\t%s\n", duration, item->FileName.c_str());
    }
    return ecSuccess;
}

int Write(Arguments& arguments)
{
    RejectUnknownOptions(arguments);
    if (arguments.size() < 2)
        throw UsageError("write takes OUT and at least one FILE");
    TListViewPlayList list;
    // All arguments after OUT are handed to AddFiles, which expands playlists among them into
    // their entries.
    list.AddFiles(Arguments(arguments.begin() + 1, arguments.end()), nullptr, false, false);
    // When no file could be added, no output file is written at all.
    if (list.Count() == 0) {
        std::fprintf(stderr, "qorva playlist: the playlist is empty, nothing written\n");
        return ecFailure;
    }
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.Entry(i)->FileName);
    if (!WriteM3UFile(arguments[0], names)) {
        std::fprintf(stderr, "qorva playlist: cannot write \"%s\"\n", arguments[0].c_str());
        return ecFailure;
    }
    return ecSuccess;
}

const TSubcommand Subcommands[] = {{"read", "Usage:\n" READ_USAGE, Read}, {"write", "Usage:\n" WRITE_USAGE, Write}};

int RunPlaylist(Arguments& arguments) { return RunSubcommand(Subcommands, arguments); }

} // namespace

const TCommandGroup PlaylistCommand = {"playlist", "M3U playlists", "Usage:\n" READ_USAGE WRITE_USAGE, RunPlaylist};
