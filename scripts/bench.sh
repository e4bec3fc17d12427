#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/) and times the explorer on a generated filing system of
# [rows] documents (default 1000000). Prints one line per figure, then the latency table of every user command in
# Markdown; the full Google Benchmark table goes to build-bench/bench-<rows>.log. The generated database is kept in $TMPDIR/dossaro-bench-<rows>/. The server figures
# run on a throw-away PostgreSQL server (scripts/pg-test-server.sh) started here and stopped at the end; its database
# is loaded from the generated file at every run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rows="${1:-1000000}"
shift $(( $# > 0 ? 1 : 0 ))
"$root/scripts/deps.sh"
build="$root/build-bench"
mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOSSARO_BENCH=ON -DDOSSARO_TESTS=OFF &&
       cmake --build "$build" -j2 --target dossaro_bench; } >"$build/build.log" 2>&1; then
    echo "bench.sh: the build failed; the end of $build/build.log:" >&2
    tail -n 40 "$build/build.log" >&2
    exit 1
fi
server="$build/pg-bench-server"
trap '"$root/scripts/pg-test-server.sh" stop "$server"' EXIT
trap 'exit 130' INT TERM
if ! "$root/scripts/pg-test-server.sh" start "$server" >"$build/pg-bench-server.log" 2>&1; then
    echo "bench.sh: the test server did not start:" >&2
    cat "$build/pg-bench-server.log" >&2
    exit 1
fi
log="$build/bench-$rows.log"
if ! DOSSARO_BENCH_SERVER="$server" "$build/bench/dossaro_bench" --rows="$rows" "$@" 2>"$log"; then
    echo "bench.sh: the benchmark failed; the end of $log:" >&2
    tail -n 20 "$log" >&2
    exit 1
fi
