#!/usr/bin/env bash
# Opens the editor on copies of the sample helmets (what `make run` runs).
#
#   scripts/run-samples.sh [BUILD-DIR]     (default: build)
#
# Prepares BUILD-DIR/run-samples: copies of samples/ (the originals are never
# opened by the programs), and FROMPCX.DAT, the sample PCX picture converted
# by pcxhelm. Then starts helmed there on HELMETS.DAT with FROMPCX.DAT as the
# second file, so that the driver names (RIDEZIR.DAT and DRIVERS.DAT in the
# same folder), Altfile and copying between the two files work at once.
#
# A folder left by an earlier run is removed when it still holds the samples
# as they were; when helmed saved changes there, it is kept as
# BUILD-DIR/run-samples.previous instead, replacing an older one.
#
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) the editor
# cannot open its window: the script says so, shows how to use the script
# driver instead, and ends with status 1. With HELMET_SCRIPT set, the
# editor runs under the script driver and needs no display.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
samples="$root/samples"
sample_files=(HELMETS.DAT HELMET.PCX DRIVERS.DAT RIDEZIR.DAT)

build=${1:-build}
if [ $# -gt 1 ]; then
    echo "usage: $0 [build-dir]" >&2
    exit 1
fi
case $build in
    /*) ;;
    *) build="$PWD/$build" ;;
esac
bin="$build/bin"

for program in helmed pcxhelm helmed_keys; do
    if [ ! -x "$bin/$program" ]; then
        echo "run-samples: $bin/$program is missing; build first with: make build" >&2
        exit 1
    fi
done
for name in "${sample_files[@]}"; do
    if [ ! -f "$samples/$name" ]; then
        echo "run-samples: $samples/$name is missing" >&2
        exit 1
    fi
done

if [ -z "${HELMET_SCRIPT:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<EOF
run-samples: no display: neither DISPLAY nor WAYLAND_DISPLAY is set, so the
editor cannot open its window. Run "make run" from a desktop session, or
under a virtual X server: xvfb-run -a make run

Without any display, the script driver runs the programs from a script of
keys and mouse steps and writes the screen to PNG files. For example, to see
both sheets of the sample helmets in the viewer:

    printf 'dump sheet1\\nkey Space\\ndump sheet2\\nkey Space\\n' > view.script
    HELMET_SCRIPT=view.script $bin/helmview $samples/HELMETS.DAT

leaves sheet1.png and sheet2.png in the current folder. "make screenshots"
draws the editor and the viewer that way into docs/. The README describes
the script language.
EOF
    exit 1
fi

# The script driver reads the script after the change of folder below.
if [ -n "${HELMET_SCRIPT:-}" ]; then
    case $HELMET_SCRIPT in
        /*) ;;
        *) HELMET_SCRIPT="$PWD/$HELMET_SCRIPT" ;;
    esac
    export HELMET_SCRIPT
fi

run="$build/run-samples"
if [ -d "$run" ]; then
    unchanged=yes
    for name in "${sample_files[@]}"; do
        if ! cmp -s "$run/$name" "$samples/$name"; then
            unchanged=no
        fi
    done
    # FROMPCX.DAT as it was made: convert the picture once more to compare.
    if [ -f "$run/FROMPCX.DAT" ]; then
        fresh=$(mktemp)
        if ! "$bin/pcxhelm" "$samples/HELMET.PCX" "$fresh" || ! cmp -s "$run/FROMPCX.DAT" "$fresh"; then
            unchanged=no
        fi
        rm -f "$fresh"
    fi
    if [ $unchanged = yes ]; then
        rm -rf "$run"
    else
        rm -rf "$run.previous"
        mv "$run" "$run.previous"
        echo "run-samples: the files of the last run had changed; kept in $run.previous"
    fi
fi
mkdir -p "$run"
for name in "${sample_files[@]}"; do
    cp "$samples/$name" "$run/$name"
    chmod u+w "$run/$name"
done

cd "$run"
if ! "$bin/pcxhelm" HELMET.PCX FROMPCX.DAT; then
    echo "run-samples: pcxhelm could not convert $run/HELMET.PCX" >&2
    exit 1
fi

cat <<EOF
run-samples: editing copies in $run
  HELMETS.DAT  the 40 sample helmets (first file)
  FROMPCX.DAT  HELMET.PCX converted by pcxhelm (second file: press A)
EOF
# The keys as the editor's command table lists them.
"$bin/helmed_keys" banner
exec -a helmed "$bin/helmed" HELMETS.DAT FROMPCX.DAT
