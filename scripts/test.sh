#!/usr/bin/env bash
# Builds the project and runs every test; fails when a test fails.
#
# The rounds are the scripts in scripts/test.d/, run in name order, each in
# a shell of its own with these variables set:
#   root             the clone
#   ctest_arguments  the CTest flags every round uses
#   suite_started    when the whole run began, in seconds since the epoch
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export root
suite_started="$(date +%s)"
export suite_started

# A test that hangs is stopped rather than holding CI until its end.
export ctest_arguments="--output-on-failure --no-tests=error --timeout 900 --parallel $(nproc)"

for round in "$root"/scripts/test.d/*.sh; do
    name="$(basename "$round" .sh)"
    echo "=== round $name"
    round_started=$SECONDS
    bash "$round"
    echo "=== round $name took $((SECONDS - round_started)) s"
done
echo "=== all tests passed in $(($(date +%s) - suite_started)) s"
