#!/usr/bin/env bash
# make release: everything a user downloads, in dist/, named with the version
# of the top-level CMakeLists.txt (its project VERSION, the one place it is
# set):
#   helmet-toolset_VERSION_ARCH.deb          the Debian package (CPack), built
#                                            in BUILD as a Release build with
#                                            Debian's hardening flags
#   helmet-toolset-VERSION.tar.gz            the sources, as git tracks them
#   helmet-toolset-VERSION-windows-x64.zip   with --windows: the zip that
#                                            make windows put in dist/
#   helmet-toolset-VERSION-web.tar.gz        with --web SITE: the web page's
#                                            folder that make web built
#   SHA256SUMS                               the checksums of all of them
#
#   scripts/release.sh BUILD [--windows] [--web SITE]
#
# Files of other versions already in dist/ are neither removed nor summed;
# make release empties dist/ first.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: $0 BUILD [--windows] [--web SITE]" >&2
    exit 2
}
[ $# -ge 1 ] || usage
build=$1
shift
windows=no
site=
while [ $# -gt 0 ]; do
    case $1 in
    --windows) windows=yes ;;
    --web)
        [ $# -ge 2 ] || usage
        site=$2
        shift
        ;;
    *) usage ;;
    esac
    shift
done

# Files and folders of the package and the tarballs readable by everyone,
# whatever the caller's umask.
umask 022
dist=dist
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p "$dist"
started=$SECONDS

# The package build: Release, no sanitizers, no tests, and the compiler and
# linker flags that Debian's own packages are built with, hardening included
# (stack protector, _FORTIFY_SOURCE, read-only relocations, immediate
# binding; the compiler makes position-independent programs by default).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DHELMET_SANITIZE=OFF -DHELMET_TESTS=OFF \
    -DHELMET_BENCH=OFF -DHELMET_FUZZ=OFF -DHELMET_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr \
    "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"
cmake --build "$build" -j "$jobs"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if [ -z "$version" ]; then
    echo "release: no project version in $build/CMakeCache.txt" >&2
    exit 1
fi
name=helmet-toolset
deb=${name}_${version}_$(dpkg --print-architecture).deb
source=$name-$version.tar.gz
zip=$name-$version-windows-x64.zip
web=$name-$version-web.tar.gz
artifacts=()

rm -rf "$build/cpack"
(cd "$build" && cpack -B "$PWD/cpack")
if [ ! -f "$build/cpack/$deb" ]; then
    echo "release: cpack made no $deb" >&2
    exit 1
fi
cp "$build/cpack/$deb" "$dist/$deb"
artifacts+=("$deb")

# Time stamps of the tarballs: the last commit's, so that the same sources
# give the same bytes.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    epoch=$(git log -1 --format=%ct)
else
    epoch=$(date +%s)
fi

# The sources: the files that git tracks, as they are in the work tree (an
# uncommitted change goes in, as it went into the package), in one folder
# named as the tarball. Outside git (a tree unpacked from such a tarball)
# the tree itself, without its build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t untracked < <(git ls-files --others --exclude-standard)
    if [ ${#untracked[@]} -ne 0 ]; then
        echo "release: files git does not track stay out of $source:" >&2
        printf '  %s\n' "${untracked[@]}" >&2
    fi
    tree=$(git stash create)
    git archive --format=tar.gz --prefix="$name-$version/" -o "$dist/$source" "${tree:-HEAD}"
else
    tar --create --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
        --exclude=./build --exclude='./build-*' --exclude=./dist --exclude=./.git \
        --transform="s,^\\.,$name-$version," . | gzip -9 -n >"$dist/$source"
fi
artifacts+=("$source")

if [ "$windows" = yes ]; then
    if [ ! -f "$dist/$zip" ]; then
        echo "release: $dist/$zip is missing: make windows makes it" >&2
        exit 1
    fi
    artifacts+=("$zip")
fi

# The web page: the folder's files under one folder named as the tarball.
if [ -n "$site" ]; then
    if [ ! -f "$site/index.html" ]; then
        echo "release: $site/index.html is missing: make web builds the page" >&2
        exit 1
    fi
    tar --create --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
        -C "$site" --transform="s,^\\.,$name-$version-web," . | gzip -9 -n >"$dist/$web"
    artifacts+=("$web")
fi

(cd "$dist" && sha256sum -- "${artifacts[@]}" >SHA256SUMS)
echo "release: $version in $dist/ ($((SECONDS - started)) s):"
(cd "$dist" && for file in "${artifacts[@]}" SHA256SUMS; do
    printf '  %-48s %10s bytes\n' "$file" "$(stat -c %s "$file")"
done)
