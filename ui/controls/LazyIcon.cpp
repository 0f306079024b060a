// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "LazyIcon.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <utility>

namespace Tekmira {

namespace {

// The picture of a side in path: a PNG, or the bare pixels of a
// PixelsSuffix file, which must be exactly side by side of them.
QPixmap readSide(const QString& path, int side)
{
    if (!path.endsWith(LazyIcon::PixelsSuffix))
        return QPixmap(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read straight into the picture's own rows (32-bit rows have no
    // padding), so the pixmap shares no buffer that goes away.
    QImage pixels(side, side, QImage::Format_ARGB32_Premultiplied);
    const qint64 bytes = pixels.sizeInBytes();
    if (pixels.isNull() || pixels.bytesPerLine() != side * 4 || file.size() != bytes
        || file.read(reinterpret_cast<char*>(pixels.bits()), bytes) != bytes)
        return {};
    return QPixmap::fromImage(std::move(pixels));
}

} // namespace

void LazyIcon::addFolder(const QString& folder, const QString& prefix, const QString& suffix)
{
    folders_.append({folder, prefix, suffix});
}

const std::map<int, QString>& LazyIcon::files()
{
    // The exchange empties folders_ as the loop starts, so each folder is listed once and later
    // calls go straight to files_.
    for (const Folder& folder : std::exchange(folders_, {})) {
        const QDir listed(folder.path);
        for (const QString& name : listed.entryList(QDir::Files, QDir::Unsorted)) {
            if (!name.startsWith(folder.prefix) || !name.endsWith(folder.suffix))
                continue;
            // With prefix "tekmira-" and suffix ".png", "tekmira-48.png" leaves "48" and gives 48.
            // Text that is no number gives 0 and is skipped below.
            const int side = QStringView(name).sliced(folder.prefix.size()).chopped(folder.suffix.size()).toInt();
            if (side > 0)
                files_[side] = listed.filePath(name);
        }
    }
    return files_;
}

int LazyIcon::sideFor(const QSize& size)
{
    const auto& sides = files();
    if (sides.empty())
        return 0;
    // With sides 16, 32 and 48, a request for 20 x 24 looks up 24 and finds 32; one for 64 finds
    // none and takes 48.
    const auto covering = sides.lower_bound(qMax(size.width(), size.height()));
    return covering != sides.end() ? covering->first : sides.rbegin()->first;
}

QSize LazyIcon::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int side = sideFor(size);
    if (side == 0)
        return {};
    // A 32 file asked for 24 x 20 gives 20 x 20; a 48 file asked for 64 x 64 stays 48 x 48.
    const QSize own(side, side);
    // As QIcon does: never larger than asked, never scaled up.
    return own.width() > size.width() || own.height() > size.height() ? own.scaled(size, Qt::KeepAspectRatio) : own;
}

QPixmap LazyIcon::pixmap(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int side = sideFor(size);
    if (side == 0 || size.isEmpty())
        return {};
    auto found = decoded_.find(side);
    if (found == decoded_.end())
        found = decoded_.emplace(side, readSide(files().at(side), side)).first;
    const QPixmap& read = found->second;
    const QSize wanted = actualSize(size, QIcon::Normal, QIcon::Off);
    return read.isNull() || read.size() == wanted ? read
                                                  : read.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void LazyIcon::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    const QPixmap drawn = pixmap(rect.size(), mode, state);
    if (!drawn.isNull())
        painter->drawPixmap(rect, drawn);
}

QList<QSize> LazyIcon::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    // Lists the folders if need be, but decodes no picture.
    for (const auto& [side, path] : files())
        sizes << QSize(side, side);
    return sizes;
}

QIconEngine* LazyIcon::clone() const
{
    // The copy takes along the folders, paths and pixmaps so far; what either reads later stays
    // its own.
    return new LazyIcon(*this);
}

} // namespace Tekmira
