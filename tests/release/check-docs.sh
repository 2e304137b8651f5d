#!/usr/bin/env bash
# The documents carry copies of facts whose home is CMakeLists.txt: the
# version and its date (NEWS.md's newest entry, the file names in README.md),
# the project's address and the maintainer's (README.md, the Windows readme).
# Each copy must agree, and README.md's first screen says where releases are.
#   check-docs.sh SOURCE_DIR VERSION RELEASE_DATE HOMEPAGE MAINTAINER
set -euo pipefail
source=$1 version=$2 date=$3 homepage=$4 maintainer=$5
address=$(sed 's/.*<\(.*\)>.*/\1/' <<<"$maintainer")
status=0
fail() { echo "FAIL: $*"; status=1; }
readme=$source/README.md
docs=("$readme" "$source/NEWS.md" "$source/THIRD-PARTY.md" "$source/res/windows/readme.txt")

newest=$(grep -m1 '^## ' "$source/NEWS.md")
[ "$newest" = "## $version ($date)" ] || fail "NEWS.md's newest entry is '$newest', not '## $version ($date)'"

# The first screen of README.md: where to get a release.
head -30 "$readme" | grep -qF "$homepage/releases" || fail "README.md's first screen does not name $homepage/releases"
grep -qF "$homepage/releases" "$source/res/windows/readme.txt" || fail "the Windows readme does not name $homepage/releases"

# Every address of the project in the documents is the one address.
for doc in "${docs[@]}"; do
  for url in $(grep -o 'https://github\.com/[^ )>`]*' "$doc" | sort -u); do
    case $url in "$homepage" | "$homepage"/*) ;; *) fail "$(basename "$doc") names $url, not $homepage" ;; esac
  done
  for mail in $(grep -oE '[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[a-z]{2,}' "$doc" | sort -u); do
    [ "$mail" = "$address" ] || fail "$(basename "$doc") names $mail, not the maintainer's $address"
  done
done
grep -qF "$address" "$readme" || fail "README.md does not give the maintainer's address $address"

# The downloads README.md names carry this version.
for name in $(grep -oE 'lumvex[-_][0-9]+(\.[0-9]+)+' "$readme" | sort -u); do
  [ "${name#lumvex?}" = "$version" ] || fail "README.md names $name, not version $version"
done
[ "$(head -1 "$source/LICENSE")" = "MIT License" ] || fail "LICENSE is not the MIT licence"
[ $status = 0 ] && echo "NEWS.md, README.md, THIRD-PARTY.md and the Windows readme agree with $version, $homepage and $address"
exit $status
