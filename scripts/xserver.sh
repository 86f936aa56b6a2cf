# Sourced by the scripts: starts a private Xvfb with a window manager unless one is asked to be
# kept (TAVELO_USE_DISPLAY=1 with DISPLAY set). Sets DISPLAY; stop_xserver ends what it started.
xserver_pids=()

start_xserver() {
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
  fi
  if [ "${TAVELO_USE_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then return 0; fi
  # Xvfb takes a free display itself and says which once it listens: two suites started at the
  # same moment never end up on one server, each pressing keys into the other's windows.
  local answer number="" i
  answer=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$answer" >/dev/null 2>&1 &
  xserver_pids+=($!)
  for i in $(seq 1 100); do
    number=$(tr -dc 0-9 <"$answer")
    [ -n "$number" ] && break
    sleep 0.05
  done
  rm -f "$answer"
  [ -n "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$number"
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; return 1; }
  # Without a window manager a maximised window stays small and keys get lost.
  openbox >/dev/null 2>&1 &
  xserver_pids+=($!)
  for i in $(seq 1 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
}

stop_xserver() {
  local p
  for p in "${xserver_pids[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
  xserver_pids=()
}
