#!/usr/bin/env bash
# Writes the Debian package's changelog from CHANGELOG.md, so that the
# changes are written down once. The package's version has no Debian
# revision (it is made from these sources alone), and Debian's policy then
# wants /usr/share/doc/PACKAGE/changelog.gz in Debian's changelog format:
# one entry for each "## [VERSION] - YYYY-MM-DD" section, newest first as
# in CHANGELOG.md, its text indented, "### Heading" as "Heading:", "- "
# items as "* ". Sections without a date ([Unreleased]) and link
# definitions are left out.
#
#   scripts/debian-changelog.sh CHANGELOG.md PACKAGE MAINTAINER OUTPUT
set -euo pipefail
if [ $# -ne 4 ]; then
    echo "usage: $0 CHANGELOG.md PACKAGE MAINTAINER OUTPUT" >&2
    exit 2
fi
source=$1
package=$2
maintainer=$3
output=$4

entries=0
version=
blank=no
body=no
finish() {
    if [ -n "$version" ]; then
        echo
        echo " -- $maintainer  $(LC_ALL=C date -u -R -d "$date 00:00 UTC")"
    fi
    version=
}
{
    while IFS= read -r line; do
        if [[ $line =~ ^##\ \[([^]]+)\]\ -\ ([0-9]{4}-[0-9]{2}-[0-9]{2})$ ]]; then
            finish
            [ $entries -eq 0 ] || echo
            version=${BASH_REMATCH[1]}
            date=${BASH_REMATCH[2]}
            entries=$((entries + 1))
            echo "$package ($version) unstable; urgency=medium"
            blank=yes
            body=no
        elif [[ $line =~ ^##\  ]]; then
            finish
        elif [ -z "$version" ] || [[ $line =~ ^\[[^]]+\]:\  ]]; then
            continue
        elif [ -z "$line" ]; then
            # Blank lines between paragraphs, none at the ends.
            [ $body = no ] || blank=yes
        else
            [ $blank = no ] || echo
            blank=no
            body=yes
            if [[ $line =~ ^###\ (.*)$ ]]; then
                line="${BASH_REMATCH[1]}:"
            elif [[ $line =~ ^-\ (.*)$ ]]; then
                line="* ${BASH_REMATCH[1]}"
            fi
            echo "  $line"
        fi
    done <"$source"
    finish
} >"$output.new"
if [ $entries -eq 0 ]; then
    echo "$0: no '## [VERSION] - YYYY-MM-DD' section in $source" >&2
    rm -f "$output.new"
    exit 1
fi
mv "$output.new" "$output"
