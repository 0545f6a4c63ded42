#!/usr/bin/env bash
# Opens the editor on the bundled sample helmets.
set -euo pipefail
echo "run-samples: the editor and its sample helmets are not built yet"
exit 1
