#!/usr/bin/env bash
# Builds Dossaro with warnings as errors and runs every test suite, headless.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$root/build-test}" BUILD_TYPE=Debug "$root/scripts/build.sh" -DDOSSARO_WERROR=ON -DDOSSARO_TESTS=ON
export QT_QPA_PLATFORM=offscreen
# The server suites fail, rather than skip, when the test server did not start.
export DOSSARO_REQUIRE_SERVER=1
ctest --test-dir "${BUILD_DIR:-$root/build-test}" --output-on-failure -j2 "$@"
