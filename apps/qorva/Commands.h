// The subcommand groups of qorva; each group lives in its own <Group>Command.cpp.
#pragma once

#include "CommandLine.h"

struct TCommandGroup {
    const char* Name;
    const char* Summary;
    const char* Usage;                        // shown by "qorva GROUP --help" and on wrong usage
    int (*Run)(Arguments& arguments);         // arguments after the group name
};

extern const TCommandGroup AssociationsCommand, IniCommand, LangCommand, SettingsCommand, RegistryCommand,
    SubtitlesCommand, PlaylistCommand, XmlCommand, PackageCommand, MediaCommand, AviCommand, PlayCommand, HttpCommand, UpdateCommand;

// qorva subtitles sync, set by qorva-media (it needs the media libraries); nullptr in qorva.
extern int (*SubtitleSyncCommand)(Arguments& arguments);
