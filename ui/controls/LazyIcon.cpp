#include "LazyIcon.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <utility>

namespace Tekmira {

void LazyIcon::addSquare(const QString& path, int side)
{
    if (side > 0) {
        files_[side] = path;
        decoded_.erase(side);
    }
}

void LazyIcon::addFolder(const QString& folder, const QString& prefix, const QString& suffix)
{
    folders_.append({folder, prefix, suffix});
}

const std::map<int, QString>& LazyIcon::files()
{
    for (const Folder& folder : std::exchange(folders_, {})) {
        const QDir listed(folder.path);
        for (const QString& name : listed.entryList(QDir::Files, QDir::Unsorted)) {
            if (name.startsWith(folder.prefix) && name.endsWith(folder.suffix))
                addSquare(listed.filePath(name),
                          QStringView(name).sliced(folder.prefix.size()).chopped(folder.suffix.size()).toInt());
        }
    }
    return files_;
}

int LazyIcon::sideFor(const QSize& size)
{
    const auto& sides = files();
    if (sides.empty())
        return 0;
    const auto covering = sides.lower_bound(qMax(size.width(), size.height()));
    return covering != sides.end() ? covering->first : sides.rbegin()->first;
}

QSize LazyIcon::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int side = sideFor(size);
    if (side == 0)
        return {};
    const QSize own(side, side);
    // As QIcon does: never larger than asked, never scaled up.
    return own.width() > size.width() || own.height() > size.height() ? own.scaled(size, Qt::KeepAspectRatio) : own;
}

QPixmap LazyIcon::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    const int side = sideFor(size);
    if (side == 0 || size.isEmpty())
        return {};
    auto found = decoded_.find(side);
    if (found == decoded_.end())
        found = decoded_.emplace(side, QPixmap(files().at(side))).first;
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
    for (const auto& [side, path] : files())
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
