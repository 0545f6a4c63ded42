#!/usr/bin/env bash
# What make release put in dist/, checked before anyone downloads it: the
# five files of this version are there, SHA256SUMS names each of them and
# they match it, and the Windows zip and the web site's tarball unpack into
# one folder named as the file, holding exactly what make windows staged and
# what make web built. make release-test runs it before the package's test.
#
#   scripts/test-downloads.sh WINDOWS_BUILD WEB_SITE
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
    echo "test-downloads: $*" >&2
    exit 1
}
[ $# -eq 2 ] || {
    echo "usage: $0 WINDOWS_BUILD WEB_SITE" >&2
    exit 2
}
windows_build=$1
site=$2
version=$(sed -n 's/^project(helmet_toolset VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project VERSION in CMakeLists.txt"
name=helmet-toolset-$version
deb=helmet-toolset_${version}_$(dpkg --print-architecture).deb
zip=$name-windows-x64.zip
web=$name-web.tar.gz
expected=("$deb" "$name.tar.gz" "$zip" "$web")

for file in "${expected[@]}" SHA256SUMS; do
    [ -s "dist/$file" ] || fail "dist/$file is missing or empty: make release makes it"
done
summed=$(awk '{ sub(/^\*/, "", $2); print $2 }' dist/SHA256SUMS | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$summed" = "$wanted" ] || fail "SHA256SUMS names
$summed
instead of
$wanted"
(cd dist && sha256sum --check --quiet SHA256SUMS) || fail "dist/ does not match its SHA256SUMS"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Each archive holds one folder, named as the archive, with the same files
# and bytes as the folder it was made from.
same_tree() {
    local archive=$1 top=$2 from=$3
    [ "$(ls -A "$scratch/$top")" = "$top" ] || fail "$archive holds more than the folder $top/"
    diff -r "$from" "$scratch/$top/$top" >"$scratch/diff" ||
        fail "$archive differs from $from:
$(head -20 "$scratch/diff")"
}

mkdir "$scratch/$name-windows-x64"
(cd "$scratch/$name-windows-x64" && cmake -E tar xf "$OLDPWD/dist/$zip")
same_tree "$zip" "$name-windows-x64" "$windows_build/zip/$name-windows-x64"

mkdir "$scratch/$name-web"
tar -xzf "dist/$web" -C "$scratch/$name-web"
same_tree "$web" "$name-web" "$site"
grep -q "<span id=\"version\">$version</span>" "$scratch/$name-web/$name-web/index.html" ||
    fail "the web page's footer does not give version $version"

echo "test-downloads: dist/ holds version $version, summed and whole"
