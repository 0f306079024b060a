// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QFile;

namespace Tekmira {

// How a new file reaches its name, strongest first.
enum class WriteRoute {
    Best,            // the strongest route the folder's file system takes
    UnnamedFile,     // an unnamed file (O_TMPFILE), linked in when complete
    HiddenName,      // a hidden helper name, linked in when complete, then removed
    HiddenRename,    // a hidden helper name, renamed when complete, never over a name
    ExclusiveCreate, // a marker filled first, then the code created under its name and
                     // copied there, the marker beside it until it is complete
};

// Fills the new file (open for writing); false when that fails. It may throw.
using FileFiller = std::function<bool(QFile& file)>;

// Gives the name for number n, a plain file name without a folder.
using NumberedName = std::function<QString(int n)>;

// Writes what fill produces into a new file in folder and gives it the name
// of the first number from first on that nothing in the folder holds yet: a
// file, a folder, a link (dangling or not) or a name that appears meanwhile
// is never replaced. Through the first three routes a name holds a complete,
// synced file or nothing, even when the process dies part way; only on a
// file system with neither unnamed files, links nor renames that never
// replace is the file written under its name, marked until it is complete.
// No name holds the file while fill runs. The folder is synced before the
// call returns (where it cannot be opened, its whole file system).
//
// Each call first removes what this user's copies that died part way left
// in the folder (their hidden helpers, and parts of codes whose marker holds
// the whole); what a running copy is still working on is never touched, nor
// is a file someone else put under a code's name. A leftover is known for a
// save's by its name (see MarkedName) and by what it holds: no more than a
// code's bytes, beginning as opening (what every file fill writes begins
// with; a PNG's signature for the program) or a part of it. Anything else is
// left where it is.
//
// The folder's lock is never waited for longer than about a second at a
// time: a save that does not get it fails.
//
// route: Best in the program; a test forces each of the others in turn,
// and one that the file system cannot take makes the write fail.
//
// Returns the number used, or nothing when the write failed; then no file
// the call made is left, under any name. An exception from fill passes
// through, after the same clean-up.
std::optional<int> WriteNumbered(const QString& folder, int first, const NumberedName& name, const FileFiller& fill,
                                 const QByteArray& opening, WriteRoute route = WriteRoute::Best);

} // namespace Tekmira
