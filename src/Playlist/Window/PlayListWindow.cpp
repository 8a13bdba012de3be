// The playlist window: the list view over the model, the buttons, the menu, moving, drops.
#include "Playlist/Window/PlayListWindow.h"

#include "Components/Widgets/RegionedControls.h"
#include "Components/SkinDefinition.h"
#include "Settings/Window/LanguageText.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTableView>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace {

const QColor ActiveCaption(0x1f, 0x5f, 0x9e);
constexpr int ListLeft = 11, ListTop = 61, ListRightGap = 9, ListBottomGap = 36;
constexpr int ResizeBorder = 4;  // pixels at the right and bottom edges that resize

// Line breaks in names become spaces, so each row stays on one line.
QString ShownText(const std::string& text)
{
    QString shown = QString::fromStdString(text);  // invalid UTF-8 shows as replacement marks
    shown.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return shown;
}

} // namespace

// The rows the list view knows. Appends are announced together once control returns to the
// event loop (or before any other change), so adding thousands of entries costs one update.
class TPlaylistRows : public QAbstractTableModel {
public:
    explicit TPlaylistRows(TListViewPlayList& model, QObject* parent) : QAbstractTableModel(parent), FModel(model)
    {
        // Starts out knowing every entry the model already holds, so no append is pending.
        FRows = model.Count();
    }

    // The view is told FRows, not the model's Count. FRows can lag behind while appends wait for
    // Flush.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : FRows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows past FRows return nothing, which keeps the data in line with the row count the view
        // was given.
        const TPlayListItem* entry = index.row() < FRows ? FModel.Entry(index.row()) : nullptr;
        if (!entry)
            return {};
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case 0:
                return QString::fromStdString(TListViewPlayList::RowNumberText(index.row()));
            case 1:
                return ShownText(entry->DisplayName());
            default:
                return QString::fromStdString(entry->DurationText());
            }
        }
        if (role == Qt::ForegroundRole)
            return entry == FModel.Current() ? QBrush(ActiveCaption) : QVariant();
        if (role == Qt::ToolTipRole && index.column() == 1)
            return ShownText(entry->FileName);
        return {};
    }

    // Brings the rows the view knows up to the model's count (only appends are pending).
    void Flush()
    {
        FFlushQueued = false;
        // Inside an update nothing is announced, because EndUpdate does it. When FRows already
        // matches the model, no empty insert is sent.
        if (FUpdating || FRows >= FModel.Count())
            return;
        // Example: the view knows 10 rows and the model holds 250, so rows 10..249 are announced
        // as one insert.
        beginInsertRows({}, FRows, FModel.Count() - 1);
        FRows = FModel.Count();
        endInsertRows();
    }

    void Appended()
    {
        // Only one queued Flush waits at a time. Further appends before it runs only raise the
        // model's count, which that Flush then picks up.
        if (FUpdating || FFlushQueued)
            return;
        FFlushQueued = true;
        // Being queued, the call runs only once control is back in the event loop.
        QMetaObject::invokeMethod(this, [this] { Flush(); }, Qt::QueuedConnection);
    }

    // Nothing reads the rows while an update runs (it is one call on the main thread), so the
    // view hears of it at the end: appended rows, or a reset when rows went or moved.
    void BeginUpdate()
    {
        // Updates nest, and only the outermost one begins and ends. Appends still pending are
        // announced first, so the view's rows are exact before any removal inside the update marks
        // a reset.
        if (FUpdating++ == 0) {
            Flush();
            FResetPending = false;
        }
    }

    void EndUpdate()
    {
        if (--FUpdating > 0)
            return;
        // Any removal, sort or clear inside the update turns the whole update into one reset;
        // otherwise only the appended rows are announced.
        if (FResetPending) {
            beginResetModel();
            FRows = FModel.Count();
            endResetModel();
        } else {
            Flush();
        }
    }

    void Removing(int row)
    {
        if (FUpdating) {
            FResetPending = true;
            return;
        }
        // Pending appends go first, so the row index and the view's count agree before the removal
        // is announced. Removed must follow to close the removal.
        Flush();
        beginRemoveRows({}, row, row);
    }

    void Removed()
    {
        if (FUpdating)
            return;
        // The model has already erased the entry, so its count is now one less than FRows was.
        FRows = FModel.Count();
        endRemoveRows();
    }

    void Reset()
    {
        if (FUpdating) {
            FResetPending = true;
            return;
        }
        beginResetModel();
        FRows = FModel.Count();
        endResetModel();
    }

    void Changed(int row)
    {
        // Rows the view does not know yet are skipped; they get their text when they are
        // announced.
        if (!FUpdating && row < FRows)
            emit dataChanged(index(row, 0), index(row, 2));
    }

    int KnownRows() const { return FRows; }

private:
    TListViewPlayList& FModel;
    int FRows = 0;
    int FUpdating = 0;
    bool FFlushQueued = false;
    bool FResetPending = false;
};

// ---------------------------------------------------------------------------------------

TPlaylist::TPlaylist(TListViewPlayList& model, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), FModel(model), FBackground(":/playlist/Background.png")
{
    setObjectName("Playlist");
    setWindowTitle("Playlist");
    setMinimumSize(180, 100);
    resize(300, 360);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);

    FListView = new QTableView(this);
    FListView->setObjectName("ListView");
    FRows = new TPlaylistRows(FModel, this);
    FListView->setModel(FRows);
    FListView->setFrameShape(QFrame::NoFrame);
    FListView->horizontalHeader()->hide();
    FListView->verticalHeader()->hide();
    // Rows keep a fixed height of one text line plus 2 px.
    FListView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FListView->verticalHeader()->setDefaultSectionSize(FListView->fontMetrics().height() + 2);
    FListView->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FListView->setShowGrid(false);
    FListView->setWordWrap(false);
    FListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FListView->setTextElideMode(Qt::ElideRight);
    FListView->setContextMenuPolicy(Qt::NoContextMenu);  // the window's menu
    QPalette palette = FListView->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::Highlight, ActiveCaption);
        // Selected rows show green text on the caption colour, whether or not the window is
        // active.
        palette.setColor(group, QPalette::HighlightedText, QColor(0, 255, 0));
    }
    FListView->setPalette(palette);
    // The filter on the viewport catches right clicks for the window's menu. The filter on the
    // list sees its keys and shortcut overrides.
    FListView->viewport()->installEventFilter(this);
    FListView->installEventFilter(this);
    connect(FListView, &QTableView::doubleClicked, this, [this] { PlaySelectedItem(); });

    FProgress = new QProgressBar(this);
    FProgress->setTextVisible(true);
    FProgress->hide();

    // Negative coordinates count from the right or bottom edge and are resolved in Layout: rbHide
    // at −23 in a 300 px wide window sits at x 277.
    NewButton("rbHide", -23, 6, 17, 16, [this] { hide(); });
    NewButton("rbAddFile", 15, 30, 34, 19, [this] { if (OnAddFile) OnAddFile(); });
    NewButton("rbAddDir", 50, 30, 34, 19, [this] { if (OnAddDir) OnAddDir(); });
    // Saving is offered only when the list holds entries.
    NewButton("rbSaveList", 85, 30, 34, 19, [this] { if (OnSaveList && FModel.Count() > 0) OnSaveList(); });
    NewButton("rbClearAll", 126, 30, 34, 19, [this] { ClearList(); });
    NewButton("rbClearSelected", 161, 30, 34, 19, [this] { RemoveSelected(); });
    NewButton("rbCrop", 196, 30, 34, 19, [this] { Crop(); });
    NewButton("rbSelectAll", 6, -25, 34, 19, [this] { SelectAll(); });
    NewButton("rbSelectZero", 41, -25, 34, 19, [this] { SelectNone(); });
    NewButton("rbSelectionInverse", 76, -25, 34, 19, [this] { InvertSelection(); });
    NewButton("rbSortByName", 115, -25, 34, 19, [this] { SortByName(); });
    NewButton("rbShuffle", 150, -25, 34, 19, [this] { ToggleShuffle(); });
    NewButton("rbRepeat", 185, -25, 34, 19, [this] { ToggleRepeat(); });
    NewButton("rbPrevTrack", 224, -25, 34, 19, [this] { PlayPrevious(); });
    NewButton("rbNextTrack", 259, -25, 34, 19, [this] { PlayNext(); });

    // BuildMenu must run before ApplyLanguage, which gives texts to the menu items and hints to
    // the buttons found by name. Layout then places everything for the starting size.
    BuildMenu();
    FDropTimer.setInterval(DropInterval);
    FDropTimer.setSingleShot(true);
    connect(&FDropTimer, &QTimer::timeout, this, [this] { DropTimerFired(); });

    // From here on the model reports its changes to this window.
    FModel.SetView(this);
    ApplyLanguage();
    Layout();
}

TPlaylist::~TPlaylist()
{
    // Detaches only while this window is still the model's view, so a view set since then is kept.
    if (FModel.ListView() == this)
        FModel.SetView(nullptr);
}

TRegionedButton* TPlaylist::NewButton(const char* name, int x, int y, int w, int h, std::function<void()> action)
{
    auto* button = new TRegionedButton(this, name);
    TButtonProperty look;
    look.Name = name;
    // The picture is the resource named after the button, for example :/playlist/rbHide.png.
    look.Bitmap = QImage(QString(":/playlist/%1.png").arg(name)).convertToFormat(QImage::Format_RGB32);
    look.ButtonCount = 4;
    look.Width = w;
    look.Height = h;
    look.SplitMode = spHorizontal;
    look.Transparent = false;
    button->ApplyDefinition(look);
    button->setGeometry(0, 0, w, h);
    // The button starts at 0,0; FButtons keeps its anchor so that Layout can place it.
    button->OnLeftButtonClick = std::move(action);
    FButtons.push_back({button, x, y});
    return button;
}

QAction* TPlaylist::NewItem(const char* name, QKeySequence shortcut, std::function<void()> action)
{
    auto* item = new QAction(this);
    item->setObjectName(name);
    item->setShortcut(shortcut);
    // The context is the window and its children, so the shortcuts also fire while the list has
    // the focus.
    item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(item, &QAction::triggered, this, std::move(action));
    addAction(item);  // the shortcut works while the window has the focus
    FPopupMenu->addAction(item);
    // FItems keeps creation order, and ApplyLanguage turns that order into text numbers. Inserting
    // an item shifts the texts of every later one.
    FItems.push_back(item);
    return item;
}

void TPlaylist::BuildMenu()
{
    FPopupMenu = new QMenu(this);
    NewItem("MenuPlayItems", QKeySequence(Qt::Key_Return), [this] { PlaySelectedItem(); });
    FPopupMenu->addSeparator();
    NewItem("MenuRemoveItems", QKeySequence(Qt::Key_Delete), [this] { RemoveSelected(); });
    NewItem("MenuCropFiles", QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { Crop(); });
    NewItem("MenuClearList", {}, [this] { ClearList(); });
    FPopupMenu->addSeparator()->setVisible(false);
    // Invisible and doing nothing, but each still takes a slot in FItems: these two get texts 2304
    // and 2305.
    NewItem("MenuFileInfo", QKeySequence(Qt::ALT | Qt::Key_F3), [] {})->setVisible(false);
    NewItem("MenuPlaylistEntry", QKeySequence(Qt::CTRL | Qt::Key_E), [] {})->setVisible(false);
    FPopupMenu->addSeparator();
    NewItem("MenuSelectAll", QKeySequence(Qt::CTRL | Qt::Key_A), [this] { SelectAll(); });
    NewItem("MenuSelectNone", QKeySequence(Qt::Key_Escape), [this] { SelectNone(); });
    NewItem("MenuInvertSelection", QKeySequence(Qt::CTRL | Qt::Key_I), [this] { InvertSelection(); });
    FPopupMenu->addSeparator();
    NewItem("MenuShuffle", QKeySequence(Qt::Key_S), [this] { ToggleShuffle(); })->setCheckable(true);
    NewItem("MenuRepeat", QKeySequence(Qt::Key_R), [this] { ToggleRepeat(); })->setCheckable(true);
    // The keypad's Enter plays as well as the main one.
    MenuItem("MenuPlayItems")->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // The check marks are set from the model each time the menu opens, since shuffle and repeat
    // can also be changed elsewhere.
    connect(FPopupMenu, &QMenu::aboutToShow, this, [this] {
        MenuItem("MenuShuffle")->setChecked(FModel.Shuffle);
        MenuItem("MenuRepeat")->setChecked(FModel.RepeatList);
    });
}

void TPlaylist::ApplyLanguage()
{
    for (size_t i = 0; i < FItems.size(); ++i)
        FItems[i]->setText(LanguageText(2300 + int(i)));
    static const std::pair<const char*, int> Hints[] = {
        {"rbAddFile", 2320},     {"rbAddDir", 2321},         {"rbSaveList", 2322},         {"rbClearAll", 2323},
        {"rbClearSelected", 2324}, {"rbCrop", 2302},         {"rbSelectAll", 2306},        {"rbSelectZero", 2307},
        {"rbSelectionInverse", 2308}, {"rbSortByName", 2325}, {"rbShuffle", 2309},         {"rbRepeat", 2310},
        {"rbPrevTrack", 2326},   {"rbNextTrack", 2327},      {"rbHide", 2328}};
    for (const auto& [name, number] : Hints)
        Button(name)->setToolTip(LanguageText(number));  // an empty text shows no hint
}

TRegionedButton* TPlaylist::Button(const char* name) const
{
    for (const TButtonPlace& place : FButtons)
        if (place.Button->objectName() == QLatin1String(name))
            return place.Button;
    return nullptr;
}

QAction* TPlaylist::MenuItem(const char* name) const
{
    for (QAction* item : FItems)
        if (item->objectName() == QLatin1String(name))
            return item;
    return nullptr;
}

void TPlaylist::PlaceOnScreen(bool layoutUnset, QRect stored)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, a 1024×768 area at the origin is assumed.
    QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    if (layoutUnset) {
        // First placement is a 308×394 window near the middle; in a 1920×1040 area that puts it at
        // x 950, y 301.
        stored = QRect(area.width() / 2 - 10, area.height() / 2 - 197 - 22, 308, 394);
    } else {
        // A stored size below 70×60 is raised here, and expandedTo then lifts it further to the
        // minimum of 180×100.
        stored.setWidth(std::max(stored.width(), 70));
        stored.setHeight(std::max(stored.height(), 60));
    }
    QSize size = stored.size().expandedTo(minimumSize());
    // A place stored on a screen that is gone (or smaller now) would leave the window unseen.
    int x = std::clamp(stored.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    // In both axes the upper bound is kept at or above the lower one, as std::clamp requires, so a
    // window larger than the area is pinned to the left or top edge. Example: x 3000 in a
    // 1920-wide area with a 308 px width clamps to 1612.
    int y = std::clamp(stored.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    setGeometry(x, y, size.width(), size.height());
}

// ---------------------------------------------------------------------------------------
// Layout and drawing

void TPlaylist::Layout()
{
    int w = width(), h = height();
    // The list fills the window less fixed margins, which leave room for the painted frame and the
    // button rows; its sizes never go below zero.
    FListView->setGeometry(ListLeft, ListTop, std::max(w - ListLeft - ListRightGap, 0),
                           std::max(h - ListTop - ListBottomGap, 0));
    // The progress bar covers the bottom 18 px of the list, but never starts above the list's top.
    FProgress->setGeometry(ListLeft, std::max(h - ListBottomGap - 18, ListTop), std::max(w - ListLeft - ListRightGap, 0), 18);
    for (const TButtonPlace& place : FButtons)
        place.Button->move(place.X < 0 ? w + place.X : place.X, place.Y < 0 ? h + place.Y : place.Y);
    UpdateColumnWidths();
}

void TPlaylist::UpdateColumnWidths()
{
    QFontMetrics metrics(FListView->font());
    // Wide enough for "0000", and for the longest number of a longer list.
    int digits = std::max(4, int(std::to_string(FModel.Count()).size()));
    int number = metrics.horizontalAdvance(QString(digits, QLatin1Char('0')));
    int duration = metrics.horizontalAdvance("0:00:000");
    int client = FListView->viewport()->width();
    // The name column takes the rest less 16 px, or only 20 px when less than 36 px would remain.
    // Example: a viewport of 280 with number 28 and duration 60 leaves 192, giving 176.
    int name = client - number - duration >= 36 ? client - number - duration - 16 : 20;
    FListView->setColumnWidth(0, number);
    FListView->setColumnWidth(1, name);
    FListView->setColumnWidth(2, duration);
}

void TPlaylist::paintEvent(QPaintEvent*)
{
    // The picture's edges keep their size; its middle stretches with the window.
    QPainter painter(this);
    const int left = ListLeft, top = ListTop, right = ListRightGap, bottom = ListBottomGap;
    const int pw = FBackground.width(), ph = FBackground.height(), w = width(), h = height();
    // Three columns and three rows of source and target cuts: the corners keep their size, the
    // edges stretch one way and the middle stretches both. QRect built from two points includes
    // both ends, hence the −1.
    const int xs[] = {0, left, w - right, w}, sxs[] = {0, left, pw - right, pw};
    const int ys[] = {0, top, h - bottom, h}, sys[] = {0, top, ph - bottom, ph};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            painter.drawImage(QRect(QPoint(xs[column], ys[row]), QPoint(xs[column + 1] - 1, ys[row + 1] - 1)), FBackground,
                              QRect(QPoint(sxs[column], sys[row]), QPoint(sxs[column + 1] - 1, sys[row + 1] - 1)));
    // The top right corner again, so the grip lines do not stretch under the hide button.
    painter.drawImage(QPoint(w - 40, 0), FBackground, QRect(pw - 40, 0, 40, top));
}

void TPlaylist::resizeEvent(QResizeEvent*)
{
    Layout();
}

void TPlaylist::showEvent(QShowEvent*)
{
    // The toggle buttons are brought in line with the model each time the window shows.
    RefreshButtons();
    if (OnVisibleChanged)
        OnVisibleChanged(true);
}

void TPlaylist::hideEvent(QHideEvent*)
{
    // A window move in progress is dropped when the window hides.
    FDrag.End();
    if (OnVisibleChanged)
        OnVisibleChanged(false);
}

void TPlaylist::closeEvent(QCloseEvent* event)
{
    // Closing only hides the window; it stays alive with its list.
    event->ignore();
    hide();
}

// ---------------------------------------------------------------------------------------
// Mouse and keys

void TPlaylist::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        FDrag.End();
        return;
    }
    QPoint p = event->position().toPoint();
    Qt::Edges edges;
    // A press within 4 px of the right or bottom edge resizes the window; the bottom right corner
    // resizes both ways.
    if (p.x() >= width() - ResizeBorder)
        edges |= Qt::RightEdge;
    if (p.y() >= height() - ResizeBorder)
        edges |= Qt::BottomEdge;
    // When the platform cannot start a system resize, the press falls through and moves the window
    // instead.
    if (edges && windowHandle() && windowHandle()->startSystemResize(edges))
        return;
    // FDrag gets the press's screen position. mouseMoveEvent hands it later positions while the
    // left button is held, and mouseReleaseEvent ends it.
    FDrag.Start(this, event->globalPosition().toPoint());
}

void TPlaylist::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        FDrag.Follow(event->globalPosition().toPoint());
    else
        FDrag.End();
}

void TPlaylist::mouseReleaseEvent(QMouseEvent*)
{
    FDrag.End();
}

void TPlaylist::contextMenuEvent(QContextMenuEvent* event)
{
    FPopupMenu->popup(event->globalPos());
}

void TPlaylist::keyPressEvent(QKeyEvent* event)
{
    // OnShortCut gets the key first; the default handling runs only when it declines or is unset.
    if (OnShortCut && OnShortCut(event))
        return;
    QWidget::keyPressEvent(event);
}

bool TPlaylist::eventFilter(QObject* watched, QEvent* event)
{
    // Right clicks on the rows open the window's menu, since the list's own menu is turned off.
    if (watched == FListView->viewport() && event->type() == QEvent::ContextMenu) {
        contextMenuEvent(static_cast<QContextMenuEvent*>(event));
        return true;
    }
    // The menu's single-key shortcuts (S, R, Enter) win over the list's search by typing.
    if (watched == FListView && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        QKeySequence pressed(key->keyCombination());
        for (QAction* item : FItems)
            if (item->isEnabled() && item->shortcuts().contains(pressed)) {
                // Ignoring the override leaves the key unclaimed by the list, so the action's
                // shortcut triggers; returning true keeps the event away from the list.
                event->ignore();
                return true;
            }
    }
    // The list takes arrows, Page keys and typing; everything else is the window's.
    if (watched == FListView && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Home and End count as list keys too. Other keys go to OnShortCut first, and when it
        // declines the list handles them after all.
        bool listKey = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp ||
                       key->key() == Qt::Key_PageDown || key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
        if (!listKey && OnShortCut && OnShortCut(key))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Drops: the names wait 111 ms, so one drop is handed on as one list.

void TPlaylist::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying URLs are accepted; dropEvent then skips the ones that are not local
    // files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TPlaylist::dropEvent(QDropEvent* event)
{
    bool any = false;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            continue;
        std::string name = url.toLocalFile().toStdString();
        // Empty names, and names of MaxDroppedNameLength bytes or more, are skipped.
        if (name.empty() || name.size() >= MaxDroppedNameLength)
            continue;
        FDroppedFiles.push_back(std::move(name));
        any = true;
    }
    // The drop is accepted even when no name was kept.
    event->acceptProposedAction();
    // Each drop restarts the timer, so drops that arrive within DropInterval of each other are
    // handed on together.
    if (any)
        FDropTimer.start();
}

void TPlaylist::DropTimerFired()
{
    FDropTimer.stop();
    // Moving out and then clearing leaves FDroppedFiles empty for the next drop, since a
    // moved-from vector's contents are not specified.
    std::vector<std::string> files = std::move(FDroppedFiles);
    FDroppedFiles.clear();
    if (OnDropFiles && !files.empty())
        OnDropFiles(files);
}

// ---------------------------------------------------------------------------------------
// Commands

std::vector<int> TPlaylist::SelectedRows() const
{
    std::vector<int> rows;
    // Selection ranges can overlap or come in any order, so the rows are sorted and duplicates
    // removed.
    for (const QItemSelectionRange& range : FListView->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TPlaylist::SelectRows(const std::vector<int>& rows)
{
    // Pending appends are announced first, so rows that were just added can be selected.
    FRows->Flush();
    QItemSelection selection;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        // Consecutive rows form one range: 2, 3, 4, 7 give 2..4 and 7..7, each covering all three
        // columns. A range that ends past the known rows is dropped whole.
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        if (rows[i] >= 0 && rows[j] < FRows->rowCount())
            selection.select(FRows->index(rows[i], 0), FRows->index(rows[j], 2));
        i = j + 1;
    }
    FListView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TPlaylist::PlaySelectedItem()
{
    std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    // The topmost selected row is played.
    if (TPlayListItem* entry = FModel.Entry(rows.front()); entry && OnPlayItem)
        OnPlayItem(entry);
}

void TPlaylist::RemoveRows(bool removeSelected)
{
    std::vector<int> selected = SelectedRows();
    // Rows at or past the model's count are never marked.
    std::vector<bool> isSelected(size_t(FModel.Count()), false);
    for (int row : selected)
        if (row < FModel.Count())
            isSelected[size_t(row)] = true;
    // The selection is cleared before the rows go, since the rows it names are about to shift.
    FListView->selectionModel()->clear();
    // Inside one update, all the removals become a single reset of the view.
    BeginUpdate();
    // Walking from the top, a removed row's successor takes its place.
    for (int row = 0, original = 0; row < FModel.Count(); ++original) {
        if (isSelected[size_t(original)] == removeSelected)
            FModel.DeleteEntry(row);
        else
            ++row;
    }
    EndUpdate();
}

void TPlaylist::RemoveSelected()
{
    RemoveRows(true);
}

void TPlaylist::Crop()
{
    // Crop keeps the selected rows and removes all the others.
    RemoveRows(false);
}

void TPlaylist::ClearList()
{
    // Each entry is deleted in turn, but within the update the deletions reach the view as one
    // reset.
    BeginUpdate();
    FModel.Clear();
    EndUpdate();
}

void TPlaylist::SelectAll()
{
    // Flushes first so that rows just appended are included in the selection.
    FRows->Flush();
    FListView->selectAll();
}

void TPlaylist::SelectNone()
{
    FListView->selectionModel()->clear();
}

void TPlaylist::InvertSelection()
{
    FRows->Flush();
    std::vector<int> selected = SelectedRows(), inverse;
    // Walks all rows against the sorted selection: with 5 rows and rows 1 and 3 selected, the
    // inverse is 0, 2 and 4.
    for (int row = 0, k = 0; row < FRows->rowCount(); ++row) {
        if (k < int(selected.size()) && selected[size_t(k)] == row)
            ++k;
        else
            inverse.push_back(row);
    }
    SelectRows(inverse);
}

void TPlaylist::SortByName()
{
    FModel.SortByName();
}

void TPlaylist::SetShuffle(bool on)
{
    FModel.Shuffle = on;
    RefreshButtons();
}

void TPlaylist::SetRepeatList(bool on)
{
    FModel.RepeatList = on;
    RefreshButtons();
}

void TPlaylist::ToggleShuffle()
{
    SetShuffle(!FModel.Shuffle);
}

void TPlaylist::ToggleRepeat()
{
    SetRepeatList(!FModel.RepeatList);
}

void TPlaylist::RefreshButtons()
{
    Button("rbShuffle")->SetChecked(FModel.Shuffle);
    Button("rbRepeat")->SetChecked(FModel.RepeatList);
}

void TPlaylist::PlayPrevious()
{
    // PreviousFile moves the current entry first, and OnPlayItem is given that entry. An empty
    // result, at an end without repeat or on an empty list, plays nothing.
    if (!FModel.PreviousFile().empty() && OnPlayItem)
        OnPlayItem(FModel.Current());
}

void TPlaylist::PlayNext()
{
    if (!FModel.NextFile().empty() && OnPlayItem)
        OnPlayItem(FModel.Current());
}

std::string TPlaylist::CurrentFile()
{
    if (TPlayListItem* current = FModel.Current())
        return current->FileName;
    // Without a current entry this picks the first entry (a random one with shuffle) and makes it
    // current; an empty list gives an empty string.
    return FModel.NextFile(std::string());
}

std::string TPlaylist::CurrentSubtitle() const
{
    TPlayListItem* current = FModel.Current();
    return current ? current->SubtitleName : std::string();
}

void TPlaylist::ShowProgress(int done, int total)
{
    if (total <= 0) {
        FProgress->hide();
        return;
    }
    FProgress->setRange(0, total);
    // The bar stops at full, while the text shows the counts as given: 12 of 10 shows a full bar
    // and "12 / 10".
    FProgress->setValue(std::min(done, total));
    FProgress->setFormat(QString("%1 / %2").arg(done).arg(total));
    FProgress->show();
    FProgress->raise();
}

// ---------------------------------------------------------------------------------------
// The model's notices

void TPlaylist::BeginUpdate()
{
    FRows->BeginUpdate();
}

void TPlaylist::EndUpdate()
{
    FRows->EndUpdate();
    // Column widths are updated because the number column widens with the digits of the entry
    // count.
    UpdateColumnWidths();
}

void TPlaylist::RowAppended(int)
{
    // The position is not needed, since Flush announces everything up to the model's count.
    FRows->Appended();
}

void TPlaylist::RowRemoving(int row)
{
    FRows->Removing(row);
}

void TPlaylist::RowRemoved(int)
{
    FRows->Removed();
}

void TPlaylist::RowChanged(int row)
{
    FRows->Changed(row);
}

void TPlaylist::RowsRefilled()
{
    FRows->Reset();
}

void TPlaylist::Cleared()
{
    // Sorting and clearing both rebuild all the view's rows.
    FRows->Reset();
}

void TPlaylist::CurrentChanged(int row)
{
    // Flushes so that a current row just appended is known before scrolling to it. The viewport
    // repaint updates the colour of both the old and the new current row.
    FRows->Flush();
    if (row >= 0 && row < FRows->rowCount())
        FListView->scrollTo(FRows->index(row, 0));
    FListView->viewport()->update();
}
