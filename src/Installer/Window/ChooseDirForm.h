// The installer's folder dialog: a box of places (home, /opt, mounted volumes) standing for
// drives, the folder tree of the chosen place and an edit box holding the chosen path.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QTreeView;

class TChooseDirForm : public QDialog {
public:
    // Opens at folder, or the nearest folder above it that exists, else at fallback (the mapped
    // program folder), else home. A folder picked gets folder's own name appended, so that
    // OK never gives a bare parent (the home folder) in place of the proposed folder.
    TChooseDirForm(const QString& folder, const QString& fallback, QWidget* parent);

    QString Folder() const;
    void SetTexts(const QString& caption, const QString& ok, const QString& cancel);

    QComboBox* cbPlaces;
    QTreeView* tvFolders;
    QLineEdit* edFolder;

private:
    void OpenPlace(const QString& place, const QString& select);
    QString WithOwnName(const QString& picked) const;
    QFileSystemModel* FModel;
    QString FOwnName;
};

// The places the dialog offers: home, /opt, the mount points of removable and other mounted
// volumes, and the root.
QStringList FolderPlaces();
