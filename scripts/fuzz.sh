#!/usr/bin/env bash
# Fuzzes the manager: the sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer) on a private Xvfb, fed hostile command lines,
# client windows with random properties and messages, forged events and
# malformed remote requests. After every step the manager must still answer a
# remote command within a few seconds; at the end SIGTERM must end it cleanly.
# A failure is reported with the steps before it, a fresh manager takes over
# and the run goes on.
#
# Usage: scripts/fuzz.sh [--minutes M] [--seed N] [--build-dir DIR] [--report FILE]
#   --minutes M    how long to run (default 60)
#   --seed N       the seed of the steps (default 1; the same seed, the same steps)
#   --build-dir D  the sanitizer build to make and use (default build-asan)
#   --report FILE  where failures are written as well (default D/fuzz-report.txt)
# Exits with status 0 only when nothing was found.
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo_root"

minutes=60
seed=1
build_dir=build-asan
report=
while (($# > 0)); do
  case "$1" in
    --minutes) minutes=$2; shift ;;
    --seed) seed=$2; shift ;;
    --build-dir) build_dir=$2; shift ;;
    --report) report=$2; shift ;;
    -h | --help)
      sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "fuzz.sh: unknown argument '$1' (try --help)" >&2
      exit 2
      ;;
  esac
  shift
done
report=${report:-$build_dir/fuzz-report.txt}

scripts/deps.sh
cmake -S . -B "$build_dir" -G Ninja -DPANEWARD_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build_dir" --target paneward paneward_fuzz

unset DISPLAY XAUTHORITY
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$repo_root/tests/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
: > "$report"
echo "==> fuzzing for $minutes minutes, seed $seed; failures also go to $report"
exec "$build_dir/tests/fuzz/paneward_fuzz" --seed "$seed" --minutes "$minutes" --keep-going \
  --report "$report"
