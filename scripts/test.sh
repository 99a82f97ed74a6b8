#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the dependencies, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-layers.sh
bash scripts/check-format.sh
# The tests on, whatever an earlier configure of this folder left in its cache (the install
# steps turn them off).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    -DKORVELIN_BUILD_TESTS=ON -DKORVELIN_BUILD_WINDOW=ON
cmake --build build
for suite in build/tests/korvelin_tests build/tests/korvelin_window_tests; do
    [ -x "$suite" ] || { echo "test.sh: $suite was not built" >&2; exit 1; }
done
# A short run of every parser fuzzer (longer runs: bash fuzz/run.sh SECONDS).
bash fuzz/run.sh 6
(cd build && ctest --output-on-failure --no-tests=error -j2)
# The Debian package: lintian; as root, installed, tried and removed again.
bash scripts/test-package.sh
