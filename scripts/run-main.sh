#!/usr/bin/env bash
# The main job: builds everything and lets the stand-in editor drive the
# plugin on a project folder, as the editor does when it opens a project.
#
#   scripts/run-main.sh [PROJECT_DIR [COMMAND [ARGS...]]]
#
# PROJECT_DIR defaults to a new folder under the system's temporary directory
# with one file in it; COMMAND defaults to `status`, which finds or creates
# the folder's repository and lists its changes. Any other kelvo-host command
# works too (`kelvo-host --help` lists them).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KELVO_BUILD_DIR:-$root/build-release}"

# The editor runs the optimized plugin; the tests keep their Debug build.
bash "$root/scripts/build-optimized.sh" "$build_dir"

host="$build_dir/bin/kelvo-host"
plugin="$build_dir/bin/libkelvo-git-plugin.so"
[[ -x "$host" && -f "$plugin" ]] || {
    echo "run-main: the build produced no kelvo-host or no plugin in $build_dir/bin" >&2
    exit 1
}

if [[ $# -gt 0 ]]; then
    project="$1"
    shift
else
    # Repository discovery climbs to parent folders, so the sample project
    # lives outside the clone, where it cannot find the project's own
    # repository.
    project="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-project.XXXXXX")"
    printf 'extends Node\n' >"$project/main.kx"
fi
[[ $# -gt 0 ]] || set -- status

echo
echo "=== The plugin: $plugin"
echo "--- its one export: $(nm -D --defined-only "$plugin" | awk '{print $3}' | paste -sd' ')"
echo "--- the third-party stack it was built with"
"$build_dir/bin/kelvo-stack-report" "$plugin"
echo
echo "=== kelvo-host --project $project $*"
exec "$host" --library "$plugin" --project "$project" "$@"
