// MIME types through QMimeDatabase for the association engine.
#include "Platform/Desktop/DesktopMimeTypes.h"

#include "Platform/Desktop/FileAssociation.h"

#include <QMimeDatabase>

std::vector<std::string> DesktopMimeTypes(const std::string& extension)
{
    // Matching by extension only on a made-up name means no file is read; "mkv" asks for
    // "name.mkv".
    QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString("name." + extension),
                                                     QMimeDatabase::MatchExtension);
    // An unknown extension yields the database's default type, returned here as no types at all.
    if (!type.isValid() || type.isDefault())
        return {};
    std::vector<std::string> types{type.name().toStdString()};
    for (const QString& alias : type.aliases())
        types.push_back(alias.toStdString());
    return types;
}

void InstallFileAssociations(TAssociationRoutines& routines)
{
    // The lookup is set before the routines, since UpdateDesktop returns at once while
    // MimeTypesOfExtension is empty.
    MimeTypesOfExtension = DesktopMimeTypes;
    routines = FileAssociationRoutines();
}
