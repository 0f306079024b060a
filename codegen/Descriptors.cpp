// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Descriptors.h"

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace Tekmira {

bool StillNamed(int folder, const char* name, int fd) noexcept
{
    // Inode numbers are unique only within one device, so both must match. A failed lookup counts
    // as no match.
    struct stat named = {}, held = {};
    return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0
           && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

std::vector<std::string> NamesIn(int folder) noexcept
{
    std::vector<std::string> names;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return names;
    // On success dir owns listing and closedir closes it; on failure it is still ours to close.
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return names;
    }
    // An exception leaving a noexcept function would end the program; caught here, it still lets
    // closedir run.
    try {
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        }
    } catch (...) {
    }
    ::closedir(dir);
    return names;
}

} // namespace Tekmira
