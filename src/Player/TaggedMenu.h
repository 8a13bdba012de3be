// Submenus of the main window rebuilt at run time (DVD titles, sound, audio tracks): items
// that carry a tag, checked to show the one in use.
#pragma once

#include "Player/Window/PlayerView.h"

#include <QAction>
#include <QMenu>

#include <functional>
#include <string>
#include <vector>

inline QMenu* Submenu(TPlayerView* view, int id)
{
    QAction* item = view ? view->MenuItem(id) : nullptr;
    return item ? item->menu() : nullptr;
}

// A checkable item that calls click with its tag.
inline QAction* AddTagged(QMenu* menu, const std::string& caption, int tag, std::function<void(int)> click)
{
    QAction* item = menu->addAction(QString::fromStdString(caption));
    item->setData(tag);
    item->setCheckable(true);
    QObject::connect(item, &QAction::triggered, item, [tag, click] { click(tag); });
    return item;
}

// Items of a rebuilt submenu (those carrying a tag).
inline std::vector<QAction*> TaggedItems(QMenu* menu)
{
    std::vector<QAction*> items;
    if (menu)
        for (QAction* item : menu->actions())
            if (item->data().isValid())
                items.push_back(item);
    return items;
}
