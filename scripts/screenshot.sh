#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes a screenshot of the window under Xvfb, after a backup from its Backup button against the
# sample service: docs/window.png. Needs a build (scripts/test.sh or scripts/demo.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh xvfb imagemagick xdotool
work=$(mktemp -d)
cp build/app/window/korvelin "$work/"
port=8080
build/tools/sample-service/korvelin-sample-service --port $port --generate alice:60 --latency-ms 5 >"$work/service.log" &
service=$!
Xvfb :99 -screen 0 640x400x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $service $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
DISPLAY=:99 "$work/korvelin" &
app=$!
sleep 2
# The window is centred on the 640x400 screen: Edit1 and Button1 sit at these points.
DISPLAY=:99 xdotool mousemove 175 315 click 1 type --delay 20 "alice"
DISPLAY=:99 xdotool mousemove 252 316 click 1
sleep 2
DISPLAY=:99 import -window root docs/window.png
kill $app 2>/dev/null || true
echo "docs/window.png"
