// The MIME types of the shared MIME database for the file associations, and the one call
// that gives the settings the association routines.
#pragma once

#include <string>
#include <vector>

#include "Platform/Desktop/RegisterAssociationData.h"

// The main type the database gives "name.extension", then its aliases; empty when unknown.
std::vector<std::string> DesktopMimeTypes(const std::string& extension);

// Installs the file-association routines (and the MIME lookup they use) into routines, the
// settings' table of them.
void InstallFileAssociations(TAssociationRoutines& routines);
