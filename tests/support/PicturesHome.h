#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace Tekmira::Testing {

// A home of its own whose desktop names "Resimler" as the Pictures folder,
// found by the real lookup through HOME and XDG_CONFIG_HOME.
struct PicturesHome {
    QTemporaryDir dir;
    QString pictures = dir.path() + QStringLiteral("/Resimler");

    PicturesHome()
    {
        const QDir home(dir.path());
        QFile dirs(home.filePath(".config/user-dirs.dirs"));
        if (!home.mkdir("Resimler") || !home.mkdir(".config") || !dirs.open(QIODevice::WriteOnly)
            || dirs.write("XDG_PICTURES_DIR=\"$HOME/Resimler\"\n") < 0)
            qFatal("cannot make the Pictures folder");
        qputenv("HOME", QFile::encodeName(dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    }

    QStringList saved() const { return QDir(pictures).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
};

} // namespace Tekmira::Testing
