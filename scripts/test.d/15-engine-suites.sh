#!/usr/bin/env bash
# The engines' own test suites on the stack as the plugin links it: libgit2's
# offline tests and every mbed TLS suite, built from the stack's sources with
# the project's patches, options and mbed TLS hooks (third_party/engine-tests/).
# A patch or setting that breaks an engine's promises fails here.
set -euo pipefail
bash "$root/scripts/install-packages.sh"
bash "$root/third_party/engine-tests/libgit2-suite.sh" --jobs "$(nproc)" "$root/build-engine-tests"
bash "$root/third_party/engine-tests/mbedtls-suite.sh" --jobs "$(nproc)" "$root/build-engine-tests"
