// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>
#include <unistd.h>

// A user other than the one running the tests, to give files and folders
// to: nobody, or the id below it when the tests run as nobody themselves
// (giving one's own file to oneself shows nothing). Only root can give it
// anything; it need not be in the user database.
inline uid_t OtherUser()
{
    return ::geteuid() == 65534 ? 65533 : 65534;
}
