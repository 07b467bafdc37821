#!/usr/bin/env bash
# The fuzz target over the 23 operations (tests/fuzz/): built with clang, the
# address and undefined-behaviour sanitizers and libFuzzer in build-fuzz/. It
# replays every case kept in tests/fuzz/regressions/, then fuzzes from the
# seeds for a bounded time (KELVO_FUZZ_SECONDS, default 180). A new finding is
# written into tests/fuzz/regressions/, where it stays to be replayed by every
# later run once it is committed with its mend, and fails the round.
set -euo pipefail

bash "$root/scripts/install-packages.sh" "$root/scripts/fuzz-packages.txt"

fuzz_seconds="${KELVO_FUZZ_SECONDS:-180}"
build="$root/build-fuzz"
fuzz_dir="$root/tests/fuzz"
regressions="$fuzz_dir/regressions"

# The stack the other rounds built with the system's compiler: static C
# libraries that clang links as they are, so the round builds no second one.
stack_prefix="$(bash "$root/third_party/build-stack.sh")"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKELVO_SANITIZE=ON -DKELVO_FUZZ=ON -DKELVO_STACK_PREFIX="$stack_prefix" >/dev/null
cmake --build "$build" --target kelvo_operations_fuzzer --parallel "$(nproc)"
fuzzer="$build/bin/kelvo_operations_fuzzer"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
common=(-timeout=60 -rss_limit_mb=4096 -max_len=4096 -dict="$fuzz_dir/operations.dict")

mapfile -t kept < <(find "$regressions" -type f ! -name README.md | sort)
if ((${#kept[@]} > 0)); then
    echo "fuzz: replaying ${#kept[@]} kept cases"
    "$fuzzer" "${common[@]}" "${kept[@]}"
fi

# The corpus that grows while fuzzing stays in the build folder, for the next
# run on the same machine; the seeds are only read.
mkdir -p "$build/corpus"
echo "fuzz: ${fuzz_seconds} s from the seeds in ${fuzz_dir#"$root/"}/seeds"
if ! "$fuzzer" "${common[@]}" -max_total_time="$fuzz_seconds" -print_final_stats=1 \
    -artifact_prefix="$regressions/" "$build/corpus" "$fuzz_dir/seeds"; then
    echo "fuzz: a finding was kept in ${regressions#"$root/"}/ (above: its name and the report);" \
        "replay it with $fuzzer FILE, mend the fault and commit the file with the mend" >&2
    exit 1
fi
