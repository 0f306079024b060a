#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# tst_release.sh SOURCE VERSION: a release made as the release steps say, in
# a scratch git repository holding SOURCE's files. `./dev dist` makes the
# tarball of HEAD (saying that it is no release) or of the tag vVERSION:
# xz-compressed, committed files only, the same bytes for one commit from a
# tag, from HEAD and from another clone made later under another umask.
# Then uscan, through packaging/debian/watch pointed at a server on this
# machine that lays the tarball out as the project's releases page does,
# finds the release and downloads the very same tarball.
set -euo pipefail
source=$(realpath "$1") version=$2
scratch=$(mktemp -d)
server=
cleanup() {
    if [[ -n $server ]]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
    rm -rf -- "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export GIT_AUTHOR_NAME=Tekmira GIT_AUTHOR_EMAIL=tekmira@example.org GIT_AUTHOR_DATE='2026-12-20T12:00:00Z'
export GIT_COMMITTER_NAME=Tekmira GIT_COMMITTER_EMAIL=tekmira@example.org GIT_COMMITTER_DATE='2026-12-20T12:00:00Z'
export GIT_CONFIG_NOSYSTEM=1 HOME=$scratch/home
mkdir -p "$HOME"
tarball=tekmira-$version.tar.xz

# The sources' files in a repository of their own, one commit.
repo=$scratch/repo
mkdir -p "$repo"
(cd "$source" && find . \( -path ./build -o -path ./.git -o -path ./.cache -o -name __pycache__ \) -prune \
    -o -type f -print0 | tar --null -T - -cf -) | tar -C "$repo" -xf -
git -C "$repo" init -q -b main
git -C "$repo" add -A
git -C "$repo" commit -q -m "Tekmira $version"

# dist DIR: `./dev dist` there (its words kept in DIR.log); the tarball.
dist() {
    (cd "$1" && ./dev dist "${@:2}") >"$1.log" 2>&1 || { cat "$1.log" >&2; fail "./dev dist in $1"; }
    [[ -f $1/build/dist/$tarball ]] || { cat "$1.log" >&2; fail "./dev dist in $1 made no build/dist/$tarball"; }
    echo "$1/build/dist/$tarball"
}
said() { grep -qF -- "$2" "$1.log" || { cat "$1.log" >&2; fail "./dev dist did not say: $2"; }; }

# What git does not keep never goes in: a note left in the clone, a change
# not committed.
echo "not for the release" >"$repo/scratch-notes.txt"
echo "a change not committed" >>"$repo/README.md"
made=$(dist "$repo")
said "$repo" "There is no tag v$version: the tarball is HEAD's"
said "$repo" "Changes not committed (and files git does not keep) are left out"
xz -t "$made" || fail "$tarball is not xz-compressed"
(cd "$repo/build/dist" && sha256sum --quiet -c "$tarball.sha256") || fail "$tarball.sha256 does not match"
tar -tJf "$made" | sed -n "s|^tekmira-$version/||p" | grep -v '/$' | grep . | sort >"$scratch/listed"
git -C "$repo" ls-files | sort >"$scratch/committed"
diff "$scratch/committed" "$scratch/listed" || fail "$tarball does not hold exactly the committed files (above)"
tar -xJOf "$made" "tekmira-$version/README.md" | cmp -s - <(git -C "$repo" show HEAD:README.md) \
    || fail "$tarball's README.md is not the committed one"
mv -- "$made" "$scratch/head.tar.xz"

# The tag's tarball is HEAD's at the same commit, and so is another clone's,
# made later (past the second the first was made in) under umask 077.
git -C "$repo" tag -a -m "Tekmira $version" "v$version"
made=$(dist "$repo")
said "$repo" "from v$version ("
cmp -s "$made" "$scratch/head.tar.xz" || fail "the tag and HEAD at one commit make different tarballs"
first=$(stat -c %Y "$made")
while (($(date +%s) <= first)); do sleep 0.1; done
git clone -q "$repo" "$scratch/elsewhere/clone"
again=$(umask 077 && dist "$scratch/elsewhere/clone")
cmp -s "$made" "$again" || fail "another clone, later and under umask 077, made a different tarball"

# Past the tag, the release is still the tag's; HEAD's is asked for by name.
git -C "$repo" commit -q --allow-empty -m "After the release"
made=$(dist "$repo")
said "$repo" "HEAD is not v$version: this is the tagged release"
cmp -s "$made" "$scratch/head.tar.xz" || fail "past the tag, ./dev dist did not make the tag's tarball"
made=$(dist "$repo" HEAD)
cmp -s "$made" "$scratch/head.tar.xz" && fail "./dev dist HEAD made the tag's tarball, not HEAD's"
echo "./dev dist makes one xz tarball of the committed files a commit, from a tag or HEAD"

# The project's releases as its web site lays them out: the tags page
# links each tag's archive; a release's tarball is under its tag.
site=$scratch/site
mkdir -p "$site/tekmira/tekmira/tags" "$site/tekmira/tekmira/releases/download/v$version"
cp -- "$scratch/head.tar.xz" "$site/tekmira/tekmira/releases/download/v$version/$tarball"
tags_page() {
    {
        echo '<!DOCTYPE html><html><body>'
        for tag in "$@"; do echo "<a href=\"/tekmira/tekmira/archive/refs/tags/v$tag.tar.gz\">v$tag</a>"; done
        echo '</body></html>'
    } >"$site/tekmira/tekmira/tags/index.html"
}
tags_page "$version" 0.9.0.0
python3 -u -m http.server --bind 127.0.0.1 --directory "$site" 0 >"$scratch/server.log" 2>&1 &
server=$!
port=
since=$SECONDS
until [[ -n $port ]]; do
    kill -0 "$server" 2>/dev/null || { cat "$scratch/server.log" >&2; fail "the web server ended"; }
    ((SECONDS - since < 30)) || { cat "$scratch/server.log" >&2; fail "the web server said no port within 30 s"; }
    sleep 0.1
    port=$(sed -n 's/^Serving HTTP on 127\.0\.0\.1 port \([0-9]*\) .*/\1/p' "$scratch/server.log")
done

# The Debian folder as it is, its watch pointed at that server.
mkdir -p "$scratch/package" "$scratch/downloads"
cp -R -- "$source/packaging/debian" "$scratch/package/debian"
sed -i "s|https://github.com/|http://127.0.0.1:$port/|" "$scratch/package/debian/watch"
uscan_here() {
    (cd "$scratch/package" && env -u http_proxy -u https_proxy -u HTTP_PROXY -u HTTPS_PROXY \
        uscan --no-conf --destdir "$scratch/downloads" "$@") >"$scratch/uscan.log" 2>&1 || true
}
uscan_here --download-current-version --verbose
[[ -f $scratch/downloads/$tarball ]] || { cat "$scratch/uscan.log" >&2; fail "uscan downloaded no $tarball"; }
cmp -s "$scratch/downloads/$tarball" "$scratch/head.tar.xz" || fail "uscan downloaded other bytes than ./dev dist made"
[[ $(readlink "$scratch/downloads/tekmira_$version.orig.tar.xz") == "$tarball" ]] \
    || { cat "$scratch/uscan.log" >&2; fail "uscan made no tekmira_$version.orig.tar.xz of it"; }
echo "uscan finds v$version through debian/watch and downloads ./dev dist's tarball"

# A newer tag is a newer release to uscan.
tags_page 1.0.1.0 "$version" 0.9.0.0
mkdir -p "$site/tekmira/tekmira/releases/download/v1.0.1.0"
cp -- "$scratch/head.tar.xz" "$site/tekmira/tekmira/releases/download/v1.0.1.0/tekmira-1.0.1.0.tar.xz"
uscan_here --report-status
grep -q "Newest version of tekmira on remote site is 1\.0\.1\.0, local version is $version" "$scratch/uscan.log" \
    || { cat "$scratch/uscan.log" >&2; fail "uscan does not see the newer tag v1.0.1.0"; }
echo "uscan sees a newer tag as a newer release"
