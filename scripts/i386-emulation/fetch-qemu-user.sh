#!/usr/bin/env bash
# Prints the path of a qemu-i386 user-mode emulator that runs 32-bit Wine,
# fetching it into the cache on first use.
#
#   scripts/i386-emulation/fetch-qemu-user.sh
#
# Debian 12's own qemu-user (7.2) crashes while Wine boots its prefix; Debian
# 13's (10.0) runs it. Its qemu-user package holds statically linked
# emulators, so the one program is taken out of the package and needs nothing
# installed. apt fetches the package with a private configuration (its own
# sources list, reusing the URIs of this machine's Debian archives read at run
# time, its own lists and download cache) and checks it against the signed
# index; the machine's apt state is not touched.
#
# Cache: $KELVO_CACHE_DIR, else $XDG_CACHE_HOME/kelvo-git-plugin, else
# /var/cache/kelvo-git-plugin for root, else ~/.cache/kelvo-git-plugin; the
# emulator lives in i386-emulation/<suite>/ there. Once cached, no network.
set -euo pipefail

# Debian 13 with its security updates: a stable release keeps serving its
# current qemu-user, where unstable's moves on.
suite="trixie"
package="qemu-user"
program="qemu-i386"

log() { echo "fetch-qemu-user: $*" >&2; }
die() {
    echo "fetch-qemu-user: error: $*" >&2
    exit 1
}

if [[ -n "${KELVO_CACHE_DIR:-}" ]]; then
    cache="$KELVO_CACHE_DIR"
elif [[ -n "${XDG_CACHE_HOME:-}" ]]; then
    cache="$XDG_CACHE_HOME/kelvo-git-plugin"
elif [[ "$(id -u)" -eq 0 ]]; then
    cache="/var/cache/kelvo-git-plugin"
else
    cache="$HOME/.cache/kelvo-git-plugin"
fi
final="$cache/i386-emulation/$suite"
if [[ -x "$final/$program" ]]; then
    echo "$final/$program"
    exit 0
fi

mkdir -p "$cache/i386-emulation" "$cache/locks"
# Another run fetching the same emulator is waited for, not raced.
exec 8>"$cache/locks/i386-emulation-$suite.lock"
flock 8
if [[ -x "$final/$program" ]]; then
    echo "$final/$program"
    exit 0
fi

tmp="$(mktemp -d "$cache/i386-emulation/.tmp-$suite-XXXXXX")"
trap 'rm -rf "$tmp"' EXIT

# The URI of this machine's Debian archive that serves the given suite, as
# apt itself reads the machine's sources.
machine_uri_for() {
    apt-get indextargets --no-release-info --format '$(RELEASE) $(REPO_URI)' 2>/dev/null |
        awk -v suite="$1" '$1 == suite { print $2; exit }'
}
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
[[ -n "$codename" ]] || die "cannot tell this machine's Debian release from /etc/os-release"
main_uri="$(machine_uri_for "$codename")"
security_uri="$(machine_uri_for "$codename-security")"
[[ -n "$main_uri" && -n "$security_uri" ]] ||
    die "this machine's apt sources lack $codename or $codename-security; cannot tell where Debian's archives are"

signed_by=""
if [[ -r /usr/share/keyrings/debian-archive-keyring.gpg ]]; then
    signed_by="[signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
fi
mkdir -p "$tmp/apt/lists/partial" "$tmp/apt/cache/archives/partial" "$tmp/apt/empty.d"
{
    echo "deb ${signed_by}${main_uri} $suite main"
    echo "deb ${signed_by}${security_uri} $suite-security main"
} >"$tmp/apt/sources.list"
: >"$tmp/apt/status"
apt_opts=(
    -o "Dir::Etc::SourceList=$tmp/apt/sources.list"
    -o "Dir::Etc::SourceParts=$tmp/apt/empty.d"
    -o "Dir::Etc::PreferencesParts=$tmp/apt/empty.d"
    -o "Dir::Etc::Preferences=$tmp/apt/empty.d/none"
    -o "Dir::State::Lists=$tmp/apt/lists"
    -o "Dir::State::status=$tmp/apt/status"
    -o "Dir::Cache=$tmp/apt/cache"
    -o "Dir::Cache::pkgcache="
    -o "Dir::Cache::srcpkgcache="
    -o "APT::Architectures=amd64"
    -o "Acquire::Languages=none"
    -o "APT::Update::Error-Mode=any"
)
if [[ "$(id -u)" -eq 0 ]]; then
    # The folder belongs to root; apt's download user could not write it.
    apt_opts+=(-o "APT::Sandbox::User=root")
fi

log "fetching $package from $suite"
apt-get "${apt_opts[@]}" -qq update >&2 || die "apt could not read the package lists of $suite"
(cd "$tmp" && apt-get "${apt_opts[@]}" -qq download "$package:amd64") >&2 ||
    die "apt could not fetch $package from $suite"
deb=("$tmp"/"${package}"_*_amd64.deb)
[[ -f "${deb[0]}" ]] || die "apt fetched no $package package"

dpkg-deb -x "${deb[0]}" "$tmp/unpacked"
mkdir -p "$tmp/result"
cp "$tmp/unpacked/usr/bin/$program" "$tmp/result/$program"
dpkg-deb -f "${deb[0]}" Version >"$tmp/result/version"
"$tmp/result/$program" --version >/dev/null || die "the fetched $program does not run"

rm -rf "$final"
mv "$tmp/result" "$final"
log "$program $(cat "$final/version") cached in $final"
echo "$final/$program"
