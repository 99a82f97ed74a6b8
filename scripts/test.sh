#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the dependencies, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-layers.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
# A short run of every parser fuzzer (longer runs: bash fuzz/run.sh SECONDS).
bash fuzz/run.sh 6
(cd build && ctest --output-on-failure -j2)
# The Debian package: lintian; as root, installed, tried and removed again.
bash scripts/test-package.sh
