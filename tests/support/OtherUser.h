// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <grp.h>
#include <sys/prctl.h>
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

// Makes a helper started by root user and group nobody (65534), and keeps
// it dumpable: the kernel makes a process that changed its user undumpable
// (unless fs.suid_dumpable says otherwise), and the leak checker of a
// sanitized build then cannot stop its threads to look at its memory.
inline bool BecomeNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0
           && ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) == 0;
}
