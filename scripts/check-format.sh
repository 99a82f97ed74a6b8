#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ file of the project differs from .clang-format, naming the files; run
# `git ls-files '*.cpp' '*.h' | xargs clang-format -i` to format them.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format) || {
    echo "check-format: clang-format is not installed (scripts/install-deps.sh)" >&2
    exit 1
}
differ=()
while IFS= read -r -d '' file; do
    "$format" --dry-run --Werror "$file" >/dev/null 2>&1 || differ+=("$file")
done < <(git ls-files -z '*.cpp' '*.h')
if [ "${#differ[@]}" -gt 0 ]; then
    echo "check-format: ${#differ[@]} file(s) differ from .clang-format:" >&2
    printf '  %s\n' "${differ[@]}" >&2
    exit 1
fi
echo "format: every C++ file follows .clang-format"
