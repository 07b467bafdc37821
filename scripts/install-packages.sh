#!/usr/bin/env bash
# Installs every Debian package listed in scripts/apt-packages.txt, or in the
# list given (a round of scripts/test.d that needs more names its own).
#
#   scripts/install-packages.sh [LIST]
#
# Nothing is asked of the network when all of them are installed already, so a
# second run is instant and works offline. Runs as root (or through sudo).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
list="${1:-$here/apt-packages.txt}"

if [[ ! -r "$list" ]]; then
    echo "install-packages: cannot read $list" >&2
    exit 1
fi

# One name a line; '#' starts a comment.
mapfile -t packages < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$list" | grep -v '^$' | sort -u)

missing=()
for package in "${packages[@]}"; do
    status="$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)"
    if [[ "$status" != "installed" ]]; then
        missing+=("$package")
    fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
    echo "install-packages: all ${#packages[@]} packages are installed"
    exit 0
fi

sudo_cmd=()
if [[ "$(id -u)" -ne 0 ]]; then
    if command -v sudo >/dev/null; then
        sudo_cmd=(sudo)
    else
        echo "install-packages: missing packages (${missing[*]}) and not root" >&2
        exit 1
    fi
fi

echo "install-packages: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# The package lists may be absent or stale on a fresh machine: refresh them
# before installing so that no download answers 404.
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
