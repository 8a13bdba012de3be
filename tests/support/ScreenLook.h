// Looking at the X screen as the user sees it: a screenshot, and pixels of a colour counted
// over a window's area.
#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QString>

#include <functional>

// The whole screen; also saved as <name>.png in $QORVA_SCREENSHOT_DIR when that is set, for a
// look with one's own eyes.
inline QImage GrabScreen(const QString& name)
{
    QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (QByteArray folder = qgetenv("QORVA_SCREENSHOT_DIR"); !folder.isEmpty())
        shot.save(QString("%1/%2.png").arg(QString::fromLocal8Bit(folder), name));
    return shot;
}

// The pixels within area (screen coordinates) whose red, green and blue match.
inline int CountPixels(const QImage& shot, const QRect& area, const std::function<bool(int, int, int)>& match)
{
    QRect inside = area.intersected(shot.rect());
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            QRgb pixel = shot.pixel(x, y);
            count += match(qRed(pixel), qGreen(pixel), qBlue(pixel));
        }
    return count;
}
