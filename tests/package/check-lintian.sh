#!/usr/bin/env bash
# Debian's package checker finds no error and no warning in the package (the
# ones it accepts are overridden inside it, each with its reason); its notes
# are shown in the log.
#   check-lintian.sh OUT
set -euo pipefail
# Lintian's remark on running as root (stderr) is about this machine, not the package.
lintian --fail-on error,warning --display-level '>=info' "$1/lumvex.deb" 2> >(grep -v 'running with root privileges' >&2)
