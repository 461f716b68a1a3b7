#!/usr/bin/env bash
# Builds tests with sanitizers and runs them, each kind in a build folder of its own:
#   scripts/sanitize.sh address [TEST...]  AddressSanitizer and UndefinedBehaviorSanitizer in a
#                                          Debug build (build-asan/): every test, or those named
#   scripts/sanitize.sh thread [TEST...]   ThreadSanitizer (build-tsan/): the engine tests and
#                                          the background helper's test, or those named
# Only what the chosen tests need is built. The first report ends the test that made it, with
# the report in the test's output. PARVANE_SANITIZE_DIR puts the build folder elsewhere;
# PARVANE_JOBS sets how many compilers and tests run at once (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-}"
shift || true
case "$kind" in
  address)
    flags=address,undefined
    build="${PARVANE_SANITIZE_DIR:-build-asan}"
    labels='.'
    ;;
  thread)
    flags=thread
    build="${PARVANE_SANITIZE_DIR:-build-tsan}"
    labels='^(engine|threads)$'
    ;;
  *)
    echo "usage: scripts/sanitize.sh address|thread [TEST...]" >&2
    exit 2
    ;;
esac
here="$(pwd)"

generator=()
[ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
# -O0 -g1: the build, not the tests, is what takes the time, and -O0 compiles in half the time of
# -O1 while the tests take a minute longer in all; line tables are what the reports need. The
# benchmarks are no use sanitized.
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DPARVANE_SANITIZE="$flags" -DPARVANE_BUILD_BENCH=OFF \
  >/dev/null

# The tests: those named, else those of the kind's labels.
if [ $# -gt 0 ]; then
  tests=("$@")
else
  mapfile -t tests < <(ctest --test-dir "$build" -N -L "$labels" | sed -n 's/^ *Test *#[0-9]*: //p')
fi
jobs="${PARVANE_JOBS:-$(nproc)}"
cmake --build "$build" -j "$jobs" --target "${tests[@]}"

export QT_QPA_PLATFORM=offscreen
# GCC 12's LeakSanitizer crashes on the thread-local storage of a library glib loads and
# unloads; Qt's own event dispatcher needs no glib.
export QT_NO_GLIB=1
# A sanitized frame takes about three times the stack of a plain one: the stack limit grows to
# match, so a deep recursion fails here only where it would fail without the sanitizer.
ulimit -s $((3 * 8192)) 2>/dev/null || true
# Programs the tests start (parvane-cli) are built the same way and stop on a report too.
export ASAN_OPTIONS="abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$here/scripts/sanitizers/tsan.supp"
# Under ThreadSanitizer four tests of deep or large data on one thread take two and a half
# minutes between them (a 3,000-folder walk, a 64 MB sparse file, a merge of rows almost in
# order, files longer than the search's window); what their code does on several threads is
# what the thread tests of the comparison, the sort and the rewrite try, in seconds.
if [ "$kind" = thread ]; then
  export GTEST_FILTER="-CompareWalk.ATreeDeeperThanAPathCanBeIsWalkedAndRepaired:StreamingTest.ASparseFileStaysSparse:CompareSort.RowsAlmostInOrderAreMergedStably:ProcessFilesTest.FilesLongerThanAWindowGiveWhatTheWholeFileGives"
fi
regex="^($(IFS='|'; echo "${tests[*]}"))\$"
ctest --test-dir "$build" --output-on-failure -j "$jobs" -R "$regex"
