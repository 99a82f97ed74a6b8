#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes screenshots of the window under Xvfb against the sample service, driving it as a person
# would: docs/window.png after a backup from its Backup button, docs/window-settings.png with
# its settings dialog open, docs/window-progress.png while a run of three blogs goes (the bar
# along the log) and docs/window-blogs.png once that run has ended (its closing lines and
# table). LANG=zh_CN.UTF-8 bash scripts/screenshot.sh shows the window's own texts in Chinese.
# Needs a build (scripts/test.sh or scripts/demo.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh xvfb imagemagick xdotool
work=$(mktemp -d)
cp build/app/window/korvelin "$work/"
port=8080
# bob is long enough, at 40 ms an answer, for the run of three blogs to be under way for a while.
build/tools/sample-service/korvelin-sample-service --port $port --generate alice:60 \
    --generate bob:2000 --generate carol:25 --latency-ms 40 >"$work/service.log" &
service=$!
Xvfb :99 -screen 0 640x400x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $service $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
DISPLAY=:99 "$work/korvelin" &
app=$!
sleep 2
shot() { DISPLAY=:99 import -window root "docs/$1"; echo "docs/$1"; }
# The window is centred on the 640x400 screen: the user-name field, the Backup button and the
# settings link sit at these points.
DISPLAY=:99 xdotool mousemove 175 315 click 1 type --delay 20 "alice"
DISPLAY=:99 xdotool mousemove 252 316 click 1
sleep 3
shot window.png
DISPLAY=:99 xdotool mousemove 506 303 click 1
sleep 1
shot window-settings.png
DISPLAY=:99 xdotool key Escape
sleep 1
DISPLAY=:99 xdotool mousemove 175 315 click 1 key ctrl+a type --delay 20 "carol, bob alice"
DISPLAY=:99 xdotool mousemove 252 316 click 1
sleep 4
shot window-progress.png
# bob's 2,000 articles, eight at a time.
sleep 14
shot window-blogs.png
kill $app 2>/dev/null || true
