#!/usr/bin/env bash
# The source tarball of make release, tested as someone who downloads it
# would use it: unpacked in a scratch folder outside any git work tree, it
# holds every file that git tracks here (in a clone), and `make test` builds
# it and passes there. make release-test runs it after the package's test.
#
#   scripts/test-source.sh
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
    echo "test-source: $*" >&2
    exit 1
}
# The version of the project line of CMakeLists.txt, where it is set.
version=$(sed -n 's/^project(helmet_toolset VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project VERSION in CMakeLists.txt"
top=helmet-toolset-$version
tarball=$PWD/dist/$top.tar.gz
[ -f "$tarball" ] || fail "$tarball is missing: make release makes it"
started=$SECONDS

# Open to everyone, as an unpacked download is: some tests run programs of
# the build as another user.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
tar -xzf "$tarball" -C "$scratch"
[ -d "$scratch/$top" ] || fail "$tarball does not unpack into $top/"
if git -C "$scratch/$top" rev-parse --git-dir >/dev/null 2>&1; then
    fail "$scratch is inside a git work tree: the test would not be outside git"
fi

if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$PWD" ]; then
    git ls-files | sort >"$scratch/tracked"
    (cd "$scratch/$top" && find . -type f -o -type l) | sed 's,^\./,,' | sort >"$scratch/unpacked"
    # A file deleted in the work tree but not yet in git is rightly missing.
    missing=$(comm -23 "$scratch/tracked" "$scratch/unpacked" | while IFS= read -r file; do
        [ ! -e "$file" ] || echo "$file"
    done)
    [ -z "$missing" ] || fail "files git tracks are missing from $tarball:
$missing"
fi

make -C "$scratch/$top" test
echo "test-source: $top.tar.gz builds and passes make test outside git in $((SECONDS - started)) s"
