#!/usr/bin/env bash
# The package's AppStream metainfo, which software centres list the viewer
# by: it validates without a remark (appstreamcli, pedantic, offline), is
# named by its id, and agrees with the rest of the package and with the
# project's facts: the release and its date, the address, the desktop entry
# it launches (whose Comment is its summary), the programs and file types it
# provides, and the screenshot, a committed picture at the address given.
#   check-metainfo.sh OUT SOURCE_DIR VERSION RELEASE_DATE HOMEPAGE
set -euo pipefail
out=$1 source=$2 version=$3 date=$4 homepage=$5
root=$out/root
status=0
fail() { echo "FAIL: $*"; status=1; }

files=("$root"/usr/share/metainfo/*)
[ ${#files[@]} -eq 1 ] && [ -f "${files[0]}" ] || { echo "FAIL: expected one metainfo file: ${files[*]}"; exit 1; }
xml=${files[0]}
report=$(appstreamcli validate --no-net --pedantic --no-color "$xml" 2>&1) || fail "appstreamcli validate failed"
echo "$report"
[ "$(grep -cv -e '^✔ Validation was successful' -e '^$' <<<"$report")" = 0 ] || fail "appstreamcli has remarks"

# One element per line in our file: its text.
tag() { sed -n "s|.*<$1>\(.*\)</${1%% *}>.*|\1|p" "$xml"; }
id=$(tag id)
[ "$(basename "$xml")" = "$id.metainfo.xml" ] || fail "$(basename "$xml") is not named by its id $id"
[ "$(tag 'url type="homepage"')" = "$homepage" ] || fail "the homepage is '$(tag 'url type="homepage"')'"
release=$(grep -o '<release [^>]*>' "$xml")
[ "$release" = "<release version=\"$version\" date=\"$date\">" ] || fail "the release is '$release'"

entry=$root/usr/share/applications/$(tag 'launchable type="desktop-id"')
[ -f "$entry" ] || fail "it launches $(tag 'launchable type="desktop-id"'), which the package lacks"
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(tag summary)" = "$(key Comment)" ] || fail "the summary differs from the desktop entry's Comment"
[ "$(tag 'summary xml:lang="ru"')" = "$(key 'Comment\[ru\]')" ] || fail "the Russian summary differs from Comment[ru]"
[ "$(tag 'icon type="stock"')" = "$(key Icon)" ] || fail "the icon differs from the desktop entry's"
for binary in $(tag binary); do
  [ -x "$root/usr/bin/$binary" ] || fail "it provides $binary, which the package lacks"
done
[ "$(tag mediatype | sort)" = "$(key MimeType | tr ';' '\n' | sed '/^$/d' | sort)" ] ||
  fail "its media types differ from those the desktop entry opens"

# The screenshot: a picture in the repository at the released tag, of the size it declares.
image=$(grep -o '<image [^>]*>[^<]*</image>' "$xml")
url=$(sed 's|.*>\(.*\)</image>|\1|' <<<"$image")
prefix=$homepage/raw/v$version/
[ "${url#"$prefix"}" != "$url" ] || fail "the screenshot $url is not in the repository at v$version"
picture=$source/${url#"$prefix"}
if [ ! -f "$picture" ]; then
  fail "the screenshot $url is no file of the repository"
else
  size=$(identify -format '%wx%h' "$picture")
  declared=$(sed -n 's|.*width="\([0-9]*\)" height="\([0-9]*\)".*|\1x\2|p' <<<"$image")
  [ "$size" = "$declared" ] || fail "the screenshot is $size, the metainfo says $declared"
  echo "screenshot: $picture ($size)"
fi
exit $status
