// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Loaded into the built program with LD_PRELOAD: while the application
// object is being built, when the program holds standard error back, this
// says one line there; with TEKMIRA_PROBE_CRASH set, the program then
// crashes (abort()), as a library might while the platform opens.
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

void sayWhileStarting()
{
    std::fputs("start probe: said while starting\n", stderr);
    std::fflush(stderr);
    if (qEnvironmentVariableIsSet("TEKMIRA_PROBE_CRASH"))
        std::abort();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(sayWhileStarting)
