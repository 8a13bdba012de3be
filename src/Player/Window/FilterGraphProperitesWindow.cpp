// The "filters in use" window.
#include "Player/Window/FilterGraphProperitesWindow.h"
#include "Settings/TextIds.h"

#include "Player/Frame/PlayerFrame.h"
#include "Settings/Window/LanguageText.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <ctime>

// Returns an empty string when stat fails, for example when the file is missing or cannot be read.
// Otherwise it formats the file's modification time, st_mtime, as the date and the time joined by
// four spaces.
std::string FileDateText(const std::string& fileName)
{
    struct stat status;
    // A failed stat leaves status unfilled, so the function returns before reading it.
    if (stat(fileName.c_str(), &status) != 0)
        return {};
    // In the interface language's locale: "5 marca 2024" in Polish.
    QDateTime when = QDateTime::fromSecsSinceEpoch(status.st_mtime);
    // A default-constructed QLocale is the application's default locale, so the month name follows
    // whatever locale was set as default.
    QLocale locale;
    return (locale.toString(when.date(), "d MMMM yyyy") + "    " + locale.toString(when.time(), "H:mm:ss")).toStdString();
}

// With a null frame the value labels and the filter list stay empty, and the properties button
// stays disabled.
TFilterGraphProperties::TFilterGraphProperties(TDShowPlayerFrame* frame, QWidget* parent)
    : QDialog(parent), FFrame(frame)
{
    setWindowTitle(LanguageText(Text::Properties));
    resize(386, 341);

    gbFileDetails = new QGroupBox(LanguageText(Text::FileDetails), this);
    auto* details = new QGridLayout(gbFileDetails);
    // Each row pairs pointers to a caption member and a value member, so one loop creates both
    // labels.
    QLabel** pairs[][2] = {{&laFileName, &laFileNameWork},
                           {&laFileSize, &laFileSizeWork},
                           {&laMediaLength, &laMediaLengthWork},
                           {&laVideoSize, &laVideoSizeWork},
                           {&laCreated, &laCreatedWork}};
    // Row r gets caption text Text::FileName + r, so the five caption ids must be consecutive and
    // in the same order as these rows.
    for (int row = 0; row < 5; ++row) {
        *pairs[row][0] = new QLabel(LanguageText(Text::FileName + row), gbFileDetails);
        *pairs[row][1] = new QLabel(gbFileDetails);
        (*pairs[row][1])->setTextInteractionFlags(Qt::TextSelectableByMouse);
        details->addWidget(*pairs[row][0], row, 0);
        details->addWidget(*pairs[row][1], row, 1);
    }
    // Column 1 takes all spare width, so long names and dates get the room.
    details->setColumnStretch(1, 1);

    gbFilterInUse = new QGroupBox(LanguageText(Text::FiltersInUse), this);
    lvFilters = new QTreeWidget(gbFilterInUse);
    lvFilters->setColumnCount(2);
    lvFilters->setHeaderHidden(true);
    lvFilters->setRootIsDecorated(false);
    lvFilters->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFilters->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column 0 is a narrow 14-pixel marker column for the "*" shown beside filters that have
    // properties.
    lvFilters->header()->resizeSection(0, 14);
    lvFilters->header()->setStretchLastSection(true);
    bbShowProperties = new QPushButton(LanguageText(Text::FilterProperties), gbFilterInUse);
    auto* filters = new QVBoxLayout(gbFilterInUse);
    filters->addWidget(lvFilters);
    filters->addWidget(bbShowProperties, 0, Qt::AlignRight);

    bbClose = new QPushButton(LanguageText(Text::Close2009), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbFileDetails);
    layout->addWidget(gbFilterInUse, 1);
    layout->addWidget(bbClose, 0, Qt::AlignRight);

    connect(bbClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(bbShowProperties, &QPushButton::clicked, this, &TFilterGraphProperties::ShowProperties);
    // The double-clicked item is ignored here, and ShowProperties acts on the current item.
    connect(lvFilters, &QTreeWidget::itemDoubleClicked, this, [this] { ShowProperties(); });
    connect(lvFilters, &QTreeWidget::itemSelectionChanged, this, &TFilterGraphProperties::UpdateButtons);
    // Both signals re-check the button, so a click on an item re-evaluates it even when the
    // selection does not change.
    connect(lvFilters, &QTreeWidget::itemClicked, this, &TFilterGraphProperties::UpdateButtons);

    if (FFrame) {
        const std::string& name = FFrame->File_Name();
        laFileNameWork->setText(QString::fromStdString(name));
        // With no size, the label stays blank. The divisor 1048576 is one MiB and the division
        // truncates: 5,500,000 bytes shows "5 MB (5500000 b)".
        if (auto size = FileSize(name))
            laFileSizeWork->setText(QString::fromStdString(
                FormatText("%llu MB (%llu b)", (unsigned long long)(*size / 1048576), (unsigned long long)*size)));
        laMediaLengthWork->setText(QString::fromStdString(FormatPlayTime(FFrame->FileDuration())));
        laVideoSizeWork->setText(
            QString::fromStdString(FormatText("%d x %d", FFrame->FrameWidth(), FFrame->FrameHeight())));
        laCreatedWork->setText(QString::fromStdString(FileDateText(name)));
        for (const auto& entry : FFrame->FilterList()) {
            // The UserRole data of column 0 holds the property count, which UpdateButtons and
            // ShowProperties read back.
            auto* item = new QTreeWidgetItem(lvFilters, {entry.PropertyCount > 0 ? "*" : " ",
                                                         QString::fromStdString(entry.Name)});
            item->setData(0, Qt::UserRole, entry.PropertyCount);
        }
    }
    // No item is current yet, so this starts the button disabled.
    UpdateButtons();
}

void TFilterGraphProperties::UpdateButtons()
{
    QTreeWidgetItem* item = lvFilters->currentItem();
    // The button is enabled only when the current item is also selected and its stored property
    // count is above zero.
    bbShowProperties->setEnabled(item && item->isSelected() && item->data(0, Qt::UserRole).toInt() > 0);
}

void TFilterGraphProperties::ShowProperties()
{
    QTreeWidgetItem* item = lvFilters->currentItem();
    // The same check as UpdateButtons, because a double-click reaches this method even for filters
    // without properties.
    if (!FFrame || !item || item->data(0, Qt::UserRole).toInt() <= 0)
        return;
    // The window is hidden while the frame shows the page with this window as owner, and it
    // reappears when that call returns.
    hide();
    FFrame->ShowFilterProperties(item->text(1).toStdString(), this);
    show();
}

void ShowFiltersInUse(TDShowPlayerFrame* frame)
{
    // Without a frame no window is made.
    if (!frame)
        return;
    // The window lives on the stack with no parent, and exec blocks until it is closed.
    TFilterGraphProperties window(frame);
    window.exec();
}
