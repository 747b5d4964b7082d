#!/usr/bin/env bash
# Builds paneward twice and runs the whole test suite on each build:
#   build/       RelWithDebInfo
#   build-asan/  Debug with AddressSanitizer and UndefinedBehaviorSanitizer
# Every X test starts its own Xvfb, so no X server needs to be running.
#
# Usage: scripts/test.sh [--normal-only | --asan-only] [-- extra ctest arguments]
# Environment:
#   PANEWARD_TEST_JOBS   parallel tests per run (default: number of CPUs)
#   PANEWARD_TEST_TIMEOUT  per-test time-out in seconds for tests that set
#                        none themselves (default: 300)
# Exits with status 0 only when both builds succeed and every test passes.
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo_root"

run_normal=1
run_asan=1
ctest_extra=()
while (($# > 0)); do
  case "$1" in
    --normal-only) run_asan=0 ;;
    --asan-only) run_normal=0 ;;
    --)
      shift
      ctest_extra=("$@")
      break
      ;;
    -h | --help)
      sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "test.sh: unknown argument '$1' (try --help)" >&2
      exit 2
      ;;
  esac
  shift
done

scripts/deps.sh

jobs=${PANEWARD_TEST_JOBS:-$(nproc 2>/dev/null || echo 2)}
timeout=${PANEWARD_TEST_TIMEOUT:-300}

# Tests must not talk to the developer's own X display or read their
# start-up file: each test sets up its own server and HOME.
unset DISPLAY XAUTHORITY

failed=()

# build_and_test NAME DIR CMAKE-ARGS...
build_and_test() {
  local name=$1 dir=$2
  shift 2
  echo "==> [$name] configure $dir"
  if ! cmake -S . -B "$dir" -G Ninja "$@"; then
    failed+=("$name: configure")
    return
  fi
  echo "==> [$name] build $dir"
  if ! cmake --build "$dir"; then
    failed+=("$name: build")
    return
  fi
  echo "==> [$name] ctest -j$jobs"
  if ! ctest --test-dir "$dir" --output-on-failure --no-tests=error \
    -j"$jobs" --timeout "$timeout" "${ctest_extra[@]}"; then
    failed+=("$name: tests")
  fi
}

if ((run_normal)); then
  build_and_test normal build -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi

if ((run_asan)); then
  # Leaks are errors too: every test process is checked when it exits, and
  # so is every manager that exits normally (the X tests pass these options
  # on). Set ASAN_OPTIONS yourself to change that (detect_leaks=0).
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  # A library's own leaks (tests/lsan.supp says which, and why) are not ours.
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$repo_root/tests/lsan.supp:print_suppressions=0}
  build_and_test asan build-asan -DPANEWARD_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
fi

if ((${#failed[@]} > 0)); then
  {
    echo "==> FAILED:"
    printf '      %s\n' "${failed[@]}"
  } >&2
  exit 1
fi
echo "==> all builds and tests passed"
