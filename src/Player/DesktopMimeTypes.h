// The MIME types of the shared MIME database for the file associations, and the one call
// that gives the settings the association routines.
#pragma once

#include <string>
#include <vector>

class TSettings;

// The main type the database gives "name.extension", then its aliases; empty when unknown.
std::vector<std::string> DesktopMimeTypes(const std::string& extension);

// Installs the file-association routines into settings (and the MIME lookup they use).
void InstallFileAssociations(TSettings& settings);
