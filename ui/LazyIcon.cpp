/*
 * Serves an icon from square picture files, reading a file only when a pixmap that needs it is
 * asked for. files_ maps a side to its path, and decoded_ keeps the unscaled pixmap under the same
 * side. paint() goes through pixmap(), which picks a side with sideFor(), scales to actualSize()
 * and lets the style alter modes other than Normal.
 */
#include "LazyIcon.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace Tekmira {

void LazyIcon::addSquare(const QString& path, int side)
{
    // Zero must stay out, as sideFor() returns it to mean that there are no files.
    if (side > 0) {
        files_[side] = path;
        // A pixmap decoded from the side's earlier path would otherwise still be served.
        decoded_.erase(side);
    }
}

int LazyIcon::sideFor(const QSize& size) const
{
    if (files_.empty())
        return 0;
    // The smallest square covering the longer edge, else the largest: with 16, 32 and 48, a
    // request for 20x20 takes 32 and 64x64 takes 48.
    const auto covering = files_.lower_bound(qMax(size.width(), size.height()));
    return covering != files_.end() ? covering->first : files_.rbegin()->first;
}

QSize LazyIcon::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int side = sideFor(size);
    if (side == 0)
        return {};
    const QSize own(side, side);
    // As QIcon does: never larger than asked, never scaled up.
    return own.width() > size.width() || own.height() > size.height() ? own.scaled(size, Qt::KeepAspectRatio)
                                                                       : own;
}

QPixmap LazyIcon::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    const int side = sideFor(size);
    if (side == 0 || size.isEmpty())
        return {};
    auto found = decoded_.find(side);
    if (found == decoded_.end())
        found = decoded_.emplace(side, QPixmap(files_.at(side))).first;
    // A failed load is kept as a null pixmap, so its file is not tried again until addSquare()
    // replaces it.
    QPixmap result = found->second;
    if (result.isNull())
        return result;
    const QSize wanted = actualSize(size, mode, state);
    if (result.size() != wanted)
        result = result.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Disabled and selected looks come from the style, as for any icon.
    if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QStyleOption option;
        option.palette = QApplication::palette();
        const QPixmap styled = QApplication::style()->generatedIconPixmap(mode, result, &option);
        if (!styled.isNull())
            result = styled;
    }
    return result;
}

void LazyIcon::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    // Asked for in device pixels: a 16x16 rect at scale 2 fetches 32x32, shown as 16x16.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap drawn = pixmap(rect.size() * scale, mode, state);
    if (drawn.isNull())
        return;
    drawn.setDevicePixelRatio(scale);
    const QSize shown = drawn.deviceIndependentSize().toSize();
    const QRect where(rect.x() + (rect.width() - shown.width()) / 2, rect.y() + (rect.height() - shown.height()) / 2,
                      shown.width(), shown.height());
    painter->drawPixmap(where, drawn);
}

QList<QSize> LazyIcon::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    for (const auto& [side, path] : files_)
        sizes << QSize(side, side);
    return sizes;
}

QString LazyIcon::key() const
{
    return QStringLiteral("Tekmira::LazyIcon");
}

QIconEngine* LazyIcon::clone() const
{
    return new LazyIcon(*this);
}

} // namespace Tekmira
