#!/usr/bin/env bash
# Redraws docs/editor.png, docs/editor-help.png, docs/viewer.png and
# docs/ramps.png (what `make screenshots` runs).
#
#   scripts/make-screenshots.sh [BUILD-DIR]     (default: build)
#
# The programs draw their own screens under the script driver, in a scratch
# folder holding copies of the samples; no display is needed. The pictures
# are the script driver's screen dumps: 320 x 200, 8-bit palette.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build}
case $build in
    /*) ;;
    *) build="$PWD/$build" ;;
esac
bin="$build/bin"
for program in helmed helmview pcxhelm helmtool; do
    if [ ! -x "$bin/$program" ]; then
        echo "make-screenshots: $bin/$program is missing; build first with: make build" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/samples/{HELMETS.DAT,HELMET.PCX,DRIVERS.DAT,RIDEZIR.DAT} "$work"/
chmod u+w "$work"/*
cd "$work"
"$bin/pcxhelm" HELMET.PCX FROMPCX.DAT

# The editor: helmet 5 copied to the clipboard, helmet 6 shown, and a
# yellow picked from the palette grid (row 2, column 14); then the help box
# that F1 shows over it.
cat > editor.script <<'SCRIPT'
key +
key +
key +
key +
key c
key +
click left 232 27
dump editor
key F1
dump editor-help
key Escape
key q
SCRIPT
HELMET_SCRIPT=editor.script "$bin/helmed" HELMETS.DAT FROMPCX.DAT > /dev/null

# The viewer: the first sheet of the 40 sample helmets.
printf 'dump viewer\nkey Space\nkey Space\n' > viewer.script
HELMET_SCRIPT=viewer.script "$bin/helmview" HELMETS.DAT

# The shade ramps that helmtool and the editor derive from the palette.
"$bin/helmtool" ramps ramps.png

mkdir -p "$root/docs"
cp editor.png "$root/docs/editor.png"
cp editor-help.png "$root/docs/editor-help.png"
cp viewer.png "$root/docs/viewer.png"
cp ramps.png "$root/docs/ramps.png"
echo "make-screenshots: wrote docs/editor.png, docs/editor-help.png, docs/viewer.png and docs/ramps.png"
