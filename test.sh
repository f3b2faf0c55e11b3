#!/usr/bin/env bash
# Installs what is missing, builds the tests (with AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors) and runs every test with ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DKP_SANITIZE=ON -DKP_WERROR=ON
cd "$root/build/test"
ctest --output-on-failure -j"$(nproc)" "$@"
