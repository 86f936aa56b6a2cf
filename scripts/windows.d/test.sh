#!/usr/bin/env bash
# The Windows leg of the tests, on a build that scripts/windows made: the unit tests under Wine
# (those that show windows one at a time), then the end-to-end runs of the unpacked zip's
# program, all under a private X server with a window manager and, as root, the test print
# queues (Wine's spooler prints through the scheduler that CUPS_SERVER names).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build="$root/build/windows"
jobs=${TAVELO_JOBS:-$(nproc 2>/dev/null || echo 2)}

source "$root/scripts/xserver.sh"
# The prefix's Wine server binds its desktop to the display of its first program: one left from
# the build (test discovery, without a display) is ended, so that the tests' windows reach Xvfb.
stop_wine() { WINEPREFIX="$build/wine" wineserver -k >/dev/null 2>&1 || true; }
cups_dir=""
cleanup() {
  stop_wine
  if [ -n "$cups_dir" ]; then "$root/tests/support/cups-test-queue" stop "$cups_dir" || true; fi
  stop_xserver
}
trap cleanup EXIT
stop_wine
start_xserver
export LANG=C.UTF-8
if [ "$(id -u)" -eq 0 ]; then
  cups_dir="$build/cups-out"
  eval "$("$root/tests/support/cups-test-queue" start "$cups_dir")"
else
  unset CUPS_SERVER TAVELO_CUPS_OUT TAVELO_CUPS_LETTER
  echo "Not root: no CUPS test queue, so the Windows printing tests skip." >&2
fi
# Started here, the server and Wine's own services stay apart from the output of the tests,
# which ctest reads to its end.
WINEPREFIX="$build/wine" wineserver -p </dev/null >/dev/null 2>&1
"$build/wine-run" cmd /c exit </dev/null >/dev/null 2>&1 || true

status=0
# Under Wine a window now and then never takes the keys of a loaded machine: a test gets one
# more try, and the log shows it.
# The printers and the default one are the prefix's, as on Windows the machine's, and each program
# that asks for them brings them in line with its CUPS_SERVER and PRINTER: the tests of no
# printer (their server leads nowhere) and of a default printer without A4 run alone.
alone='\.(NoPrinter|LetterPrinter)\.'
ctest --preset windows -j "$jobs" -LE e2e -E "$alone" --repeat until-pass:2 --output-junit "$build/ctest-unit.junit.xml" || status=1
ctest --preset windows -R "$alone" --repeat until-pass:2 --output-junit "$build/ctest-alone.junit.xml" || status=1
ctest --preset windows -L e2e --repeat until-pass:2 --output-junit "$build/ctest-e2e.junit.xml" || status=1
"$root/tests/support/ctest-skips" Windows "$build"/ctest-{unit,alone,e2e}.junit.xml
[ $status = 0 ] && echo "All Windows tests that ran passed." || echo "Some Windows tests failed." >&2
exit $status
