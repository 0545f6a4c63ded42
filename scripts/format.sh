#!/usr/bin/env bash
# Lays out every C++ source file of the repository as .clang-format says.
#   scripts/format.sh           rewrites the files that differ
#   scripts/format.sh --check   changes nothing; lists the files that differ
#                               and fails when there is any
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format}
if ! command -v "$formatter" >/dev/null 2>&1; then
    echo "format: $formatter is missing (Debian package clang-format)" >&2
    exit 1
fi
# The files that git knows of in a clone; in a tree without its own .git (one
# unpacked from the source tarball, even inside another repository's work
# tree) every source file outside the build folders.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$PWD" ]; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
    mapfile -t files < <(find . \( -path './build*' -o -path ./dist -o -path ./.git \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
if [ ${#files[@]} -eq 0 ]; then
    echo "format: no C++ source file found in $PWD" >&2
    exit 1
fi
if [ "${1:-}" = "--check" ]; then
    drift=()
    for file in "${files[@]}"; do
        if ! "$formatter" --style=file "$file" | cmp -s - "$file"; then
            drift+=("$file")
        fi
    done
    if [ ${#drift[@]} -ne 0 ]; then
        echo "format: these files differ from .clang-format; run 'make format':" >&2
        printf '  %s\n' "${drift[@]}" >&2
        exit 1
    fi
    echo "format: every file follows .clang-format"
    exit 0
fi
"$formatter" --style=file -i "${files[@]}"
