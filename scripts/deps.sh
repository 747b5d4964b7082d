#!/usr/bin/env bash
# Installs the Debian packages paneward needs to build, run and test.
#
# On a machine that already has everything this does nothing and needs no
# network. As root it installs what is missing with apt-get; as any other
# user it prints the apt-get command to run and exits with status 1.
#
# Usage: scripts/deps.sh [--check]
#   --check   only report what is missing (exit 1 if anything is), never install
set -euo pipefail

packages=(
  build-essential   # compiler, make, libc headers
  g++
  cmake
  ninja-build
  pkg-config
  libx11-dev        # Xlib
  libxinerama-dev   # Xinerama heads
  libxrandr-dev     # RandR: monitors that change while the manager runs
  libxtst-dev       # XTest pointer clicks
  libxcb1-dev       # XCB: the remote-command and --events clients, the manager's batched reads
  libxft-dev        # Xft: anti-aliased text in fonts by fontconfig pattern
  libfontconfig-dev # fontconfig: font patterns and fallback fonts
  fontconfig        # fc-list and the font caches
  libx11-xcb-dev    # Xlib's XCB connection (several property reads per round trip)
  libgtest-dev      # GoogleTest for the test suite
  xvfb              # headless X server for tests and scripts/run.sh
  xserver-xephyr    # nested X server for scripts/run.sh and multi-head tests
  xserver-xorg-core # Xorg, for the tests of heads that come and go (as root)
  xserver-xorg-video-dummy # its dummy driver: outputs xrandr turns on and off
  xterm             # a real client for run.sh and the tests
  xfonts-base       # provides the default font 9x15bold
  fonts-dejavu-core # a broad scalable font (DejaVu Sans Mono) for the tests
  fonts-wqy-microhei # a small CJK font: the tests' fallback for Japanese
  x11-xserver-utils # xset, xrandr, ...
  x11-utils         # xprop, xwininfo, ...
  wmctrl            # the desktop hints, tried with the tools people use
  xdotool
  rofi
  tint2
  lemonbar          # a real dock for the reserved-space tests
  feh               # a real fullscreen client
  xscreensaver      # a real screen saver that must stay on top
  xclip             # real programs that print and take the primary selection
  xsel
  locales           # the locale sources: a test makes a KOI8-R locale with localedef
  gdb               # where a hung manager waits, in fuzzing reports
)

check_only=0
case "${1:-}" in
  --check) check_only=1 ;;
  "") ;;
  -h | --help)
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
  *)
    echo "deps.sh: unknown argument '$1' (try --help)" >&2
    exit 2
    ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "deps.sh: dpkg-query not found; this script knows only Debian-based systems." >&2
  echo "deps.sh: install the equivalents of: ${packages[*]}" >&2
  exit 1
fi

missing=()
for pkg in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  if [[ "$status" != "installed" ]]; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

install_cmd="apt-get install -y --no-install-recommends ${missing[*]}"

if ((check_only)) || [[ "$(id -u)" -ne 0 ]]; then
  echo "deps.sh: missing packages: ${missing[*]}" >&2
  echo "deps.sh: install them as root with:" >&2
  echo "  apt-get update && $install_cmd" >&2
  exit 1
fi

echo "deps.sh: installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"

# Verify, so that a package that could not be installed is reported here and
# not as a confusing build failure later.
still_missing=()
for pkg in "${missing[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "installed" ]] || still_missing+=("$pkg")
done
if ((${#still_missing[@]} > 0)); then
  echo "deps.sh: still missing after apt-get: ${still_missing[*]}" >&2
  exit 1
fi
