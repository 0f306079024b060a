#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# The built program on an X server, with a session bus, started under
# limits that leave it few threads or few file descriptors. Either the
# window appears and is painted (the window probe reports it and ends the
# program), or one line says what is missing and the status is 1: never a
# window that waits for a thread that never came, deaf to SIGTERM, nor a
# GLib death (SIGTRAP) for want of a descriptor.
# The same where the start cannot reach Qt's image pool, as under a Qt
# that names it otherwise (OTHER_IMAGE_POOL): the first thread it cannot
# have ends the program with the line.
#   tst_startlimits.sh PROGRAM WINDOW_PROBE THREAD_LIMIT OTHER_IMAGE_POOL
set -uo pipefail
program=$1
probe=$2
limit=$3
otherpool=$4
# shellcheck source=tests/support/scratch.sh
source "$(dirname "${BASH_SOURCE[0]}")/support/scratch.sh"
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0:strict_string_checks=0
fail=0
threads='Yeni iş parçacığı açılamıyor (ulimit -v ya da ulimit -u çok küçük). / No new thread can be started (ulimit -v or ulimit -u is too small).'
descriptors='Yeterli dosya tanıtıcısı yok (ulimit -n): program en az 40 boş tanıtıcıyla açılır. / Too few file descriptors are free (ulimit -n): the program needs at least 40.'

need Xvfb dbus-daemon
start_xvfb
dbus-daemon --session --address="unix:path=$work/bus" --nofork --nopidfile --print-address=3 \
    3>"$work/bus.address" 2>/dev/null &
pids+=($!)
for _ in $(seq 400); do [[ -s "$work/display" && -s "$work/bus.address" ]] && break; sleep 0.05; done
mkdir -m 700 "$work/runtime"

# started LINE WHAT COMMAND...: the window, or LINE alone and status 1.
# Returns 0 when the window came.
started() {
    local line=$1 what=$2 status
    shift 2
    env -u WAYLAND_DISPLAY -u AT_SPI_BUS_ADDRESS XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
        DISPLAY=":$(cat "$work/display")" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus" \
        timeout -k 5 25 "$@" >"$work/out" 2>"$work/err"
    status=$?
    if [[ $status -eq 0 ]] && grep -qx 'title=Tekmira' "$work/out"; then
        return 0
    fi
    if [[ $status -ne 1 || "$(grep -v '^QThread::start: Thread creation error' "$work/err")" != "$line" ]]; then
        echo "FAIL: $what: status $status, neither the window nor the line:"; cat "$work/out" "$work/err"; fail=1
    fi
    return 1
}

# At most N threads alive at once, from none beside the main one up: the
# first N that shows the window, and every N above it, must show it.
# sweep WHAT PRELOAD..., on the processors of ${pin[@]} (taskset) if set.
pin=()
sweep() {
    local what=$1 n shown=
    shift
    for n in $(seq 1 12); do
        if started "$threads" "$what, at most $n threads" "${pin[@]}" env TEKMIRA_THREADS="$n" LD_PRELOAD="$*" "$program"; then
            shown=${shown:-$n}
        elif [[ -n $shown ]]; then
            echo "FAIL: $what, at most $n threads: no window, though $shown threads were enough"; fail=1
        fi
    done
    [[ -n $shown ]] || { echo "FAIL: $what: no window with up to 12 threads"; fail=1; }
}
sweep "Qt's image pool" "$probe" "$limit"
# Qt's pool asks for a thread per processor at the first paint, and on
# one processor it asks for none: on two, twelve threads are enough for the
# window, whatever the machine.
cpus=$(python3 -c 'import os; print(",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:2]))')
if [[ $cpus == *,* ]]; then
    pin=(taskset -c "$cpus")
    sweep "an image pool the start cannot reach" "$probe" "$limit" "$otherpool"
else
    echo "one processor only: the image pool the start cannot reach is not tried"
fi

# An address-space limit (ulimit -v), 140 MB to 600 MB in steps of 20 MB:
# the window or the thread line, never a crash (on Qt 6.11 each thread's
# own malloc arena left Qt's X11 window icon without memory at 400 MB:
# SIGSEGV) nor a deaf window, and from the first limit that shows the
# window, every larger one does. From 140 MB: at 120 MB Qt 6.4's X11
# window icon itself finds no memory and crashes (SIGSEGV in
# QXcbWindow::setWindowIcon), which the program does not yet keep from
# happening; at 100 MB the start says no thread can be had. Not under
# AddressSanitizer, whose shadow memory alone is terabytes of address space.
if grep -q __asan_init "$program"; then
    echo "AddressSanitizer: the address-space limits are not tried"
else
    shown=
    for kb in $(seq 140000 20000 600000); do
        # shellcheck disable=SC2016 # expanded by the inner shell
        if started "$threads" "ulimit -v $kb" bash -c 'ulimit -v "$1" && shift && exec "$@"' limited "$kb" \
            env LD_PRELOAD="$probe" "$program"; then
            shown=${shown:-$kb}
        elif [[ -n $shown ]]; then
            echo "FAIL: ulimit -v $kb: no window, though $shown KiB were enough"; fail=1
        fi
    done
    [[ -n $shown ]] || { echo "FAIL: no window with up to 600000 KiB of address space"; fail=1; }
fi

# Descriptors taken by the one who starts it, and this many left free
# below the soft limit: free.py COUNT SOFT HARD COMMAND...
cat >"$work/free.py" <<'END'
import os, resource, sys
free, soft, hard = (int(a) for a in sys.argv[1:4])
resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
taken = []
while True:
    try:
        fd = os.open("/dev/null", os.O_RDONLY)
    except OSError:
        break
    os.set_inheritable(fd, True)
    taken.append(fd)
for fd in taken[len(taken) - free:]:
    os.close(fd)
os.execvp(sys.argv[4], sys.argv[4:])
END
# Too few for the threads' wakeups: GLib would end the program (SIGTRAP).
for count in 4 12 39; do
    started "$descriptors" "$count descriptors free, no more allowed" \
        python3 "$work/free.py" "$count" 1024 1024 env LD_PRELOAD="$probe" "$program"
done
started "$descriptors" "40 descriptors free" python3 "$work/free.py" 40 1024 1024 env LD_PRELOAD="$probe" "$program" \
    || { echo "FAIL: no window with 40 descriptors free"; fail=1; }
# A soft limit below the hard one is raised as far as the start needs.
started "$descriptors" "12 descriptors free below a soft limit" \
    python3 "$work/free.py" 12 1024 2048 env LD_PRELOAD="$probe" "$program" \
    || { echo "FAIL: no window with 12 descriptors free below a soft limit of 1024 and a hard one of 2048"; fail=1; }

# The limit itself that small: ulimit -n 16, and a soft 16 under a hard
# limit that lets it rise.
started "$descriptors" "ulimit -n 16" bash -c 'ulimit -n 16 && exec "$@"' limited \
    env LD_PRELOAD="$probe" "$program"
started "$descriptors" "ulimit -Sn 16" bash -c 'ulimit -Sn 16 && ulimit -Hn 1024 && exec "$@"' limited \
    env LD_PRELOAD="$probe" "$program" \
    || { echo "FAIL: no window with a soft limit of 16 descriptors below a hard one of 1024"; fail=1; }

[[ $fail -eq 0 ]] && echo "PASS"
exit $fail
