#!/usr/bin/env bash
# The program's life cycle on a probe build of the application library: a normal run ends by
# itself; a failing creation handler shows one error box before the main window, which then stays
# until closed; a form that cannot be made gives "Application Error" and exit code 1.
source "$(dirname "$0")/lib.sh"
kind=$1 exe=$2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
title=$(basename "$exe" | sed -E 's/\..*//; s/^(.)(.*)$/\1\L\2/')

"${run_prefix[@]}" "$exe" 2>"$log" &
pid=$!

case "$kind" in
normal)
  wait_exit $pid 20
  [ "$RC" = 0 ] || fail "exit code $RC"
  [ "$(grep -c '^main shown' "$log")" = 1 ] || fail "main window shown $(grep -c '^main shown' "$log") times"
  ! grep -q '^box shown' "$log" || fail "a message box was shown"
  ;;
throw)
  box=$(wait_window "^${title}\$")
  no_window '^Lifecycle Main$' || fail "main window visible while the error box is open"
  ! grep -q '^main shown' "$log" || fail "main window shown before the error box"
  press_until_gone "^${title}\$" Return
  main=$(wait_window '^Lifecycle Main$')
  sleep 0.5
  kill -0 $pid 2>/dev/null || fail "the program ended while its main window should stay"
  [ "$(grep -c '^box shown' "$log")" = 1 ] || fail "expected exactly one error box"
  press_until_gone '^Lifecycle Main$' alt+F4
  wait_exit $pid 20
  [ "$RC" = 0 ] || fail "exit code $RC after closing the main window"
  ;;
badresource)
  wait_window '^Application Error$' >/dev/null
  press_until_gone '^Application Error$' Return
  wait_exit $pid 20
  [ "$RC" = 1 ] || fail "exit code $RC, expected 1"
  ! grep -q '^main shown' "$log" || fail "main window shown"
  ;;
esac
echo "ok: lifecycle $kind"
