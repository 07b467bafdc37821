#!/usr/bin/env bash
# ThreadSanitizer over the plugin as the editor drives it, in build-tsan/:
# loading and unloading it, the host's instances made on several threads at
# once, and single-threaded sessions of every operation (network ones too)
# against real repositories and loopback servers.
#
# Everything that runs in the plugin's process is instrumented: the
# project's own code (plugin, binding library, host, tests) and the
# third-party stack, built as a stack of its own (KELVO_SANITIZE_THREAD, see
# third_party/build-stack.sh). ThreadSanitizer sees neither the memory
# accesses nor the atomic operations of uninstrumented code, so with a plain
# stack libgit2's atomic reference counts and the state mbed TLS guards
# through the plugin's mutex hooks would show up as false races in the
# plugin's code, and races inside the stack would go unseen. zlib and PCRE2
# (the machine's static libraries) stay plain: they share nothing between
# threads. Suppressions, each naming a fault outside the project and why,
# live in scripts/tsan.supp.
#
# Left out, in this one place, because they only repeat sessions the rest of
# the suite already has, at a cost that ThreadSanitizer multiplies:
#   Seeds/...                 the differential tests against the git command
#                             line, the same operations on generated
#                             repositories
#   Transports/PushForce....  the force-byte matrix of _push, whose sessions
#                             are those of the plain push
#   ValueNesting.AMillionLevelsEndWithoutRecursion
#                             the host freeing a value nested a million
#                             levels deep, on one thread and without the
#                             plugin (five minutes under ThreadSanitizer)
set -euo pipefail
read -ra ctest_flags <<<"$ctest_arguments"

# The round takes about 8 minutes on an idle machine and up to 25 under the
# heaviest load seen; a run that is already this late would put CI's 90
# minutes at risk.
so_far=$(($(date +%s) - suite_started))
if ((so_far > 3600)); then
    echo "skipping the ThreadSanitizer round: the run took ${so_far} s so far, too long for this round within CI's 90 minutes"
    exit 0
fi

left_out='^(Seeds/|Transports/PushForce\.|ValueNesting\.AMillionLevelsEndWithoutRecursion$)'

bash "$root/scripts/build.sh" "$root/build-tsan" -DKELVO_SANITIZE_THREAD=ON
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp" \
    ctest --test-dir "$root/build-tsan" "${ctest_flags[@]}" -E "$left_out"
