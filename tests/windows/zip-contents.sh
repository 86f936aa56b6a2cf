#!/usr/bin/env bash
# The zip a workshop unpacks: every DLL that a program or plug-in in it imports is in it or part of
# Windows, the licences of what it ships and the read-me are there, and the support tool runs from
# the unpacked folder alone.
#   zip-contents.sh ZIP OBJDUMP WINE-RUN HANDOFF-DIR SAMPLE-DIR
set -euo pipefail
zip=$1 objdump=$2 wine_run=$3 handoff=$4 sample=$5

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
top="$work/OrcamentoTavelo"
[ -d "$top" ] || { echo "FAIL: the zip has no OrcamentoTavelo folder" >&2; exit 1; }

for f in OrcamentoTavelo.exe tavelo-handoff.exe LEIA-ME.txt platforms/qwindows.dll \
  styles/qwindowsvistastyle.dll licencas/Qt/LGPL-3.0-only.txt licencas/Qt/GPL-3.0-only.txt \
  licencas/Qt/copyright.txt licencas/Qt/SOURCE.txt licencas/GCC/copyright.txt licencas/GCC/GPL-3.txt \
  licencas/mingw-w64/copyright.txt licencas/zlib/copyright.txt; do
  [ -s "$top/$f" ] || fail "missing or empty: $f"
done

# DLLs that every 64-bit Windows 10 has (and the API sets it resolves itself).
windows_dlls=" advapi32 authz bcrypt comctl32 comdlg32 crypt32 d2d1 d3d11 d3d12 d3d9 dwmapi dwrite
  dxgi gdi32 imm32 kernel32 mpr msvcrt netapi32 ntdll ole32 oleaut32 setupapi shcore shell32 shlwapi
  user32 userenv uxtheme version winmm winspool ws2_32 wtsapi32 "
windows_dlls=" $(echo $windows_dlls) "
lower() { tr '[:upper:]' '[:lower:]'; }
shipped=" $(cd "$top" && ls -- *.dll | lower | sed 's/\.dll$//' | tr '\n' ' ') "
used=" "
while IFS= read -r -d '' binary; do
  rel=${binary#"$top/"}
  while read -r dll; do
    name=$(echo "${dll%.*}" | lower)
    case "$dll" in api-ms-win-*) continue ;; esac
    if [[ $shipped == *" $name "* ]]; then
      used+="$name "
    elif [[ $windows_dlls != *" $name "* ]]; then
      fail "$rel imports $dll, which is neither in the zip's top folder nor part of Windows"
    fi
  done < <("$objdump" -p "$binary" | awk '/DLL Name:/ { print $3 }')
done < <(find "$top" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
for name in $shipped; do
  [[ $used == *" $name "* ]] || fail "$name.dll is shipped but nothing in the zip imports it"
done

# has FILE TEXT...: each text occurs in the file (fixed strings).
has() {
  local file=$1 text
  shift
  for text in "$@"; do
    grep -qF -- "$text" "$top/$file" 2>/dev/null || fail "$file does not say: $text"
  done
}
has licencas/Qt/LGPL-3.0-only.txt "GNU LESSER GENERAL PUBLIC LICENSE" "Version 3, 29 June 2007"
has licencas/Qt/GPL-3.0-only.txt "GNU GENERAL PUBLIC LICENSE" "Version 3, 29 June 2007"
has licencas/GCC/GPL-3.txt "GNU GENERAL PUBLIC LICENSE" "Version 3, 29 June 2007"
has licencas/GCC/copyright.txt "GCC RUNTIME LIBRARY EXCEPTION" "Version 3.1"
has licencas/mingw-w64/copyright.txt "mingw-w64-libraries/winpthreads/*"
has licencas/zlib/copyright.txt "Jean-loup Gailly and Mark Adler"
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
has licencas/Qt/SOURCE.txt "Debian source package qt6-base, version $qt_version" \
  "apt-get source qt6-base=$qt_version" "-DFEATURE_" "-DBUILD_SHARED_LIBS=ON"
has licencas/Qt/copyright.txt "Upstream-Name: qtbase"

# The read-me: Notepad's UTF-8 (with its mark) and line ends; where, what, which fonts.
readme="$top/LEIA-ME.txt"
[ "$(head -c3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "LEIA-ME.txt does not start with the UTF-8 mark"
if tail -c +4 "$readme" | grep -qv $'\r$'; then fail "LEIA-ME.txt has a line that does not end in CR LF"; fi
has LEIA-ME.txt "Descompacte" "$handoff" "Caminho" "caminho absoluto" "Access is denied" \
  "Arial" "Times New Roman" "Courier New" "tavelo-handoff" "licencas"

# The support tool runs from the unpacked folder with nothing else on its path.
out=$(cd "$sample" && TAVELO_WINEPATH= "$wine_run" "$top/tavelo-handoff.exe" table Servicos.tmp 2>&1) ||
  fail "tavelo-handoff.exe table Servicos.tmp failed: $out"
[[ $out == *Servico* ]] || fail "tavelo-handoff.exe table printed no field Servico: $out"

[ $failures = 0 ] || exit 1
echo "zip contents as expected: $(cd "$top" && find . -type f | wc -l) files"
