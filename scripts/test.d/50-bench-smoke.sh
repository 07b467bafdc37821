#!/usr/bin/env bash
# One run of the benchmark at tiny sizes on the optimized build, so that it
# keeps building and working: it fails when a way errs or the ways disagree
# on the work done. No time is asserted.
set -euo pipefail
bash "$root/bench/run.sh" --scale tiny --rounds 1
