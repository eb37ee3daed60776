#!/usr/bin/env bash
# Builds and runs libFuzzer targets for CTest (the feed's, and other projects' through the
# optional arguments).
#   run_fuzz.sh build CLANGXX SRC_DIR BUILD_DIR [PROJECT_DIR]
#   run_fuzz.sh run BUILD_DIR TARGET SECONDS SEED_DIR [BINARY_PREFIX]
# A run fails on any crash, leak, undefined behaviour or sanitizer report.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

case "${1:-}" in
  build)
    clangxx="$2" src="$3" build="$4" project="${5:-$here}"
    cmake -S "$project" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER="$clangxx" -DQLM_SRC_DIR="$src" >/dev/null
    cmake --build "$build" -j 8
    ;;
  run)
    build="$2" target="$3" seconds="$4" seeds="$5" prefix="${6:-fuzz_feed_}"
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/corpus" "$work/artifacts"
    cp "$seeds"/* "$work/corpus/" 2>/dev/null || true
    # The test environment turns leak detection off for the other tests; the fuzzers want it.
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    "$build/$prefix$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=25 \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus"
    if compgen -G "$work/artifacts/*" >/dev/null; then
      echo "$prefix$target left crash artifacts" >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: $0 build CLANGXX SRC_DIR BUILD_DIR [PROJECT_DIR] | run BUILD_DIR TARGET SECONDS SEED_DIR [PREFIX]" >&2
    exit 2
    ;;
esac
