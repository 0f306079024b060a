// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

// Files of the user's that a library reads on the window's thread and that
// can stop it for good: a FIFO opened for reading waits until someone
// writes to it. Qt's compose table (~/.XCompose, read at the first key)
// and fontconfig's scan of the font folders (at the start) both open what
// they find by name.
namespace Tekmira::BlockingFiles {

// Where the user's compose file is not a plain file, the compose table
// comes from the locale's own file instead (XCOMPOSEFILE), as it would
// without one. Before the application object is built.
void keepComposeTableReadable();

// Loads fontconfig's fonts with every FIFO in the font folders held open
// for writing meanwhile: fontconfig's open then returns at once, and
// FreeType refuses the empty file as no font. Where one cannot be opened
// for writing, a timer signal cuts the wait on it short. Qt's font
// database takes the fonts loaded here. Before the application object is
// built.
void loadFonts();

} // namespace Tekmira::BlockingFiles
