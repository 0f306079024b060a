// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace Tekmira::Testing {

// The drag folder as anyone outside the program finds it: every file a drag
// offers lies in a folder of its own inside it. Empty for no file.
inline QString dragFolderOf(const QString& file)
{
    return file.isEmpty() ? QString() : QFileInfo(QFileInfo(file).absolutePath()).absolutePath();
}

// The one entry in parent, as a path: empty when it holds none or more.
inline QString onlyEntryIn(const QString& parent)
{
    const QStringList names
        = QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return names.size() == 1 ? parent + u'/' + names.front() : QString();
}

} // namespace Tekmira::Testing
