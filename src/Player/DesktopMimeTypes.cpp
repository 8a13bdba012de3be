// MIME types through QMimeDatabase for the association engine.
#include "Player/DesktopMimeTypes.h"

#include "Player/FileAssociation.h"
#include "Player/QorvaSettings.h"

#include <QMimeDatabase>

std::vector<std::string> DesktopMimeTypes(const std::string& extension)
{
    // A made-up file name makes the database match on the extension alone, without reading any
    // file.
    QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString("name." + extension),
                                                     QMimeDatabase::MatchExtension);
    // An extension the database does not know yields the default type, which is treated as no
    // answer.
    if (!type.isValid() || type.isDefault())
        return {};
    std::vector<std::string> types{type.name().toStdString()};
    for (const QString& alias : type.aliases())
        types.push_back(alias.toStdString());
    return types;
}

void InstallFileAssociations(TSettings& settings)
{
    // The lookup hook is installed before the routines that use it are handed to the settings.
    MimeTypesOfExtension = DesktopMimeTypes;
    settings.Associations = FileAssociationRoutines();
}
