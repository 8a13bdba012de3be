// The request that the file-association routines take, and the table through which the
// settings reach those routines (the player installs them; without them nothing is touched).
#pragma once

#include <string>

// The player's file-type class and the description its classes carry (how ours are told apart).
inline constexpr const char* PlayerClassIdentifier = "QorvaPlayer_3.5";
inline constexpr const char* PlayerFileTypeDescription = "Qorva Player 3.5 XP File";

struct TRegisterAssociationData {
    std::string ClassIdentifier;
    std::string ExecutablePath;
    std::string Description;
    std::string CommandLine;
    std::string Extensions;  // comma list of lower-case extensions without dots
    std::string DdeTopic;
    std::string Verb;
    std::string IconFile;
    int IconIndex = -1;
    int Flag = 1;
};

struct TAssociationRoutines {
    bool (*RegisterAssociation)(const TRegisterAssociationData& data, bool remove) = nullptr;
    bool (*IsAssociated)(const TRegisterAssociationData& data) = nullptr;
    bool (*IsUserChoiceOurs)(const TRegisterAssociationData& data) = nullptr;
    bool (*RepairUserChoice)(const TRegisterAssociationData& data) = nullptr;
    bool (*RenewAssociation)(const TRegisterAssociationData& data) = nullptr;
};
