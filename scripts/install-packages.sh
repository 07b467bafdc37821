#!/usr/bin/env bash
# Installs every Debian package listed in scripts/apt-packages.txt, or in the
# lists given, by path or by their name in scripts/ (a round of
# scripts/test.d or a build that needs more names has its own list).
#
#   scripts/install-packages.sh [LIST...]
#
# Nothing is asked of the network when all of them are installed already, so a
# second run is instant and works offline. Runs as root (or through sudo).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
lists=()
for name in "${@:-apt-packages.txt}"; do
    list="$name"
    [[ "$list" == */* ]] || list="$here/$name"
    if [[ ! -r "$list" ]]; then
        echo "install-packages: cannot read $list" >&2
        exit 1
    fi
    lists+=("$list")
done

# One name a line; '#' starts a comment.
mapfile -t packages < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "${lists[@]}" | grep -v '^$' | sort -u)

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
# Another installation that holds apt's lock is waited for rather than failed.
lock_wait=(-o DPkg::Lock::Timeout=900)
# The package lists may be absent or stale on a fresh machine: refresh them
# before installing so that no download answers 404.
"${sudo_cmd[@]}" apt-get "${lock_wait[@]}" update -qq
"${sudo_cmd[@]}" apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}" </dev/null
