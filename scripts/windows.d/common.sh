# Sourced by scripts/windows: the pieces of the Windows cross build.
# Needs $root (the clone) and $here (this folder).

win_triple=x86_64-w64-mingw32
win_cache=${TAVELO_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tavelo}
win_jobs=${TAVELO_JOBS:-$(nproc 2>/dev/null || echo 2)}
win_toolchain="$root/cmake/mingw-w64.cmake"

win_sudo=()
[ "$(id -u)" -ne 0 ] && win_sudo=(sudo)

win_log() { printf '[windows] %s\n' "$*" >&2; }

win_setup() {
  "$root/scripts/setup"
  local packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
    wine wine64 googletest dpkg-dev xz-utils zip unzip
  )
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -ne 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    "${win_sudo[@]}" apt-get update -qq
    "${win_sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# A short, stable digest of everything that decides what a cached build contains.
win_key() { printf '%s\n' "$@" | sha256sum | cut -c1-12; }

win_compiler_version() { "$win_triple-g++-posix" -dumpfullversion; }

# Debian's source packages need a deb-src entry; add one for the suite the machine already uses.
win_ensure_deb_src() {
  if apt-get source --download-only --print-uris qt6-base >/dev/null 2>&1; then return 0; fi
  local list=/etc/apt/sources.list.d/tavelo-deb-src.sources
  local src=/etc/apt/sources.list.d/debian.sources
  if [ -f "$src" ]; then
    # The first deb822 stanza that carries the release itself (not -updates or -security alone).
    awk -v RS='' '/(^|\n)Suites:[^\n]*bookworm( |\n|$)/ && !done {
        s = $0
        gsub(/Types:[^\n]*/, "Types: deb-src", s)
        gsub(/Suites:[^\n]*/, "Suites: bookworm", s)
        gsub(/Components:[^\n]*/, "Components: main", s)
        print s; done = 1 }' "$src" | "${win_sudo[@]}" tee "$list" >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    awk '$1 == "deb" && $3 == "bookworm" { $1 = "deb-src"; print "deb-src", $2, "bookworm main"; exit }' \
      /etc/apt/sources.list | "${win_sudo[@]}" tee /etc/apt/sources.list.d/tavelo-deb-src.list >/dev/null
  fi
  "${win_sudo[@]}" apt-get update -qq
}

# Qt for Windows, configured for what the program and its tests use and nothing else: a cold
# build on a small CI machine is most of the run, so every part the program never calls goes.
win_qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || echo none)
win_qt_features=(
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF
  -DFEATURE_network=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_jpeg=OFF
  -DFEATURE_gif=OFF -DFEATURE_pkg_config=OFF -DFEATURE_system_zlib=OFF
  -DFEATURE_system_png=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
  # DirectWrite needs direct2d itself; only the direct2d platform plugin goes.
  -DFEATURE_direct2d1_1=OFF
  # The source package has no wintab headers.
  -DFEATURE_tabletevent=OFF
  # Windows draws text with DirectWrite and GDI: FreeType (and with it the offscreen platform,
  # which the tests do not use on Windows) is not needed.
  -DFEATURE_freetype=OFF
  # The preview is the program's own widget: no graphics view, no Qt print preview.
  -DFEATURE_graphicsview=OFF
  # Widgets, dialogs, styles and text formats that nothing here shows or writes.
  -DFEATURE_style_fusion=OFF -DFEATURE_mdiarea=OFF -DFEATURE_dial=OFF -DFEATURE_lcdnumber=OFF
  -DFEATURE_fontcombobox=OFF -DFEATURE_fontdialog=OFF -DFEATURE_colordialog=OFF -DFEATURE_wizard=OFF
  -DFEATURE_keysequenceedit=OFF -DFEATURE_undoview=OFF -DFEATURE_splashscreen=OFF
  -DFEATURE_columnview=OFF -DFEATURE_syntaxhighlighter=OFF -DFEATURE_commandlinkbutton=OFF
  -DFEATURE_toolbox=OFF -DFEATURE_datawidgetmapper=OFF -DFEATURE_errormessage=OFF
  -DFEATURE_systemtrayicon=OFF -DFEATURE_undocommand=OFF -DFEATURE_textodfwriter=OFF
  -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
  -DFEATURE_imageformat_ppm=OFF -DFEATURE_imageformat_xbm=OFF
)

win_qt_prefix() {
  local v=${win_qt_version//[^0-9A-Za-z.]/_}
  local k
  k=$(win_key "$win_qt_version" "$(win_compiler_version)" "${win_qt_features[@]}" "$(cat "$win_toolchain")")
  echo "$win_cache/qt-$v-mingw$(win_compiler_version)-$k"
}

# Takes the cache's NAME lock on fd 8. Another build holding it may take minutes (Qt): say whose
# build it is, and how long this one waited.
win_lock() {
  local name=$1 lock="$win_cache/$1.lock"
  mkdir -p "$win_cache"
  exec 8>>"$lock"
  if ! flock -n 8; then
    local t0=$SECONDS
    win_log "waiting for another build in the cache to release $lock: $(cat "$lock.owner" 2>/dev/null || echo "its owner is unknown")"
    flock 8
    win_log "$name: the other build released the lock after $((SECONDS - t0)) s"
  fi
}

# Builds into a cache prefix once: `win_once NAME PREFIX BUILDER` runs BUILDER PREFIX under the
# cache's NAME lock unless PREFIX is complete, then marks it complete. Runs side by side wait.
win_once() {
  local name=$1 prefix=$2 builder=$3
  [ -f "$prefix/.complete" ] && return 0
  win_lock "$name"
  if [ ! -f "$prefix/.complete" ]; then
    echo "pid $$ ($root) building $prefix since $(date -u '+%H:%M UTC')" >"$win_cache/$name.lock.owner"
    # Called plainly, so that the scripts' errexit stops a failing builder before the mark.
    "$builder" "$prefix"
    touch "$prefix/.complete"
    rm -f "$win_cache/$name.lock.owner"
  fi
  exec 8>&-
}

# The configure line of the cached Qt, also written into its source notice.
win_qt_settings=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_TOOLS_BY_DEFAULT=OFF
  "${win_qt_features[@]}"
)

# The Debian source package of the host's Qt, downloaded once into the cache: prints its .dsc.
win_qt_source() {
  local srcdir="$win_cache/src" dsc
  mkdir -p "$srcdir"
  dsc=$(ls "$srcdir"/qt6-base_*.dsc 2>/dev/null | grep -F "_${win_qt_version#*:}.dsc" || true)
  if [ -z "$dsc" ]; then
    win_ensure_deb_src
    (cd "$srcdir" && apt-get source --download-only -qq -o APT::Sandbox::User=root "qt6-base=$win_qt_version") >&2 ||
      return 1
    dsc=$(ls "$srcdir"/qt6-base_*.dsc | grep -F "_${win_qt_version#*:}.dsc") || return 1
  fi
  echo "$dsc"
}

win_build_qt() {
  local prefix=$1
  local t0=$SECONDS
  win_log "building Qt $win_qt_version for Windows into $prefix (once; -j$win_jobs)"
  local dsc
  dsc=$(win_qt_source) || return 1
  local work="$prefix.build"
  rm -rf "$work" "$prefix"
  mkdir -p "$work"
  dpkg-source -x "$dsc" "$work/qtbase" >"$work/unpack.log" 2>&1 \
    || { cat "$work/unpack.log" >&2; return 1; }
  (
    unset TAVELO_WINDOWS_PREFIX
    cmake -S "$work/qtbase" -B "$work/build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" \
      -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      "${win_qt_settings[@]}" >"$work/configure.log" 2>&1 \
      || { tail -40 "$work/configure.log" >&2; exit 1; }
    win_log "Qt configured after $((SECONDS - t0)) s"
    cmake --build "$work/build" -j "$win_jobs" >"$work/build.log" 2>&1 \
      || { grep -B2 -A10 -m5 'error' "$work/build.log" >&2; tail -20 "$work/build.log" >&2; exit 1; }
    cmake --install "$work/build" --strip >"$work/install.log" 2>&1 \
      || { tail -20 "$work/install.log" >&2; exit 1; }
  ) || return 1
  rm -rf "$work"
  win_qt_notices "$prefix"
  win_log "Qt built in $((SECONDS - t0)) s"
}

# What the zip must carry beside Qt's DLLs: Qt's licence texts, the Debian copyright file of the
# source package (it lists the libraries bundled into Qt too) and where that exact source is.
# Made from the cached source package; written whole or not at all.
win_qt_notices() {
  local prefix=$1 dsc
  [ -f "$prefix/licenses/SOURCE.txt" ] && return 0
  dsc=$(win_qt_source) || return 1
  local dir srcdir
  srcdir=$(dirname "$dsc")
  dir=$(mktemp -d "$prefix/licenses.XXXXXX")
  local orig debian
  orig=$(ls "$srcdir"/qt6-base_"$(echo "${win_qt_version#*:}" | sed 's/-[^-]*$//')".orig.tar.*)
  debian=$(ls "$srcdir"/qt6-base_"${win_qt_version#*:}".debian.tar.*)
  tar -xOf "$orig" --wildcards '*/LICENSES/LGPL-3.0-only.txt' >"$dir/LGPL-3.0-only.txt"
  tar -xOf "$orig" --wildcards '*/LICENSES/GPL-3.0-only.txt' >"$dir/GPL-3.0-only.txt"
  tar -xOf "$debian" debian/copyright >"$dir/copyright.txt"
  local f
  {
    echo "Qt ${win_qt_version#*:} (qtbase) for Windows"
    echo
    echo "Licence: GNU Lesser General Public License version 3 (LGPL-3.0-only.txt), which adds"
    echo "permissions to the GNU General Public License version 3 (GPL-3.0-only.txt). The copyright"
    echo "holders and licences of Qt and of the libraries built into it: copyright.txt (Debian's)."
    echo "The Qt DLLs are used unmodified and may be replaced by compatible builds."
    echo
    echo "Corresponding source: the Debian source package qt6-base, version $win_qt_version"
    echo "(Debian 12 "bookworm", main), with Debian's patches and no other change:"
    for f in "$dsc" "$orig" "$debian"; do
      echo "  $(basename "$f")  sha256 $(sha256sum "$f" | cut -d' ' -f1)"
    done
    echo "It is in Debian's archive (https://deb.debian.org/debian/pool/main/q/qt6-base/ while"
    echo "bookworm is current, and always at https://snapshot.debian.org/package/qt6-base/$win_qt_version/);"
    echo "on Debian: apt-get source qt6-base=$win_qt_version"
    echo
    echo "Built with Debian's $win_triple-g++-posix (gcc-mingw-w64-x86-64-posix"
    echo "$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix 2>/dev/null)), host tools from Debian's qt6-base-dev, configured as:"
    echo "  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE=mingw-w64.cmake -DQT_HOST_PATH=/usr"
    echo "${win_qt_settings[*]}" | fold -s -w 94 | sed 's/^/    /; s/ *$//'
    echo "then cmake --build and cmake --install --strip."
    echo
    echo "mingw-w64.cmake:"
    sed 's/^/  /' "$win_toolchain"
  } >"$dir/SOURCE.txt"
  chmod 755 "$dir"
  rm -rf "$prefix/licenses"
  mv "$dir" "$prefix/licenses"
}

win_qt() {
  local prefix
  prefix=$(win_qt_prefix)
  win_once qt "$prefix" win_build_qt
  # A prefix cached before the notices were part of it gets them now, under the same lock.
  if [ ! -f "$prefix/licenses/SOURCE.txt" ]; then
    win_lock qt
    win_qt_notices "$prefix"
    exec 8>&-
  fi
}

win_gtest_prefix() {
  local v
  v=$(dpkg-query -W -f='${Version}' googletest)
  echo "$win_cache/googletest-${v//[^0-9A-Za-z.]/_}-mingw$(win_compiler_version)-$(win_key "$v" "$(cat "$win_toolchain")")"
}

win_build_gtest() {
  local prefix=$1
  win_log "building GoogleTest for Windows into $prefix"
  local work="$prefix.build"
  rm -rf "$work" "$prefix"
  (
    unset TAVELO_WINDOWS_PREFIX
    cmake -S /usr/src/googletest -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release >"$prefix.log" 2>&1 &&
    cmake --build "$work" -j "$win_jobs" >>"$prefix.log" 2>&1 &&
    cmake --install "$work" >>"$prefix.log" 2>&1
  ) || { tail -30 "$prefix.log" >&2; return 1; }
  rm -rf "$work" "$prefix.log"
}

win_gtest() { win_once googletest "$(win_gtest_prefix)" win_build_gtest; }

win_deps() {
  win_qt
  win_gtest
  TAVELO_WINDOWS_PREFIX="$(win_qt_prefix):$(win_gtest_prefix)"
  export TAVELO_WINDOWS_PREFIX
}

win_print_env() {
  echo "export TAVELO_WINDOWS_PREFIX='$(win_qt_prefix):$(win_gtest_prefix)'"
}

win_build() {
  (cd "$root" && cmake --preset windows >/dev/null && cmake --build --preset windows -j "$win_jobs")
}

win_zip() {
  (cd "$root" && cmake --build --preset windows --target windows-zip)
  local zip
  zip=$(ls "$root"/build/windows/OrcamentoTavelo-*-win64.zip)
  win_log "$zip ($(du -k "$zip" | cut -f1) KiB)"
}
