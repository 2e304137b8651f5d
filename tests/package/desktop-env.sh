# Sourced by the checks that need the package registered with a desktop: a
# scratch desktop under DIR where the package's MIME file and desktop entry are
# registered as dpkg's triggers register them, and the XDG variables that make
# the desktop's lookups (xdg-mime, xdg-open) see it before the system's files.
#   register_package PACKAGE_ROOT DIR
register_package() {
  local root=$1 dir=$2 log
  rm -rf "$dir"
  mkdir -p "$dir/share/mime/packages" "$dir/share/applications" "$dir/home" "$dir/config" "$dir/runtime"
  chmod 700 "$dir/runtime"
  cp "$root/usr/share/mime/packages/lumvex.xml" "$dir/share/mime/packages/"
  cp "$root/usr/share/applications/lumvex.desktop" "$dir/share/applications/"
  # update-mime-database reports a malformed file but still succeeds.
  log=$(update-mime-database "$dir/share/mime" 2>&1)
  if grep -qi 'error\|warning\|unknown' <<<"$log"; then
    echo "FAIL: update-mime-database: $log"
    return 1
  fi
  update-desktop-database "$dir/share/applications"
  export HOME=$dir/home XDG_DATA_HOME=$dir/home XDG_CONFIG_HOME=$dir/config XDG_CONFIG_DIRS=$dir/config
  export XDG_RUNTIME_DIR=$dir/runtime XDG_DATA_DIRS=$dir/share:/usr/share
}
