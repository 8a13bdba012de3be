/*
 * Builds the folder dialog: a combo of places from FolderPlaces, a QFileSystemModel tree of
 * directories rooted at the chosen place, and a line edit whose text Folder returns. The
 * constructor finds the start folder and its place, then OpenPlace roots the tree and fills the
 * edit. Later place picks and tree selections pass through WithOwnName, which appends FOwnName,
 * the last part of the proposed folder, to whatever parent is picked.
 */
#include "Installer/Window/ChooseDirForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

// Home and /opt come first, then mount points under /media, /mnt and /run/media in
// /proc/self/mounts order without repeats, then "/". If the mounts file cannot be read, only the
// three fixed places remain.
QStringList FolderPlaces()
{
    QStringList places{QDir::homePath(), QStringLiteral("/opt")};
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (mounts.open(QIODevice::ReadOnly))
        for (const QByteArray& line : mounts.readAll().split('\n')) {
            // The second blank-separated field is the mount point; a line with fewer fields, such
            // as the empty last one, is skipped.
            QList<QByteArray> fields = line.split(' ');
            if (fields.size() < 2)
                continue;
            // Mount points write blanks and the like as octal escapes.
            QString point = QString::fromUtf8(fields[1]).replace(QStringLiteral("\\040"), QStringLiteral(" "));
            bool volume = point.startsWith(QStringLiteral("/media/")) || point.startsWith(QStringLiteral("/mnt/")) ||
                          point.startsWith(QStringLiteral("/run/media/"));
            if (volume && !places.contains(point))
                places << point;
        }
    places << QStringLiteral("/");
    return places;
}

TChooseDirForm::TChooseDirForm(const QString& folder, const QString& fallback, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChooseDirForm"));
    resize(420, 400);
    auto* layout = new QVBoxLayout(this);
    cbPlaces = new QComboBox(this);
    cbPlaces->addItems(FolderPlaces());
    tvFolders = new QTreeView(this);
    FModel = new QFileSystemModel(this);
    // Shows directories only, hidden ones included, without "." and "..". Being read-only, the
    // model cannot rename or delete.
    FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    FModel->setReadOnly(true);
    tvFolders->setModel(FModel);
    // Every column after the name is hidden, so the tree shows only folder names.
    for (int column = 1; column < FModel->columnCount(); ++column)
        tvFolders->hideColumn(column);
    tvFolders->header()->hide();
    edFolder = new QLineEdit(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(cbPlaces);
    layout->addWidget(tvFolders, 1);
    layout->addWidget(edFolder);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Picking a place roots the tree there and selects the place itself.
    connect(cbPlaces, &QComboBox::textActivated, this, [this](const QString& place) { OpenPlace(place, place); });
    connect(tvFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (index.isValid())
                    edFolder->setText(WithOwnName(FModel->filePath(index)));
            });

    // For an absolute proposal, FOwnName keeps its last part and start climbs to the nearest
    // existing folder. "/home/u/Games/App" with only /home/u present gives FOwnName "App" and
    // start "/home/u".
    QString start = QDir::cleanPath(folder);
    if (!folder.isEmpty() && QDir::isAbsolutePath(start)) {
        FOwnName = QFileInfo(start).fileName();
        while (!QFileInfo(start).isDir() && start != QStringLiteral("/"))
            start = QFileInfo(start).path();
    }
    // If the proposal is empty or relative, or only "/" exists above it, the dialog starts at
    // fallback when that is a folder, else at home. FOwnName then stays empty unless it was set
    // above.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || start == QStringLiteral("/"))
        start = QDir::cleanPath(QFileInfo(fallback).isDir() ? fallback : QDir::homePath());
    // The place holding the start folder: the longest one it lies in.
    QString place = QStringLiteral("/");
    // The longest place that start lies in wins. For "/media/usb/x", "/media/usb" beats "/"; "/"
    // matches only itself but remains the default.
    for (const QString& candidate : FolderPlaces())
        if ((start == candidate || start.startsWith(candidate + '/')) && candidate.size() > place.size())
            place = candidate;
    // setCurrentText only selects the item; it does not emit textActivated, so OpenPlace is called
    // directly.
    cbPlaces->setCurrentText(place);
    OpenPlace(place, start);
    // OpenPlace filled the edit from start; with an own name, the cleaned proposal replaces that
    // text.
    if (!FOwnName.isEmpty())
        edFolder->setText(QDir::cleanPath(folder));  // the proposal itself, parts yet to be made included
}

void TChooseDirForm::OpenPlace(const QString& place, const QString& select)
{
    // setRootPath makes the model load the place. If select has no valid index, the tree selection
    // stays unchanged, but the edit still gets select with the own name.
    tvFolders->setRootIndex(FModel->setRootPath(place));
    QModelIndex index = FModel->index(select);
    if (index.isValid()) {
        tvFolders->setCurrentIndex(index);
        tvFolders->scrollTo(index);
    }
    edFolder->setText(WithOwnName(select));
}

QString TChooseDirForm::WithOwnName(const QString& picked) const
{
    // With FOwnName "App", "/opt" becomes "/opt/App", and "/opt/App" stays as it is.
    if (FOwnName.isEmpty() || QFileInfo(picked).fileName() == FOwnName)
        return picked;
    return QDir(picked).filePath(FOwnName);
}

QString TChooseDirForm::Folder() const
{
    return edFolder->text();
}

void TChooseDirForm::SetTexts(const QString& caption, const QString& ok, const QString& cancel)
{
    setWindowTitle(caption);
    // Finds the button box the constructor created, the form's only QDialogButtonBox child.
    auto* buttons = findChild<QDialogButtonBox*>();
    buttons->button(QDialogButtonBox::Ok)->setText(ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(cancel);
}
