#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# ./build-sanitize (apart from ./build) and runs every test there; ends with
# CTest's summary. Any report fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --packages-only

flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Debug keeps the assertions; -O1 keeps the real pipelines and the timed
# parts of the tests near their usual speed. No benchmarks: ctest runs none.
cmake -S . -B build-sanitize -G Ninja "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$flags" \
  -DORVANTA_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize -j2

# halt_on_error: the first report ends the program, so its test fails.
# detect_leaks=0: leaks are not checked. GStreamer's PulseAudio device probe
# leaks its sound-server context whenever no server runs, which every
# capture widget (each capture test, the program in every end-to-end test)
# reports; GLib keeps an allocation from its load-time initialisation that
# is reported too; and LeakSanitizer itself dies at exit in some GStreamer
# test programs. Those libraries are built without frame pointers, so a
# report's stack ends inside them and a suppression could only name the
# whole library, which would also hide a leak of ours that goes through
# GLib. Options given in ASAN_OPTIONS / UBSAN_OPTIONS are added last and
# win (ASAN_OPTIONS=detect_leaks=1 ./scripts/sanitize.sh checks leaks too).
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=0:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:strict_init_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen

# Not run here:
# - InstallTree.RunsFromItsPrefix builds programs of its own against the
#   installed libraries, without the sanitizer runtime those libraries need.
# - Package.DebianPackageInstallsAndRuns installs the package into the
#   system; a sanitizer build is never installed there.
# - Layering.HeadlessTargetsCannotIncludeQtWidgets only compiles probes:
#   nothing of it runs under the sanitizers.
excluded='^(InstallTree\.RunsFromItsPrefix|Package\.DebianPackageInstallsAndRuns|Layering\.HeadlessTargetsCannotIncludeQtWidgets)$'
ctest --test-dir build-sanitize --output-on-failure --timeout 900 -E "$excluded"
