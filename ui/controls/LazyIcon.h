// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QIconEngine>
#include <QList>
#include <QPixmap>
#include <QString>

#include <map>

namespace Tekmira {

// An icon drawn from square picture files, one a size, that reads a file
// only when a pixmap of its size is first asked for and keeps what it read.
// QIcon::addFile reads every file at once: at start-up the window system
// asks for one or two sizes, or none at all (on X11 for every size the icon
// has). A file is a PNG, or, named *.argb32, the picture's premultiplied
// ARGB32 words in this machine's byte order, row after row: read without
// decoding anything.
//
// Every mode and state draws the same picture: the window icon, the one use,
// is only ever asked for its normal look.
class LazyIcon : public QIconEngine {
public:
    static constexpr QLatin1StringView PixelsSuffix{".argb32"};

    // Adds the files in folder named prefix<side>suffix. The folder itself
    // is listed only when the icon is first used for more than being set.
    void addFolder(const QString& folder, const QString& prefix, const QString& suffix);

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    // Draws the pixmap of rect's size into rect.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    // A folder not listed yet counts as sizes to come: a window asks this
    // when its icon is set, long before anything is drawn.
    bool isNull() override { return files_.empty() && folders_.empty(); }

private:
    // The side of the file that serves size: the smallest that covers it,
    // else the largest there is. 0 when there are no files.
    int sideFor(const QSize& size);
    // The files, with every folder added so far listed into them. A folder
    // is listed before any file is read, so nothing read is ever replaced.
    const std::map<int, QString>& files();

    struct Folder {
        QString path, prefix, suffix;
    };
    QList<Folder> folders_;          // not listed yet
    std::map<int, QString> files_;   // side -> path
    std::map<int, QPixmap> decoded_; // side -> what was read
};

} // namespace Tekmira
