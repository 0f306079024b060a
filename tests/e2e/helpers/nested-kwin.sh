#!/bin/sh
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# Inside a Debian 13 chroot, with the test's scratch folder at /mnt, the
# sources at /mnt/src and a build folder at /mnt/build:
#   nested-kwin.sh build        builds the program and tekmira_fakeinput there;
#   nested-kwin.sh run SCALE    starts KWin nested in the compositor whose
#     socket is /mnt/run/outer, its output at SCALE, and the program in it
#     (protocol log /mnt/tekmira.log) once it reads "start", then passes each line it reads to
#     tekmira_fakeinput and prints the answer; "cover" and "uncover" show and
#     end a window over the whole output (weston-fullscreen). At the end of its
#     input it ends them all.
set -eu
case $1 in
build)
    # Tests run side by side share the build folder: one builds at a time.
    exec 9>/mnt/build/.lock
    flock 9
    cmake -S /mnt/src -B /mnt/build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/mnt/build-config.log 2>&1
    cmake --build /mnt/build --target tekmira tekmira_fakeinput >/mnt/build.log 2>&1
    exit
    ;;
run) ;;
*) echo "usage: nested-kwin.sh build | run SCALE" >&2; exit 2 ;;
esac
scale=$2
export XDG_RUNTIME_DIR=/mnt/run HOME=/mnt/home XDG_CONFIG_HOME=/mnt/home/config
mkdir -p "$XDG_CONFIG_HOME"
# KWin's own record of its output (what Plasma's display settings write).
cat >"$XDG_CONFIG_HOME/kwinoutputconfig.json" <<JSON
[{"name": "outputs", "data": [{"connectorName": "WL-1", "mode": {"width": 1280, "height": 800, "refreshRate": 60000}, "scale": $scale, "transform": "Normal"}]},
 {"name": "setups", "data": [{"lidClosed": false, "outputs": [{"enabled": true, "outputIndex": 0, "position": {"x": 0, "y": 0}, "priority": 0}]}]}]
JSON
# A copy without the file capability, under KWin's own name (it finds its
# platform plugins by it).
mkdir -p /mnt/nested
cp /usr/bin/kwin_wayland /mnt/nested/kwin_wayland
pids=''
cover=''
trap 'kill $pids $cover 2>/dev/null || true' EXIT
KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 WAYLAND_DEBUG=client WAYLAND_DISPLAY=outer KWIN_COMPOSE=Q \
    QT_QPA_PLATFORM=wayland /mnt/nested/kwin_wayland --wayland-display outer --socket inner \
    --width 1280 --height 800 --no-lockscreen --no-global-shortcuts >/mnt/kwin.log 2>&1 &
kwin=$!
pids=$kwin
# The program and the input need its socket.
while [ ! -e /mnt/run/inner ]; do
    kill -0 "$kwin" 2>/dev/null || { echo "error: the nested KWin ended"; exit 1; }
    sleep 0.05
done
# The program starts once the test has seen the nested output take the size
# the outer KWin gives it: a window placed before that is placed on an output
# of another size.
read -r start
[ "$start" = start ] || { echo "error: said $start, not start"; exit 1; }
WAYLAND_DEBUG=client WAYLAND_DISPLAY=inner QT_QPA_PLATFORM=wayland /mnt/build/app/tekmira >/mnt/tekmira.log 2>&1 &
pids="$pids $!"
rm -f /mnt/to-input /mnt/from-input
mkfifo /mnt/to-input /mnt/from-input
WAYLAND_DISPLAY=inner /mnt/build/tests/e2e/tekmira_fakeinput </mnt/to-input >/mnt/from-input 2>/mnt/fakeinput.log &
pids="$pids $!"
exec 3>/mnt/to-input 4</mnt/from-input
read -r ready <&4
echo "$ready"
while read -r line; do
    case $line in
    cover)
        WAYLAND_DISPLAY=inner weston-fullscreen >/mnt/cover.log 2>&1 &
        cover=$!
        echo ok
        ;;
    uncover)
        kill "$cover"
        wait "$cover" || true
        echo ok
        ;;
    *)
        echo "$line" >&3
        read -r answer <&4
        echo "$answer"
        ;;
    esac
done
