#!/usr/bin/env bash
# Installs what is missing, builds the suite twice (normal and with address/undefined
# sanitizers) and runs every test. The normal build runs everything, including the tests
# that drive LibreOffice, emf2svg, Wine, Xvfb and CUPS; the sanitizer build runs the unit
# tests; with clang at hand the fuzzers of fuzz/ run 20 s each, and a finding fails the run.
# The normal build's run also installs the suite into a staging prefix and, as Debian
# packages, into the machine (removed again), and builds and runs examples/ against each.
# Ends with CTest's summary; exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

jobs=$(nproc)
status=0

echo "== sanitizer build (address, undefined) =="
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIRVA_SANITIZE=ON \
      -DKIRVA_BUILD_BENCH=OFF -DKIRVA_WINDOWS_DLL=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -LE external -j "$jobs" --output-on-failure --timeout 600 \
  || status=1

echo "== fuzzers (libFuzzer with address/undefined sanitizers, 20 s each) =="
if command -v clang++ >/dev/null 2>&1; then
  cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build-fuzz -j "$jobs"
  scripts/fuzz.sh build-fuzz 20 || status=1
else
  echo "clang++ not found: the fuzzers are not built"
fi

echo "== normal build =="
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIRVA_WIN32=ON >/dev/null
cmake --build build -j "$jobs"
# The last lines are CTest's summary of the full run. Here a missing outside program is a
# failure, not a skipped test: this is the run that vouches for the readers and Wine.
KIRVA_REQUIRE_EXTERNAL=1 ctest --test-dir build -j "$jobs" --output-on-failure --timeout 900 || status=1
exit $status
