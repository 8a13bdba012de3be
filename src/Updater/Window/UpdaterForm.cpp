/*
 * Builds the update dialog: installed decoders with their descriptions on the left, a checkable
 * list of offered items on the right, and a check message, progress bar and Install/Close buttons
 * below. SetItems fills the offered list from FItems, ticking each item whose CLSID matches no
 * installed decoder's Factory. InstallTicked hands copies of the ticked items to the shared
 * TUpdateManager. The manager reports back through OnItemStatus and OnItemDone, which the
 * constructor sets and the destructor clears; these find each item's row with RowOf.
 * UpdateInstallButton runs after each of these steps so Install is enabled only while a row is
 * ticked and no installation is running.
 */
#include "Updater/Window/UpdaterForm.h"
#include "Settings/TextIds.h"

#include "Updater/FilterEnumerate.h"
#include "Settings/Languages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

// Selected lines white on blue, the others black on white and cream in turn.
const char* const ListStyle = "QListWidget { background: white; alternate-background-color: #fdf6e3; color: black; }"
                              "QListWidget::item:selected { background: #1f4fb4; color: white; }";

// Both lists share this look: alternating rows with selection colours from ListStyle.
QListWidget* MakeList(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setAlternatingRowColors(true);
    list->setStyleSheet(ListStyle);
    return list;
}

} // namespace

TUpdaterForm::TUpdaterForm(TUpdateManager& manager, std::vector<TInstalledDecoder> installed, QWidget* parent)
    : QDialog(parent), FManager(manager), FInstalled(std::move(installed))
{
    setWindowTitle("Update...");
    resize(519, 302);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Installed codecs:", this), 0, 0);
    layout->addWidget(new QLabel("To install:", this), 0, 1);
    InstalledList = MakeList(this);
    ItemList = MakeList(this);
    layout->addWidget(InstalledList, 1, 0);
    layout->addWidget(ItemList, 1, 1);
    InstalledDescription = new QLabel(this);
    ItemDescription = new QLabel(this);
    for (QLabel* label : {InstalledDescription, ItemDescription}) {
        label->setWordWrap(true);
        label->setMinimumHeight(40);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    layout->addWidget(InstalledDescription, 2, 0);
    layout->addWidget(ItemDescription, 2, 1);

    auto* bottom = new QHBoxLayout;
    Progress = new QProgressBar(this);
    Progress->setRange(0, 100);
    Progress->hide();
    InstallButton = new QPushButton("Install", this);
    CloseButton = new QPushButton("Close", this);
    bottom->addWidget(Progress, 1);
    bottom->addStretch();
    bottom->addWidget(InstallButton);
    bottom->addWidget(CloseButton);
    CheckMessage = new QLabel(this);
    CheckMessage->setWordWrap(true);
    CheckMessage->hide();
    layout->addWidget(CheckMessage, 3, 0, 1, 2);
    layout->addLayout(bottom, 4, 0, 1, 2);

    for (const auto& decoder : FInstalled) {
        // Only the filter's Description() is kept. It is stored on the row under Qt::UserRole, so
        // the selection handler needs no lookup into FInstalled.
        TFilter filter(decoder.Name, decoder.Factory, decoder.Video ? 1 : 2);
        auto* line = new QListWidgetItem(QString::fromStdString(decoder.Name), InstalledList);
        line->setData(Qt::UserRole, QString::fromStdString(filter.Description()));
    }
    // The item is null when the list loses its current item, and the description is then cleared.
    connect(InstalledList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* line) {
        InstalledDescription->setText(line ? line->data(Qt::UserRole).toString() : QString());
    });
    // The row is checked against FItems because currentRowChanged also reports -1, for example
    // when the list is cleared.
    connect(ItemList, &QListWidget::currentRowChanged, this, [this](int row) {
        ItemDescription->setText(row >= 0 && row < int(FItems.size())
                                     ? QString::fromStdString(FItems[size_t(row)].Description)
                                     : QString());
    });
    // itemChanged fires on each tick or untick, so the button follows the ticks.
    connect(ItemList, &QListWidget::itemChanged, this, [this] { UpdateInstallButton(); });
    connect(InstallButton, &QPushButton::clicked, this, &TUpdaterForm::InstallTicked);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    // The callbacks write to this form's widgets. item() gives null for RowOf's -1, so an item no
    // longer listed is skipped. A percent outside 1..99 hides the bar, for example 0 before a
    // download and 100 after it.
    FManager.OnItemStatus = [this](const TItemToInstall& item, const std::string& status, int percent) {
        if (QListWidgetItem* line = ItemList->item(RowOf(item)))
            line->setText(QString::fromStdString(item.Name + " - " + status));
        Progress->setValue(percent);
        Progress->setVisible(percent >= 1 && percent <= 99);
    };
    // A finished item is unticked whether it succeeded or not, since the bool is ignored, so a
    // second Install does not repeat it.
    FManager.OnItemDone = [this](const TItemToInstall& item, bool) {
        if (QListWidgetItem* line = ItemList->item(RowOf(item)))
            line->setCheckState(Qt::Unchecked);
        Progress->hide();
        UpdateInstallButton();
    };
    // The offered list is still empty here, so Install starts disabled.
    UpdateInstallButton();
}

void TUpdaterForm::ShowCheckMessage(const std::string& message)
{
    CheckMessage->setText(QString::fromStdString(message));
    CheckMessage->setVisible(!message.empty());
}

TUpdaterForm::~TUpdaterForm()
{
    // Both callbacks capture this; clearing them keeps the manager from calling into a destroyed
    // form.
    FManager.OnItemStatus = nullptr;
    FManager.OnItemDone = nullptr;
}

void TUpdaterForm::SetItems(std::vector<TItemToInstall> items)
{
    // FItems is replaced before the list is cleared, so the row handler's bounds check already
    // sees the new size.
    FItems = std::move(items);
    ItemList->clear();
    for (const auto& item : FItems) {
        // An item counts as installed when some installed decoder's Factory equals its CLSID. Such
        // a row reads "Name - " plus the Installed text and starts unticked.
        const bool installed = std::any_of(FInstalled.begin(), FInstalled.end(),
                                           [&](const auto& decoder) { return decoder.Factory == item.CLSID; });
        std::string text = item.Name + (installed ? " - " + GetText(Text::Installed) : "");
        auto* line = new QListWidgetItem(QString::fromStdString(text), ItemList);
        // Each setCheckState may emit itemChanged and refresh the button; the call after the loop
        // covers an empty list.
        line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
        line->setCheckState(installed ? Qt::Unchecked : Qt::Checked);
    }
    UpdateInstallButton();
}

// Matches on name and download address rather than identity, because the manager holds copies made
// by InstallTicked. Row numbers equal FItems indexes because SetItems adds one row per item, in
// order. Returns -1 when nothing matches.
int TUpdaterForm::RowOf(const TItemToInstall& item) const
{
    for (size_t row = 0; row < FItems.size(); ++row)
        if (FItems[row].Name == item.Name && FItems[row].DownloadAddress == item.DownloadAddress)
            return int(row);
    return -1;
}

void TUpdaterForm::UpdateInstallButton()
{
    bool anyTicked = false;
    for (int row = 0; row < ItemList->count(); ++row)
        anyTicked = anyTicked || ItemList->item(row)->checkState() == Qt::Checked;
    // An empty or fully unticked list, or a running installation, leaves Install disabled.
    InstallButton->setEnabled(anyTicked && !FManager.Installing());
}

void TUpdaterForm::InstallTicked()
{
    std::vector<TItemToInstall> ticked;
    for (int row = 0; row < ItemList->count(); ++row)
        if (ItemList->item(row)->checkState() == Qt::Checked)
            ticked.push_back(FItems[size_t(row)]);
    // After handing over, the button is refreshed so it greys out if Installing() already reports
    // true.
    FManager.Install(std::move(ticked));
    UpdateInstallButton();
}
