#!/usr/bin/env bash
# The main job, for now: builds the plugin and shows that it loads, what it
# exports and the libgit2 version and features it was built with.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build"

bash "$root/scripts/build.sh" "$build_dir"

plugin="$(find "$build_dir" -name libkelvo-git-plugin.so -type f -print -quit)"
report="$(find "$build_dir" -name kelvo-stack-report -type f -perm -u+x -print -quit)"
[[ -n "$plugin" && -n "$report" ]] || {
    echo "run-main: the build produced no plugin or no kelvo-stack-report" >&2
    exit 1
}

echo
echo "=== The plugin: $plugin"
echo "--- dynamic symbols it defines (nm -D --defined-only)"
nm -D --defined-only "$plugin"
echo "--- shared libraries it needs (readelf -d)"
readelf -d "$plugin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
echo
echo "=== Loading it, and the third-party stack it was built with"
"$report" "$plugin"
