#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package and checks it with lintian; as root, also installs it, runs what it
# installed (--version, the man page, the completions, Chinese help, a backup against the
# sample service on 127.0.0.1) and removes it again. Expects a configured build (BUILD_DIR,
# default build) with the tests on, for the sample service.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sample-service.sh
build=${BUILD_DIR:-build}

cmake --build "$build" --target package
version=$(sed -nE 's/^project\(Korvelin VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
deb="$(realpath "$build")/korvelin_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "no package $deb"; exit 1; }
if ! report=$(lintian --fail-on error "$deb" 2>&1); then
    echo "$report"
    echo "lintian reports an error"
    exit 1
fi
grep -v 'running with root privileges' <<<"$report" || true
echo "package: $(basename "$deb"), lintian without errors"
# libzip writes the WACZ packages; its package comes in through the shared libraries.
dpkg-deb -f "$deb" Depends | grep -qw 'libzip[0-9]*' || {
    echo "the package does not depend on libzip"
    exit 1
}
# bash reads the installed completion only through bash-completion.
dpkg-deb -f "$deb" Recommends | grep -qw bash-completion || {
    echo "the package does not recommend bash-completion"
    exit 1
}

if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the package is not installed and tried (run as root for that)"
    exit 0
fi
if dpkg-query -W -f='${Status}' korvelin 2>/dev/null | grep -q 'ok installed'; then
    echo "korvelin is installed already: not replacing it, so the package is not tried"
    exit 0
fi

work=$(mktemp -d)
service=""
cleanup() {
    [ -n "$service" ] && kill "$service" 2>/dev/null || true
    rm -rf "$work"
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -q -o DPkg::Lock::Timeout=300 korvelin \
        >/dev/null 2>&1 || true
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}

DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=300 "$deb" >/dev/null
[ -x /usr/bin/korvelin-cli ] && [ -x /usr/bin/korvelin ] || fail "programs not installed"

# The version and the license, from both programs (the window without a display).
/usr/bin/korvelin-cli --version | head -1 | grep -qx "korvelin-cli $version" || fail "cli version"
/usr/bin/korvelin-cli --version | grep -q 'License GPL-3.0-or-later' || fail "cli license"
env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/korvelin --version | grep -q 'License GPL-3.0-or-later' ||
    fail "window --version"

# Man pages, where man finds them.
for page in korvelin-cli korvelin; do
    man -w "$page" >/dev/null || fail "man $page"
done
MANPAGER=cat MANWIDTH=80 man korvelin-cli 2>/dev/null | grep -qE 'korvelin-cli +- +back +up +blogs' ||
    fail "man korvelin-cli reads wrong"
LANG=C.UTF-8 MANPAGER=cat MANWIDTH=80 man korvelin 2>/dev/null | grep -q '备份' ||
    fail "man korvelin loses the button's Chinese name"

# Completions, where each shell looks.
for file in /usr/share/bash-completion/completions/korvelin-cli \
    /usr/share/zsh/vendor-completions/_korvelin-cli \
    /usr/share/fish/vendor_completions.d/korvelin-cli.fish; do
    [ -f "$file" ] || fail "missing $file"
done
words=$(bash -c 'source /usr/share/bash-completion/completions/korvelin-cli
    COMP_WORDS=(korvelin-cli ba); COMP_CWORD=1; _korvelin_cli; echo "${COMPREPLY[*]}"')
[ "$words" = backup ] || fail "bash completes 'ba' to '$words'"
if command -v fish >/dev/null; then
    fish -c 'complete -C"korvelin-cli al"' | grep -q '^album' || fail "fish completion"
fi
if command -v zsh >/dev/null; then
    zsh -fc 'print -l $fpath' | grep -qx /usr/share/zsh/vendor-completions || fail "zsh fpath"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net /usr/share/metainfo/org.korvelin.korvelin.metainfo.xml >/dev/null ||
        fail "metainfo"
fi

# The help in the user's language: Chinese for a Chinese locale.
env -u LC_ALL -u LANGUAGE -u LC_MESSAGES LANG=zh_CN.UTF-8 /usr/bin/korvelin-cli --help 2>/dev/null |
    grep -q '显示本帮助并退出' || fail "no Chinese help"

# A backup with the installed program against the sample service.
sample="$(realpath "$build")/tools/sample-service/korvelin-sample-service"
start_sample_service "$sample" "$work/service.log" --generate alice:30 ||
    fail "sample service did not start"
cd "$work"
/usr/bin/korvelin-cli backup alice --blog-host "$host" --dir backups >saved.txt 2>summary.txt ||
    fail "backup: $(cat summary.txt)"
[ "$(wc -l <saved.txt)" -eq 30 ] || fail "backup saved $(wc -l <saved.txt) articles, not 30"
[ "$(find backups/alice/html -name '*.html' | wc -l)" -eq 30 ] || fail "not 30 pages"
grep -q '保存 30 篇，失败 0 篇' summary.txt || fail "summary: $(cat summary.txt)"
/usr/bin/korvelin-cli verify alice --dir backups >/dev/null 2>&1 || fail "verify"
cd - >/dev/null

# The installed window keeps its files in the user's data folder, never beside the program,
# even as root (who could write there).
mkdir -p "$work/home"
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$work/home" QT_QPA_PLATFORM=offscreen \
    timeout 5 /usr/bin/korvelin >/dev/null 2>&1 || true
[ -d "$work/home/.local/share/korvelin" ] || fail "the window made no data folder"
[ ! -e /usr/bin/config.ini ] && [ ! -e /usr/bin/korvelin.ini ] || fail "files beside the program"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -q -o DPkg::Lock::Timeout=300 korvelin >/dev/null
[ ! -e /usr/bin/korvelin-cli ] || fail "korvelin-cli left after removal"
echo "package: installed, version, man pages, completions, Chinese help, a backup of 30" \
    "articles, the window's data folder and removal all work"
