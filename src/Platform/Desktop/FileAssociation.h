// The routines that make the player the program that opens its media file types: the
// registry's classes (read by the player itself) and the desktop's own associations.
#pragma once

#include "Platform/Desktop/RegisterAssociationData.h"

#include <functional>
#include <string>
#include <vector>

// The MIME types the desktop gives an extension (its main type first, then the aliases);
// empty when unknown. The player sets it from the shared MIME database; unset, the
// registrations stay in the registry only.
extern std::function<std::vector<std::string>(const std::string& extension)> MimeTypesOfExtension;

// Registers (or, with remove, unregisters) the extensions of data; false for an empty list
// or when something failed (the reason is traced and kept for LastAssociationError).
bool RegisterAssociation(const TRegisterAssociationData& data, bool remove);
// Every extension's class is ours in the registry and the desktop opens its types with us.
bool IsAssociated(const TRegisterAssociationData& data);
// Every extension's own choice in the user's file-type key names our class.
bool IsUserChoiceOurs(const TRegisterAssociationData& data);
// Registers again unless the user's choice is already ours.
bool RepairUserChoice(const TRegisterAssociationData& data);
// The registration a start renews: like RegisterAssociation, but an extension whose type the
// user (or another program) has given another default application is left to it.
bool RenewAssociation(const TRegisterAssociationData& data);

// Takes back everything the registrations of data's class left, whatever the extensions:
// the classes and the choices naming them, the desktop entry, each type's earlier default
// application; the records of those defaults go last. For the uninstaller (qorva
// associations remove). False when something could not be undone (LastAssociationError).
bool RemoveAllAssociations(const TRegisterAssociationData& data);

// Why the last RegisterAssociation failed ("" after a success).
std::string LastAssociationError();

// The routines above, for TSettings::Associations.
TAssociationRoutines FileAssociationRoutines();
