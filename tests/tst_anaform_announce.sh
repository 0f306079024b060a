#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# Runs the status-announcement case of tst_anaform_desktop where Qt hands
# out accessibility events: on X11 (Xvfb), with a private session bus, the
# AT-SPI bus, and accessibility reported as on, as a screen reader sets it
# (IsEnabled: at-spi2-core 2.62 has no ScreenReaderEnabled any more). A skip
# here fails. Another test binary and its cases may be named instead.
#   tst_anaform_announce.sh TST_ANAFORM_DESKTOP [CASE...]
set -euo pipefail
export TEST_BINARY=$1
shift
export TEST_CASES="${*:-statusMessagesAreAnnounced}"
# Under AddressSanitizer: libxkbcommon-x11 strndup()s key names out of X
# replies that are not NUL-terminated, which strndup allows and
# strict_string_checks reports. Every other check stays on.
if [[ -n "${ASAN_OPTIONS:-}" ]]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
# The accessibility bus's socket goes into a runtime folder of this run's
# own: without one at-spi-bus-launcher puts it in ~/.cache/at-spi under one
# name for every run, and two runs at once (under ctest -j, or another
# user's of root's home) would take each other's bus.
runtime=$(mktemp -d)
trap 'rm -rf -- "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
# shellcheck disable=SC2016 # expanded by the shell inside the session
dbus-run-session -- bash -c '
    set -euo pipefail
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status \
        string:IsEnabled variant:boolean:true >/dev/null
    log=$(QT_QPA_PLATFORM=xcb xvfb-run -a "$TEST_BINARY" $TEST_CASES 2>&1) || { echo "$log"; exit 1; }
    echo "$log"
    ! grep -q "^SKIP" <<<"$log"
' 2> >(grep -v "Failed to set fd limit" >&2)
