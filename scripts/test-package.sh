#!/usr/bin/env bash
# make release-test: the Debian package that make release put in dist/,
# tested on this machine as a user would use it. It needs root (or sudo) and
# asks nothing; CI runs it as root on a fresh Debian 12 machine.
#   1. apt-get install ./dist/helmet-toolset_VERSION_ARCH.deb, with what it
#      depends on;
#   2. dpkg -L lists what the package holds; each installed program is
#      hardened, answers --version with the version of BUILD, its manual
#      page carries it, and
#      the desktop's indexes (remade by the triggers of shared-mime-info,
#      desktop-file-utils and the icon theme) know helmet files and the
#      editor;
#   3. in scratch folders, the installed programs (found on the PATH in
#      /usr/bin) and BUILD's own do the same work on the samples that the
#      package installed: a conversion with pcxhelm, the viewer's screen
#      dumps and an editor save through the script driver (HELMET_SCRIPT),
#      a helmtool export, and a thumbnail drawn by the command line of the
#      installed thumbnailer as a file manager runs it, with %i, %o and %s
#      filled in; the folders must then be the same byte for byte;
#   4. lintian reports no error (its warnings and notes are printed);
#   5. apt-get remove: every file and folder that the package brought is
#      gone, the folders that were there before are still there, and the
#      indexes no longer know helmet files.
#
#   scripts/test-package.sh BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
started=$SECONDS

fail() {
    echo "test-package: $*" >&2
    exit 1
}
# Whether the output of COMMAND has a line that matches the extended regular
# expression PATTERN. The output is read whole first: a grep -q at the end of
# a pipe may stop reading early, and the command's broken pipe would count
# as a failure (pipefail).
prints() { # PATTERN COMMAND...
    local output
    output=$("${@:2}") || return 1
    grep -qE -- "$1" <<<"$output"
}
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
apt_get() {
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -y -q -o DPkg::Lock::Timeout=600 "$@"
}

name=helmet-toolset
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
deb=$PWD/dist/${name}_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "$deb is missing: make release makes it"
[ "$(dpkg-deb -f "$deb" Package)" = "$name" ] || fail "$deb is not the $name package"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb is not version $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libpng16 libstdc++6 libc6; do
    [[ $depends == *"$library"* ]] || fail "Depends names no $library: $depends"
done
echo "test-package: $deb (Depends: $depends)"

if prints '^.i' dpkg-query -W -f='${db:Status-Abbrev}' "$name" 2>/dev/null; then
    fail "$name is installed already; remove it first (apt-get remove $name)"
fi

# A test that fails half-way takes the package out again, so that the
# machine is as it was and the test can run again.
scratch=$(mktemp -d)
installed=no
clean_up() {
    if [ $installed = yes ]; then
        echo "test-package: removing $name after the failure" >&2
        apt_get remove "$name" >/dev/null || true
    fi
    rm -rf "$scratch"
}
trap clean_up EXIT

# What the package holds, and which of its folders are there before it.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's,^\./,/,' -e 's,/$,,' -e '/^$/d' | sort >"$scratch/contents"
: >"$scratch/folders-before"
while IFS= read -r path; do
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        echo "$path" >>"$scratch/folders-before"
    elif [ -e "$path" ] || [ -L "$path" ]; then
        fail "$path is there before the install (another install of the toolset?)"
    fi
done <"$scratch/contents"

# ---------------------------------------------------------------- install
installed=yes
if ! apt_get install --no-install-recommends "$deb"; then
    echo "test-package: install failed; once more with fresh package lists" >&2
    apt_get update
    apt_get install --no-install-recommends "$deb"
fi
prints '^ii' dpkg-query -W -f='${db:Status-Abbrev}' "$name" || fail "$name is not installed"

# dpkg -L: every path of the package, and nothing else ("/." aside).
dpkg -L "$name" | sed -e '/^\/\.$/d' | sort >"$scratch/listed"
diff -u "$scratch/contents" "$scratch/listed" || fail "dpkg -L differs from the package's contents"
for path in /usr/bin/helmed /usr/bin/pcxhelm /usr/bin/helmview /usr/bin/helmtool \
    /usr/share/man/man1/helmed.1.gz /usr/share/man/man1/pcxhelm.1.gz \
    /usr/share/man/man1/helmview.1.gz /usr/share/man/man1/helmtool.1.gz \
    /usr/share/applications/helmed.desktop /usr/share/mime/packages/helmet-toolset.xml \
    /usr/share/thumbnailers/helmet-toolset.thumbnailer \
    /usr/share/icons/hicolor/48x48/apps/helmed.png /usr/share/icons/hicolor/256x256/apps/helmed.png \
    /usr/share/doc/$name/copyright /usr/share/doc/$name/changelog.gz \
    /usr/share/doc/$name/samples/HELMETS.DAT /usr/share/doc/$name/samples/HELMET.PCX \
    /usr/share/doc/$name/samples/DRIVERS.DAT /usr/share/doc/$name/samples/RIDEZIR.DAT; do
    grep -qxF "$path" "$scratch/listed" || fail "the package does not hold $path"
    [ -f "$path" ] || fail "$path is not installed"
done

for program in helmed pcxhelm helmview helmtool; do
    answer=$(PATH=/usr/bin:/bin "$program" --version)
    [ "$answer" = "$program (helmet toolset) $version" ] || fail "$program --version: $answer"
    title=$(zcat "/usr/share/man/man1/$program.1.gz" | sed -n 1p)
    [[ $title == *"\"helmet toolset $version\""* ]] ||
        fail "the manual page of $program does not carry version $version: $title"
done
# Built as Debian's own programs are: position-independent, relocations
# read-only after start (RELRO, with immediate binding), the stack protector
# and _FORTIFY_SOURCE's checked functions in.
for program in helmed pcxhelm helmview helmtool; do
    binary=/usr/bin/$program
    prints 'Type: +DYN' readelf -h "$binary" || fail "$binary is not position-independent"
    prints GNU_RELRO readelf -l "$binary" || fail "$binary has no RELRO segment"
    prints BIND_NOW readelf -d "$binary" || fail "$binary does not bind immediately"
    prints __stack_chk_fail nm -D "$binary" || fail "$binary has no stack protector"
    prints '_chk@' nm -D "$binary" || fail "$binary calls no checked function of _FORTIFY_SOURCE"
done
zcat "/usr/share/doc/$name/changelog.gz" >"$scratch/changelog"
changes=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)
[ "$changes" = "$version" ] || fail "changelog.gz starts with version $changes, not $version"
for sample in HELMETS.DAT HELMET.PCX DRIVERS.DAT RIDEZIR.DAT; do
    cmp "/usr/share/doc/$name/samples/$sample" "samples/$sample" || fail "sample $sample differs"
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate /usr/share/applications/helmed.desktop
fi

# The indexes, as the triggers made them again.
mime_type=/usr/share/mime/application/x-helmet-animation.xml
desktop_index=/usr/share/applications/mimeinfo.cache
icon_cache=/usr/share/icons/hicolor/icon-theme.cache
check_indexes() { # present|absent
    if command -v update-mime-database >/dev/null; then
        if [ "$1" = present ]; then
            [ -f $mime_type ] || fail "the MIME database has no $mime_type"
        else
            [ ! -e $mime_type ] || fail "$mime_type is left in the MIME database"
        fi
    fi
    if command -v update-desktop-database >/dev/null; then
        if grep -q '^application/x-helmet-animation=.*helmed\.desktop' $desktop_index 2>/dev/null; then
            [ "$1" = present ] || fail "$desktop_index still offers helmed.desktop"
        else
            [ "$1" = absent ] || fail "$desktop_index does not offer helmed.desktop"
        fi
    fi
    if command -v gtk-update-icon-cache >/dev/null && [ -f $icon_cache ]; then
        if grep -qa helmed $icon_cache; then
            [ "$1" = present ] || fail "$icon_cache still names the editor's icon"
        else
            [ "$1" = absent ] || fail "$icon_cache does not name the editor's icon"
        fi
    fi
}
check_indexes present
if command -v gio >/dev/null; then
    cp samples/HELMETS.DAT "$scratch/helmets.bin"
    prints 'application/x-helmet-animation' gio info -a standard::content-type "$scratch/helmets.bin" ||
        fail "gio does not tell a helmet file"
fi

# ------------------------------------------------- the programs at work
# The same work in two folders: by the installed programs, and by BUILD's.
cat >"$scratch/view.script" <<'EOF'
dump sheet-1
key Space
dump sheet-2
key Space
EOF
cat >"$scratch/edit.script" <<'EOF'
click left 260 9
key +
key Up
key s
dump saved
key q
EOF
# The thumbnailer's command line, as a file manager reads it: the words of
# its Exec line, in which %i, %o and %s stand for the helmet file, the PNG
# to write and its size.
thumbnailer=/usr/share/thumbnailers/helmet-toolset.thumbnailer
read -r -a thumbnail_words <<<"$(sed -n 's/^Exec=//p' $thumbnailer)"
[ "${thumbnail_words[0]}" = "$(sed -n 's/^TryExec=//p' $thumbnailer)" ] ||
    fail "$thumbnailer runs ${thumbnail_words[0]}, not the program its TryExec names"
thumbnail() { # HELMET-FILE PNG SIZE
    local word command=()
    for word in "${thumbnail_words[@]}"; do
        case $word in
        %i) command+=("$1") ;;
        %o) command+=("$2") ;;
        %s) command+=("$3") ;;
        *) command+=("$word") ;;
        esac
    done
    "${command[@]}"
}
work() { # FOLDER PATH
    local folder=$1
    mkdir -p "$folder"
    cp /usr/share/doc/$name/samples/* "$folder/"
    (
        cd "$folder"
        export PATH=$2
        {
            command -v helmed pcxhelm helmview helmtool
            pcxhelm HELMET.PCX FROMPCX.DAT
            echo "pcxhelm: $?"
            HELMET_SCRIPT=../view.script helmview HELMETS.DAT
            echo "helmview: $?"
            HELMET_SCRIPT=../edit.script helmed HELMETS.DAT FROMPCX.DAT
            echo "helmed: $?"
            helmtool export HELMETS.DAT export --sheet sheet.png
            echo "helmtool export: $?"
            helmtool palette game.gpl
            echo "helmtool palette: $?"
            thumbnail "$PWD/HELMETS.DAT" "$PWD/thumbnail.png" 256
            echo "helmtool thumbnail: $?"
        } >status.txt 2>messages.txt
    )
    # Where the programs came from differs, of course.
    sed -n '1,4p' "$folder/status.txt" >"$folder.programs"
    sed -i '1,4d' "$folder/status.txt"
}
set +e
work "$scratch/installed" /usr/bin:/bin
work "$scratch/built" "$build/bin:/usr/bin:/bin"
set -e
for program in helmed pcxhelm helmview helmtool; do
    grep -qx "/usr/bin/$program" "$scratch/installed.programs" || fail "$program is not /usr/bin's"
    grep -qx "$build/bin/$program" "$scratch/built.programs" || fail "$program is not $build's"
done
cat "$scratch/installed/status.txt"
for status in pcxhelm helmview helmed "helmtool export" "helmtool palette" "helmtool thumbnail"; do
    grep -qx "$status: 0" "$scratch/installed/status.txt" || fail "the installed $status failed:
$(cat "$scratch/installed/messages.txt")"
done
for file in FROMPCX.DAT sheet-1.png sheet-2.txt saved.png saved.title export/helmet-40.png sheet.png \
    game.gpl thumbnail.png; do
    [ -s "$scratch/installed/$file" ] || fail "the installed programs wrote no $file"
done
if cmp -s "$scratch/installed/HELMETS.DAT" samples/HELMETS.DAT; then
    fail "the installed editor's save changed nothing"
fi
diff -r "$scratch/installed" "$scratch/built" ||
    fail "the installed programs' work differs from $build's"
echo "test-package: the installed programs' work is $build's, byte for byte"

# ---------------------------------------------------------------- lintian
lintian_status=0
lintian --fail-on error --display-info "$deb" >"$scratch/lintian.txt" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$scratch/lintian.txt" || true
[ $lintian_status -eq 0 ] || fail "lintian reports errors (status $lintian_status)"
echo "test-package: lintian: no error, $(grep -c '^W: ' "$scratch/lintian.txt" || true) warnings," \
    "$(grep -c '^I: ' "$scratch/lintian.txt" || true) notes"

# ---------------------------------------------------------------- remove
apt_get remove "$name"
installed=no
if prints '^.[^n]' dpkg-query -W -f='${db:Status-Abbrev}' "$name" 2>/dev/null; then
    fail "$name is still known to dpkg: $(dpkg-query -W -f='${db:Status-Abbrev}' "$name")"
fi
while IFS= read -r path; do
    if grep -qxF "$path" "$scratch/folders-before"; then
        [ -d "$path" ] || fail "$path was there before the install and is gone"
    elif [ -e "$path" ] || [ -L "$path" ]; then
        fail "$path is left after the removal"
    fi
done <"$scratch/contents"
check_indexes absent
echo "test-package: installed, used, checked and removed in $((SECONDS - started)) s; nothing is left"
