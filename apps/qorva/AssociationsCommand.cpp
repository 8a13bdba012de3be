// qorva associations: takes back the file types the player registered, for the uninstaller.
#include "Commands.h"

#include "Platform/Desktop/FileAssociation.h"
#include "Settings/QorvaSettings.h"
#include "qlib/TextTools.h"

#include <cstdio>

namespace {

// Offers one subcommand, remove. It fills a TRegisterAssociationData with the player's class
// identifier, file type description and known extensions, then hands it to RemoveAllAssociations.
// REMOVE_USAGE serves as both the subcommand's help and the group's usage, so the two texts cannot
// drift apart.
#define REMOVE_USAGE                                                                               \
    "  qorva associations remove   takes back every file type the player registered: its\n"     \
    "                              classes and the choices naming them, its desktop entry, and\n" \
    "                              each type's default application from before the player\n"     \
    "                              (machine-wide keys too when run as root)\n"

int Remove(Arguments& arguments)
{
    RejectUnknownOptions(arguments);
    // Remove works only from the built-in player data, so any leftover argument is a usage error.
    if (!arguments.empty())
        throw UsageError("remove takes no arguments");
    TRegisterAssociationData data;
    data.ClassIdentifier = PlayerClassIdentifier;
    data.Description = PlayerFileTypeDescription;
    // The extensions are lowercased before they are handed over.
    data.Extensions = LowerCase(KnownExtensions);
    // On failure, the platform's last association error is printed and the exit code is 1.
    if (!RemoveAllAssociations(data)) {
        std::fprintf(stderr, "qorva associations: %s\n", LastAssociationError().c_str());
        return ecFailure;
    }
    return ecSuccess;
}

int RunAssociations(Arguments& arguments)
{
    const TSubcommand subcommands[] = {{"remove", "Usage:\n" REMOVE_USAGE, Remove}};
    return RunSubcommand(subcommands, arguments);
}

} // namespace

const TCommandGroup AssociationsCommand = {"associations", "the player's file types", "Usage:\n" REMOVE_USAGE,
                                           RunAssociations};
