#!/usr/bin/env bash
# Builds paneward and tries it out on an X server of its own, with an xterm.
#
# With DISPLAY set, the server is a nested Xephyr window on your desktop;
# without DISPLAY (or with --headless) it is an invisible Xvfb, and the
# script prints the display name so you can send commands to the manager
# with `build/paneward -d :N -c CMD`. Ctrl-C ends everything it started.
#
# Usage: scripts/run.sh [options] [-- paneward options]
#   --headless        use Xvfb even when DISPLAY is set
#   --size WxH        screen size (default 1280x800)
#   --no-build        skip the dependency check and the build
#   --build-dir DIR   where to build and find the binary (default: build)
#   --no-xterm        do not start an xterm
# Options after -- go to the manager, for example: -- -f my-panewardrc
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
caller_dir=$PWD
cd "$repo_root"

headless=0
size=1280x800
do_build=1
build_dir=build
start_xterm=1
wm_args=()
while (($# > 0)); do
  case "$1" in
    --headless) headless=1 ;;
    --size)
      size=${2:?--size needs WxH}
      shift
      ;;
    --no-build) do_build=0 ;;
    --build-dir)
      build_dir=${2:?--build-dir needs a directory}
      shift
      ;;
    --no-xterm) start_xterm=0 ;;
    --)
      shift
      wm_args=("$@")
      break
      ;;
    -h | --help)
      sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "run.sh: unknown argument '$1' (try --help)" >&2
      exit 2
      ;;
  esac
  shift
done
if [[ ! "$size" =~ ^[0-9]+x[0-9]+$ ]]; then
  echo "run.sh: --size wants WIDTHxHEIGHT, not '$size'" >&2
  exit 2
fi
[[ -z "${DISPLAY:-}" ]] && headless=1

if ((do_build)); then
  scripts/deps.sh
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build_dir"
fi
paneward=$build_dir/paneward
if [[ ! -x "$paneward" ]]; then
  echo "run.sh: $paneward not found; build it first (drop --no-build)" >&2
  exit 1
fi
# The name shown in the examples: as typed from the caller's directory.
shown=$paneward
if [[ "$shown" != /* && "$caller_dir" != "$repo_root" ]]; then
  shown=$repo_root/$shown
fi

# Everything started here is remembered by its process id and ended on exit.
server_pid=""
wm_pid=""
xterm_pid=""
work_dir=$(mktemp -d "${TMPDIR:-/tmp}/paneward-run.XXXXXX")

stop_pid() {
  local pid=$1 watchdog
  [[ -n "$pid" ]] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  # Wait for it to go; a watchdog forces it after 5 s.
  (sleep 5 && kill -KILL "$pid" 2>/dev/null) &
  watchdog=$!
  wait "$pid" 2>/dev/null || true
  kill "$watchdog" 2>/dev/null || true
  wait "$watchdog" 2>/dev/null || true
}

cleanup() {
  trap - INT TERM EXIT
  stop_pid "$xterm_pid"
  stop_pid "$wm_pid"
  stop_pid "$server_pid"
  rm -rf "$work_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Start the X server; it picks a free display number and writes it to the
# descriptor given with -displayfd, which is a FIFO we read with a time-out.
# X servers end on SIGINT, so the server gets a session of its own: Ctrl-C
# reaches only this script, which then stops everything in order.
fifo=$work_dir/displayfd
mkfifo "$fifo"
server_log=$work_dir/server.log
if ((headless)); then
  kind=Xvfb
  setsid Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" 2>"$server_log" &
else
  kind=Xephyr
  setsid Xephyr -displayfd 3 -screen "$size" -resizeable -title "paneward (Xephyr)" \
    -nolisten tcp 3>"$fifo" 2>"$server_log" &
fi
server_pid=$!
display_number=""
if ! read -r -t 10 display_number <"$fifo" || [[ ! "$display_number" =~ ^[0-9]+$ ]]; then
  echo "run.sh: $kind did not report a display within 10 s; its messages:" >&2
  cat "$server_log" >&2
  exit 1
fi
display=:$display_number
echo "run.sh: $kind is running on display $display"

DISPLAY=$display "$paneward" -d "$display" "${wm_args[@]}" &
wm_pid=$!

# Wait (at most 10 s) until the manager answers a remote command.
version=""
deadline=$((SECONDS + 10))
while ((SECONDS < deadline)); do
  if ! kill -0 "$wm_pid" 2>/dev/null; then
    echo "run.sh: paneward exited during start-up" >&2
    exit 1
  fi
  if version=$(timeout 2 "$paneward" -d "$display" -c version 2>/dev/null) && [[ -n "$version" ]]; then
    break
  fi
  version=""
  sleep 0.1
done
if [[ -z "$version" ]]; then
  echo "run.sh: paneward did not answer on $display within 10 s" >&2
  exit 1
fi

if ((start_xterm)); then
  DISPLAY=$display xterm &
  xterm_pid=$!
fi

cat <<EOF

$version manages display $display ($kind, $size).
The prefix key is Control-t: Control-t c opens an xterm, Control-t ? lists the keys.
Send commands from another terminal, for example:
  $shown -d $display -c version
  $shown -d $display -c sdump
  $shown -d $display -c windows
Press Ctrl-C here to stop everything this script started.
EOF
if ((!headless)); then
  echo "Closing the Xephyr window ends the session too."
fi

# Wait until the manager or the X server goes away (quit, window closed).
status=0
wait -n "$wm_pid" "$server_pid" || status=$?
if ! kill -0 "$wm_pid" 2>/dev/null; then
  echo "run.sh: paneward exited (status $status)"
else
  echo "run.sh: $kind exited (status $status)"
fi
