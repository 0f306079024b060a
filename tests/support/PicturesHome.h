// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include "Facts.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

namespace Tekmira::Testing {

// A home of its own for each case, found by the real folder lookup through
// HOME and XDG_CONFIG_HOME. By default the desktop names "Resimler" (with a
// trailing slash, as user-dirs.dirs may) and the folder is there.
struct PicturesHome {
    QTemporaryDir dir;
    QString path = dir.path();
    QString pictures = path + QStringLiteral("/Resimler");

    PicturesHome() : PicturesHome(QStringLiteral("$HOME/Resimler/"))
    {
        if (!QDir(path).mkdir("Resimler"))
            qFatal("cannot make the Pictures folder");
    }

    // entry: the value of XDG_PICTURES_DIR; a null string writes no
    // user-dirs.dirs at all. Nothing is created in the home.
    explicit PicturesHome(const QString& entry)
    {
        if (!dir.isValid())
            qFatal("no temporary folder");
        qputenv("HOME", QFile::encodeName(path));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path + "/.config"));
        if (entry.isNull())
            return;
        QDir(path).mkdir(".config");
        put(".config/user-dirs.dirs", "# written by the test\nXDG_PICTURES_DIR=\"" + entry.toUtf8() + "\"\n");
    }

    QString at(const QString& relative) const { return path + u'/' + relative; }
    QString code(int n) const { return pictures + u'/' + Facts::kayitAdi(n); }

    void put(const QString& relative, const QByteArray& bytes) const
    {
        QFile file(at(relative));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture %s", qPrintable(relative));
    }

    // The names in the Pictures folder, hidden ones too, sorted.
    QStringList saved() const
    {
        return QDir(pictures).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name);
    }

    // Everything under the home: kind and content of each entry, links unfollowed.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> entries;
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            QByteArray what;
            if (info.isSymLink()) {
                what = "link " + QFile::encodeName(info.symLinkTarget());
            } else if (info.isDir()) {
                what = "folder";
            } else {
                QFile file(info.filePath());
                if (!file.open(QIODevice::ReadOnly))
                    qFatal("cannot read %s", qPrintable(info.filePath()));
                what = "file " + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
            }
            entries.insert(QDir(path).relativeFilePath(info.filePath()), what);
        }
        return entries;
    }
};

} // namespace Tekmira::Testing
