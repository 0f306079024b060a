#!/usr/bin/env bash
# tst_package.sh CPACK BUILD_DIR APP_ID PROBE: builds the Debian package,
# checks its control data and contents, and starts the packaged program.
set -euo pipefail
cpack=$1 build=$2 id=$3 probe=$4
here=$(dirname "${BASH_SOURCE[0]}")
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log" >&2; fail "cpack"; }
debs=("$scratch"/out/tekmira_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one tekmira_*.deb, got: ${debs[*]}"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") == "tekmira_1.0.0.0_$arch.deb" ]] || fail "package file is $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == tekmira ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == 1.0.0.0 ]] || fail "Version is '$(field Version)'"
[[ $(field Section) == graphics ]] || fail "Section is '$(field Section)'"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ -n $(field Description) ]] || fail "no Description"
depends=$(field Depends)
echo "Depends: $depends"
# The libraries the program links, each by its Debian runtime package, and
# the Turkish translations of Qt it loads.
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
# Debian 13 renamed those whose ABI changed with the 64-bit time_t to
# NAMEt64 (libqt6core6t64).
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqrencode4 libc6 libstdc++6 qt6-translations-l10n; do
    grep -Eq "^${needed//+/\\+}(t64)?\$" <<<"$names" || fail "Depends lacks $needed"
done

recommends=$(tr ',' '\n' <<<"$(field Recommends)" | sed 's/^ *//; s/[ (].*//')
for wanted in fonts-dejavu-core qt6-wayland; do
    grep -Fxq "$wanted" <<<"$recommends" || fail "Recommends lacks $wanted: $(field Recommends)"
done

# Debian's own checker: its errors and warnings fail the package; its
# informational and pedantic notes are shown only.
command -v lintian >/dev/null || fail "lintian is not installed"
linted=0
report=$(lintian --fail-on error,warning --display-info --pedantic "$deb" 2>&1) || linted=$?
grep -v '^running with root privileges' <<<"$report" || true
[[ $linted -eq 0 ]] || fail "lintian (exit $linted): errors or warnings above"

dpkg-deb -x "$deb" "$scratch/root"
bash "$here/check-tree.sh" "$scratch/root" /usr "$id"

# The packaged program itself starts and shows its main window.
shown=$(cd "$scratch" && QT_QPA_PLATFORM=offscreen LD_PRELOAD=$probe \
    timeout 30 "$scratch/root/usr/bin/tekmira" 2>"$scratch/run.log") \
    || { cat "$scratch/run.log" >&2; fail "the packaged program did not show its window: $shown"; }
echo "$shown"
value() { sed -n "s/^$1=//p" <<<"$shown"; }
[[ $(value title) == Tekmira ]] || fail "window title is '$(value title)'"
[[ $(value size) == 512x289 ]] || fail "window size is '$(value size)'"
[[ $(value background) == '#4a7dbc' ]] || fail "background is '$(value background)'"
[[ $(value desktopFileName) == "$id" ]] || fail "desktop file name is '$(value desktopFileName)'"
# Qt's X11 window class is the application name.
wmclass=$(sed -n 's/^StartupWMClass=//p' "$scratch/root/usr/share/applications/$id.desktop")
[[ $(value applicationName) == "$wmclass" ]] || fail "application name '$(value applicationName)' is not StartupWMClass '$wmclass'"
echo "package $(basename "$deb") is sound"
