# Helpers for end-to-end tests under X: find windows by title, press keys, check outcomes.
set -u

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run the tests through scripts/test, which starts Xvfb"

# A Windows build runs its programs through Wine (TAVELO_WINDOWS=1): TAVELO_RUN is the command
# before a program, TAVELO_EXE the programs' file ending; the program's paths use backslashes.
run_prefix=(${TAVELO_RUN:-})
exe_suffix=${TAVELO_EXE:-}
path_sep=/
if [ "${TAVELO_WINDOWS:-0}" = 1 ]; then path_sep='\'; fi

# wait_window TITLE-REGEX [SECONDS]: prints the id of the first visible window whose title matches.
wait_window() {
  local id
  id=$(timeout "${2:-20}" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n1)
  [ -n "$id" ] || fail "no visible window titled /$1/ within ${2:-20} s (visible: $(visible_titles))"
  echo "$id"
}

# visible_titles: the titles of the visible windows, for a failure's message.
visible_titles() {
  local w name names=()
  for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    name=$(xdotool getwindowname "$w" 2>/dev/null) || continue
    [ -n "$name" ] && names+=("\"$name\"")
  done
  [ ${#names[@]} -gt 0 ] && echo "${names[*]}" || echo none
}

# no_window TITLE-REGEX: succeeds when no visible window has that title.
no_window() {
  ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1
}

# press WINDOW KEY: focuses the window and sends the key. The window may close first: not a failure.
press() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers "$2" >/dev/null 2>&1 || true
}

# press_until_gone TITLE-REGEX KEY [SECONDS]: presses KEY on the visible window of that title until
# there is none. On a loaded machine a key sent before the window takes input is lost, and a
# window may refuse to close while it is busy: the key is sent again.
press_until_gone() {
  local title=$1 key=$2 limit=${3:-30} i wid
  for i in $(seq 1 $((limit * 4))); do
    wid=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n1)
    [ -n "$wid" ] || return 0
    press "$wid" "$key"
    sleep 0.25
  done
  fail "the window /$title/ is still open after $key for $limit s"
}

# wait_exit PID [SECONDS]: waits for the process (a child of this shell) and sets RC to its exit code.
wait_exit() {
  local pid=$1 limit=${2:-30} i=0
  while kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    i=$((i + 1))
    [ $i -lt $((limit * 10)) ] || { local seen; seen=$(visible_titles); kill "$pid" 2>/dev/null; fail "process $pid still running after $limit s (visible: $seen)"; }
  done
  RC=0
  wait "$pid" || RC=$?
}
