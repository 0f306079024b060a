#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# The program started where no window system can be reached: one line on
# standard error, Turkish then English, exit status 1, no abort: with no
# display named, with a display named that is not there, with one that
# never answers (a silent X server, an authority file that never ends:
# after a few seconds), and with a forced platform that cannot be opened
# or opens with no screen.
# With a platform forced that needs no display it still starts, on a busy
# machine too, and when stopped and continued while it starts; with a
# small stack it starts, or says in one line that it cannot.
# What Qt and the libraries say while the platform opens is held back, and
# goes out unchanged once one opens, or first should the start crash.
#   tst_nodisplay.sh PROGRAM START_PROBE [quick | bounds]
# quick: the cases that end at once; bounds: those that last until the
# start's bound or a timeout ends them (about half a minute). Both unless
# told.
set -uo pipefail
program=$1
probe=$2
part=${3:-both}
quick() { [[ $part != bounds ]]; }
bounds() { [[ $part != quick ]]; }
# A sanitized build: the probe comes before the sanitizer's runtime.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
ulimit -c unlimited 2>/dev/null || true

expected='Grafik ekran bulunamadı (DISPLAY ya da WAYLAND_DISPLAY yok). / No graphical display found (neither DISPLAY nor WAYLAND_DISPLAY is set).'
fail=0
# What the start probe says while standard error is held.
said='start probe: said while starting'

if quick; then
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" >out 2>err
    status=$?
    if [[ $status -ne 1 ]]; then
        echo "FAIL: exit status $status, expected 1"; fail=1
    fi
    if [[ "$(cat err)" != "$expected" || $(wc -l <err) -ne 1 ]]; then
        echo "FAIL: standard error was:"; cat err; fail=1
    fi
    if [[ -s out ]]; then
        echo "FAIL: standard output was:"; cat out; fail=1
    fi
    if compgen -G 'core*' >/dev/null; then
        echo "FAIL: a core file was left"; fail=1
    fi

    # An empty variable is no display either.
    DISPLAY='' WAYLAND_DISPLAY='' env -u QT_QPA_PLATFORM "$program" >out 2>err
    status=$?
    if [[ $status -ne 1 || "$(cat err)" != "$expected" ]]; then
        echo "FAIL: with empty DISPLAY and WAYLAND_DISPLAY: status $status, standard error:"; cat err; fail=1
    fi
fi

# Named, but not there: Qt would abort (134) and advise reinstalling.
reached='Grafik ekran bulunamadı (DISPLAY ya da WAYLAND_DISPLAY ulaşılabilir bir ekran göstermiyor). / No graphical display found (DISPLAY or WAYLAND_DISPLAY names no display that can be reached).'
forced='Grafik ekran bulunamadı (QT_QPA_PLATFORM ile seçilen ortam açılamadı). / No graphical display found (the platform that QT_QPA_PLATFORM names cannot be opened).'
runtime=$work/runtime
mkdir -m 700 "$runtime"
# A display number no server holds: no socket or lock file, and no socket
# in the abstract namespace either (a server in another mount namespace,
# such as a chroot's, has only that one).
display=
for candidate in $(seq 1099 -1 1000); do
    if [[ ! -e /tmp/.X11-unix/X$candidate && ! -e /tmp/.X$candidate-lock ]] \
        && ! grep -q "@/tmp/.X11-unix/X$candidate\$" /proc/net/unix; then
        display=$candidate
        break
    fi
done
if [[ -z $display ]]; then
    echo "FAIL: no free display number between 1000 and 1099"; exit 1
fi
unreachable() {
    local expected=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" "$@" \
        timeout 20 "$program" >out 2>err
    status=$?
    if [[ $status -ne 1 || "$(cat err)" != "$expected" || $(wc -l <err) -ne 1 || -s out ]]; then
        echo "FAIL: with $*: status $status, standard error:"; cat err; fail=1
    fi
}
if quick; then
    unreachable "$reached" DISPLAY=":$display"
    unreachable "$reached" DISPLAY=nonsense
    unreachable "$reached" WAYLAND_DISPLAY=bogus
    unreachable "$reached" WAYLAND_DISPLAY=bogus XDG_SESSION_TYPE=wayland
    unreachable "$reached" WAYLAND_DISPLAY=bogus DISPLAY=":$display"
    unreachable "$forced" QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=bogus
    unreachable "$forced" QT_QPA_PLATFORM=xcb
    unreachable "$forced" QT_QPA_PLATFORM=nosuchplatform
    # A platform that opens with no screen: a framebuffer device that is not
    # there (Qt would abort at the first window).
    unreachable "$forced" QT_QPA_PLATFORM="linuxfb:fb=$work/nofb"
fi

# An X server that takes the connection and never answers, and authority
# files that never end (a FIFO no one writes, /dev/zero): the start gives
# up after a few seconds, with the same line. The silent server listens on
# the free display's socket in the abstract namespace, where the X library
# looks first, so nothing is made in the shared /tmp/.X11-unix.
silent_server='
import socket, sys
server = socket.socket(socket.AF_UNIX)
server.bind("\0/tmp/.X11-unix/X" + sys.argv[1])
server.listen(8)
print(flush=True)
held = []
while True:
    held.append(server.accept()[0])
'
if bounds; then
    python3 -c "$silent_server" "$display" >"$work/listening" &
    silent=$!
    for _ in $(seq 100); do [[ -s "$work/listening" ]] && break; sleep 0.05; done
    mkfifo "$work/authority"
    touch "$work/noauthority"
    unreachable "$reached" DISPLAY=":$display" XAUTHORITY="$work/noauthority"
    unreachable "$reached" DISPLAY=":$display" XAUTHORITY="$work/authority"
    unreachable "$reached" DISPLAY=":$display" XAUTHORITY=/dev/zero
    kill "$silent"
    wait "$silent" 2>/dev/null
    if compgen -G 'core*' >/dev/null; then
        echo "FAIL: a core file was left"; fail=1
    fi

    # A forced platform needs no display: the program is still running when
    # timeout ends it (status 124), and what was said while it opened is out.
    # The probe reaches the program alone, not timeout.
    timeout 3 env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen LD_PRELOAD="$probe" "$program" >out 2>err
    status=$?
    if [[ $status -ne 124 ]]; then
        echo "FAIL: with QT_QPA_PLATFORM=offscreen the program ended with status $status:"; cat err; fail=1
    fi
    if ! grep -qx "$said" err; then
        echo "FAIL: what was said while the platform opened was dropped:"; cat err; fail=1
    fi
    # A machine so busy that the start waits for a processor past the bound
    # (here for 8 s, behind the probe's busy threads): it is slow, not
    # unreachable, and starts all the same. Only a kernel that keeps scheduler
    # statistics tells the two apart.
    if [[ -r /proc/self/schedstat ]]; then
        timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen TEKMIRA_PROBE_BUSY=8 \
            LD_PRELOAD="$probe" "$program" >out 2>err
        status=$?
        if [[ $status -ne 124 ]] || ! grep -qx "$said" err; then
            echo "FAIL: on a busy machine the start ended with status $status:"; cat err; fail=1
        fi
    else
        echo "note: no /proc/self/schedstat, the busy machine's start is not tried"
    fi
fi

if bounds; then
    # A small stack (ulimit -s 64): fontconfig alone needs more as the fonts
    # load. Raised where the hard limit allows, the program starts; where it
    # does not, one line says so, status 1, and no crash.
    (
        ulimit -S -s 64
        exec timeout 3 env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen LD_PRELOAD="$probe" "$program" \
            >out 2>err
    )
    status=$?
    if [[ $status -ne 124 ]] || ! grep -qx "$said" err; then
        echo "FAIL: with a soft stack limit of 64 KB: status $status:"; cat err; fail=1
    fi
    stack='Yığın sınırı çok küçük (ulimit -s): en az 512 KB gerekir. / The stack limit is too small (ulimit -s): at least 512 KB is needed.'
    (
        ulimit -s 64
        exec timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$program" >out 2>err
    )
    status=$?
    if [[ $status -ne 1 || "$(cat err)" != "$stack" ]]; then
        echo "FAIL: with a hard stack limit of 64 KB: status $status:"; cat err; fail=1
    fi

    # A start stopped (Ctrl+Z, kill -STOP) while it waits on the platform, for
    # longer than the bound, then continued: the time it stood still is not the
    # platform's, and it starts. The probe holds the start in a read, as the
    # window system's library waits for a display; the read goes on through the
    # alarm (no "cut short"). The alarm that came during the stop is seen
    # pending before the continue. With the alarm on a thread of its own and
    # arming itself again just as the bound is let go, no alarm stays armed to
    # end the program later.
    # within SECONDS COMMAND...: whether COMMAND comes true before SECONDS pass.
    within() {
        local seconds=$1
        shift
        for _ in $(seq $((seconds * 20))); do
            "$@" && return 0
            sleep 0.05
        done
        return 1
    }
    # shellcheck disable=SC2317,SC2329 # run by within, as are the next three conditions
    said() { grep -q "$1" out; }
    # mask FIELD: the signal set FIELD of the copy's status, as a number; 0
    # once it has gone.
    # shellcheck disable=SC2317,SC2329
    mask() {
        local set
        set=$(awk -v field="$1:" '$1 == field { print $2 }' "/proc/$pid/status" 2>/dev/null)
        echo $((0x${set:-0}))
    }
    # shellcheck disable=SC2317,SC2329
    alarmPending() { (($(mask ShdPnd) & 1 << (14 - 1))); }
    # Over when the copy has ended or no longer catches the alarm.
    # shellcheck disable=SC2317,SC2329
    startOver() { ! kill -0 "$pid" 2>/dev/null || ! (($(mask SigCgt) & 1 << (14 - 1))); }
    stopped() {
        local what=$1
        shift
        local fifo=$work/wait feed status
        rm -f "$fifo"
        mkfifo "$fifo"
        exec {feed}<>"$fifo"
        : >out
        env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen TEKMIRA_PROBE_WAIT="$fifo" "$@" \
            LD_PRELOAD="$probe" "$program" >out 2>err &
        pid=$!
        if ! within 20 said 'start probe: waiting'; then
            echo "FAIL: $what: the start never waited"; cat out err; fail=1
        else
            kill -STOP "$pid"
            within 20 alarmPending || { echo "FAIL: $what: no alarm came while stopped"; fail=1; }
            kill -CONT "$pid"
            if [[ " $* " == *" TEKMIRA_PROBE_ALARM_ELSEWHERE=1 "* ]] \
                && ! within 20 said 'start probe: the alarm arms itself again'; then
                echo "FAIL: $what: the alarm did not arm itself again:"; cat out err; fail=1
            fi
            echo >&"$feed"
            within 20 startOver || { echo "FAIL: $what: the start never ended"; fail=1; }
            if [[ " $* " == *" TEKMIRA_PROBE_ALARM_ELSEWHERE=1 "* ]] \
                && ! within 20 said 'start probe: no alarm is armed'; then
                echo "FAIL: $what: an alarm was left to end the program:"; cat out; fail=1
            fi
        fi
        kill -TERM "$pid" 2>/dev/null
        wait "$pid"
        status=$?
        exec {feed}>&-
        if [[ $status -ne 143 ]]; then
            echo "FAIL: $what: the program ended by itself, status $status:"; cat err; fail=1
        fi
        if said 'start probe: the wait was cut short'; then
            echo "FAIL: $what: the alarm cut the start's wait short"; fail=1
        fi
    }
    stopped "stopped at the start"
    stopped "stopped at the start, the alarm elsewhere" TEKMIRA_PROBE_ALARM_ELSEWHERE=1
fi

# A crash while standard error is held: what was held goes out first, and
# the program dies of the crash (SIGABRT).
if quick; then
    (
        ulimit -c 0
        exec timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen TEKMIRA_PROBE_CRASH=1 \
            LD_PRELOAD="$probe" "$program" >out 2>err
    )
    status=$?
    if [[ $status -ne 134 ]] || ! grep -qx "$said" err; then
        echo "FAIL: a crash while starting: status $status, standard error:"; cat err; fail=1
    fi
fi

[[ $fail -eq 0 ]] && echo "PASS"
exit $fail
