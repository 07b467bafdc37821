#!/usr/bin/env bash
# fetch-sources.sh CACHE_DIR DEST_DIR [PACKAGE...]
#
# Fetches the Debian source packages named in pins.txt (or only the PACKAGEs
# named, each of which must be pinned there), checks their upstream
# tarballs against the pinned sha256 sums before anything is unpacked, and
# unpacks each one with Debian's patch series applied into DEST_DIR/<package>,
# then the project's own patches of that package (patches/<package>/*.patch,
# in name order).
# DEST_DIR/<package>.revision names the Debian revision that was used.
#
# apt does the fetching, with a private configuration under CACHE_DIR/apt: a
# sources list of its own whose deb-src entries reuse the URIs of this
# machine's Debian sources (read at run time, so that no host name is written
# into the repository), its own package lists and its own download cache. The
# machine's own apt state is not touched. Every file apt fetches is checked
# against the signed index; the pins add the check against the tarballs the
# project was verified with. Downloads are kept under CACHE_DIR/downloads and
# reused without any network access.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
pins_file="$here/pins.txt"
pins_name="third_party/pins.txt"

# The suites that carry the versions the stack needs: Debian 13 with its
# security updates, and unstable. Each entry: which of the machine's archives
# ("main" or "security") serves it, and the suite's name.
target_suites=("main trixie" "security trixie-security" "main sid")
suite_names=""
for entry in "${target_suites[@]}"; do
    suite_names+="${suite_names:+, }${entry#* }"
done

log() { echo "fetch-sources: $*" >&2; }
die() {
    echo "fetch-sources: error: $*" >&2
    exit 1
}

[[ $# -ge 2 ]] || die "usage: fetch-sources.sh CACHE_DIR DEST_DIR [PACKAGE...]"
cache="$1"
dest="$2"
shift 2
wanted=("$@")
mkdir -p "$cache/downloads" "$dest"

# ---------------------------------------------------------------------------
# Pins
# ---------------------------------------------------------------------------

declare -A pin_revision=()  # package -> preferred Debian revision
declare -A pin_sha256=()    # upstream tarball -> sha256
declare -A pin_package=()   # upstream tarball -> package
packages=()

while read -r package revision tarball sha256 extra; do
    [[ -z "$package" || "$package" == \#* ]] && continue
    [[ -n "$sha256" && -z "$extra" && "$sha256" =~ ^[0-9a-f]{64}$ ]] ||
        die "$pins_name: malformed line: $package $revision $tarball $sha256 $extra"
    if [[ -z "${pin_revision[$package]:-}" ]]; then
        pin_revision[$package]="$revision"
        packages+=("$package")
    elif [[ "${pin_revision[$package]}" != "$revision" ]]; then
        die "$pins_name: $package is pinned to two revisions (${pin_revision[$package]} and $revision)"
    fi
    pin_sha256[$tarball]="$sha256"
    pin_package[$tarball]="$package"
done <"$pins_file"

[[ ${#packages[@]} -gt 0 ]] || die "$pins_name names no package"
if [[ ${#wanted[@]} -gt 0 ]]; then
    for package in "${wanted[@]}"; do
        [[ -n "${pin_revision[$package]:-}" ]] || die "$package is not pinned in $pins_name"
    done
    packages=("${wanted[@]}")
fi

# "1:2.3-4+deb13u1" -> "2.3"
upstream_of() {
    local version="${1#*:}"
    echo "${version%-*}"
}

# ---------------------------------------------------------------------------
# Private apt configuration
# ---------------------------------------------------------------------------

apt_dir="$cache/apt"
apt_ready=""
apt_opts=()

# The URI of this machine's Debian archive that serves the given suite, as
# apt itself reads the machine's sources (one-line and deb822 formats alike).
machine_uri_for() {
    apt-get indextargets --no-release-info --format '$(RELEASE) $(REPO_URI)' 2>/dev/null |
        awk -v suite="$1" '$1 == suite { print $2; exit }'
}

prepare_apt() {
    [[ -n "$apt_ready" ]] && return 0

    local codename
    codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
    [[ -n "$codename" ]] || die "cannot tell this machine's Debian release from /etc/os-release"

    local main_uri security_uri
    main_uri="$(machine_uri_for "$codename")"
    security_uri="$(machine_uri_for "$codename-security")"
    [[ -n "$main_uri" ]] ||
        die "this machine's apt sources have no entry for the suite $codename; cannot tell where Debian's archive is"
    [[ -n "$security_uri" ]] ||
        die "this machine's apt sources have no entry for the suite $codename-security; cannot tell where Debian's security archive is"

    local signed_by=""
    if [[ -r /usr/share/keyrings/debian-archive-keyring.gpg ]]; then
        signed_by="[signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
    fi

    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources" "$apt_dir/empty.d"
    rm -f "$apt_dir/sources/"*.list "$apt_dir/all.list"
    local entry role suite uri
    for entry in "${target_suites[@]}"; do
        read -r role suite <<<"$entry"
        if [[ "$role" == security ]]; then uri="$security_uri"; else uri="$main_uri"; fi
        echo "deb-src ${signed_by}${uri} $suite main" >"$apt_dir/sources/$suite.list"
        cat "$apt_dir/sources/$suite.list" >>"$apt_dir/all.list"
    done

    apt_opts=(
        -o "Dir::State::Lists=$apt_dir/lists"
        -o "Dir::Cache=$apt_dir/cache"
        -o "Dir::Cache::pkgcache="
        -o "Dir::Cache::srcpkgcache="
        -o "Dir::Etc::SourceParts=$apt_dir/empty.d"
        -o "Dir::Etc::PreferencesParts=$apt_dir/empty.d"
        -o "Dir::Etc::Preferences=$apt_dir/empty.d/none"
        -o "Acquire::Languages=none"
        -o "APT::Update::Error-Mode=any"
    )
    if [[ "$(id -u)" -eq 0 ]]; then
        # The cache belongs to root; apt's download user could not write it.
        apt_opts+=(-o "APT::Sandbox::User=root")
    fi

    log "updating the private package lists ($(wc -l <"$apt_dir/all.list") deb-src suites)"
    apt-get "${apt_opts[@]}" -o "Dir::Etc::SourceList=$apt_dir/all.list" -qq update >&2 ||
        die "apt could not read the source package lists of $suite_names"
    apt_ready=1
}

# Versions of a source package that one suite lists.
listed_versions() {
    local suite="$1" package="$2"
    apt-cache "${apt_opts[@]}" -o "Dir::Etc::SourceList=$apt_dir/sources/$suite.list" \
        showsrc --only-source "$package" 2>/dev/null | awk '/^Version:/ { print $2 }'
}

# The files of one source package revision with the sha256 that the signed
# index gives them: "name sha256" a line.
indexed_files() {
    local suite="$1" package="$2" revision="$3"
    apt-get "${apt_opts[@]}" -o "Dir::Etc::SourceList=$apt_dir/sources/$suite.list" \
        source --print-uris --only-source "$package=$revision" 2>/dev/null |
        awk "/^'/ { sub(/^SHA256:/, \"\", \$4); print \$2, \$4 }"
}

# ---------------------------------------------------------------------------
# Downloads
# ---------------------------------------------------------------------------

# A cached download is usable when every file still matches its recorded sum.
cached_download_ok() {
    local dir="$1"
    [[ -f "$dir/SHA256SUMS" ]] && (cd "$dir" && sha256sum --quiet --strict -c SHA256SUMS >/dev/null 2>&1)
}

# Fetches one revision into the download cache from the suites that list it.
# An archive may serve only part of a revision (a security update's pool holds
# the new debian tarball, the main pool the upstream tarballs), so each suite
# adds what it has; apt skips files that are already there and verified. The
# .dsc is not needed (the tarballs are checked against the signed index and
# unpacked by this script), so a revision counts as served when its tarballs
# are.
download_revision() {
    local package="$1" revision="$2"
    shift 2
    local final="$cache/downloads/${package}_${revision}"
    local tmp suite listing="" name sha256 ok=1
    tmp="$(mktemp -d "$cache/downloads/.tmp-${package}-XXXXXX")"
    for suite in "$@"; do
        listing+="$(indexed_files "$suite" "$package" "$revision")"$'\n'
        (cd "$tmp" && apt-get "${apt_opts[@]}" -o "Dir::Etc::SourceList=$apt_dir/sources/$suite.list" \
            source --download-only --only-source "$package=$revision") >>"$tmp/apt.log" 2>&1 || true
    done

    : >"$tmp/SHA256SUMS"
    while read -r name sha256; do
        [[ -n "$name" ]] || continue
        if [[ -f "$tmp/$name" ]] && [[ "$(sha256sum <"$tmp/$name" | cut -d' ' -f1)" == "$sha256" ]]; then
            echo "$sha256  $name" >>"$tmp/SHA256SUMS"
        elif [[ "$name" != *.dsc ]]; then
            ok=""
        fi
    done < <(sort -u <<<"$listing")

    if [[ -z "$ok" ]]; then
        log "$package $revision is listed in$(printf ' %s' "$@") but not served in full"
        rm -rf "$tmp"
        return 1
    fi
    rm -f "$tmp/apt.log"
    # A download that no longer matches its sums is replaced.
    rm -rf "$final"
    mv -T "$tmp" "$final"
    cached_download_ok "$final"
}

# Sets fetched_revision to the Debian revision fetched for the package; its
# files end up in CACHE_DIR/downloads/<package>_<revision>.
fetched_revision=""
fetch_package() {
    local package="$1"
    local pinned="${pin_revision[$package]}"
    local upstream
    upstream="$(upstream_of "$pinned")"

    if cached_download_ok "$cache/downloads/${package}_${pinned}"; then
        fetched_revision="$pinned"
        return 0
    fi

    prepare_apt
    local entry role suite version
    declare -A suites_of=()
    for entry in "${target_suites[@]}"; do
        read -r role suite <<<"$entry"
        while read -r version; do
            [[ -n "$version" && "$(upstream_of "$version")" == "$upstream" ]] || continue
            suites_of[$version]="${suites_of[$version]:-} $suite"
        done < <(listed_versions "$suite" "$package")
    done

    if [[ ${#suites_of[@]} -eq 0 ]]; then
        die "upstream version $upstream of $package is no longer in Debian's archive (suites: $suite_names). Choose a version that is, check its tarballs and update $pins_name."
    fi

    # The pinned revision first, then the others from newest to oldest.
    local candidates=() others=() i j
    [[ -n "${suites_of[$pinned]:-}" ]] && candidates+=("$pinned")
    for version in "${!suites_of[@]}"; do
        [[ "$version" == "$pinned" ]] || others+=("$version")
    done
    for ((i = 0; i < ${#others[@]}; i++)); do
        for ((j = i + 1; j < ${#others[@]}; j++)); do
            if dpkg --compare-versions "${others[j]}" gt "${others[i]}"; then
                version="${others[i]}"
                others[i]="${others[j]}"
                others[j]="$version"
            fi
        done
    done
    candidates+=("${others[@]}")

    for version in "${candidates[@]}"; do
        # shellcheck disable=SC2086 # the suites are words
        if download_revision "$package" "$version" ${suites_of[$version]}; then
            if [[ "$version" != "$pinned" ]]; then
                log "note: $package $pinned (the pinned revision) is no longer served;" \
                    "using $version, the newest revision of upstream $upstream that apt verifies"
            fi
            fetched_revision="$version"
            return 0
        fi
    done
    die "no revision of $package $upstream can be fetched (tried: ${candidates[*]}). Choose a version that the archive serves, check its tarballs and update $pins_name."
}

# ---------------------------------------------------------------------------
# Checks against the pins, then unpacking
# ---------------------------------------------------------------------------

verify_upstream_tarballs() {
    local package="$1" dir="$2"
    local name actual found=0 tarball
    for name in "$dir"/*.orig.tar.* "$dir"/*.orig-*.tar.*; do
        [[ -f "$name" && "$name" != *.asc ]] || continue
        name="$(basename "$name")"
        [[ -n "${pin_sha256[$name]:-}" && "${pin_package[$name]}" == "$package" ]] ||
            die "$package's upstream tarball $name is not pinned in $pins_name; check it and add its sha256 there."
        actual="$(sha256sum <"$dir/$name" | cut -d' ' -f1)"
        [[ "$actual" == "${pin_sha256[$name]}" ]] ||
            die "$name has sha256 $actual, but $pins_name pins ${pin_sha256[$name]}. Nothing is built from it: check the new tarball and update $pins_name."
        found=$((found + 1))
    done
    for tarball in "${!pin_package[@]}"; do
        [[ "${pin_package[$tarball]}" == "$package" ]] || continue
        [[ -f "$dir/$tarball" ]] ||
            die "$pins_name pins $tarball, which $package's source package does not have; update $pins_name."
    done
    [[ $found -gt 0 ]] || die "no upstream tarball of $package was fetched"
}

# Unpacks as dpkg-source would: the main tarball at the top, each component
# tarball in a folder named after it, then the debian/ folder, and applies the
# patch series with dpkg-source itself; or, for a source package in the old
# 1.0 format, applies its one diff.
unpack_package() {
    local package="$1" revision="$2" dir="$3" into="$4"
    local upstream
    upstream="$(upstream_of "$revision")"
    rm -rf "$into"
    mkdir -p "$into"

    local tarball component
    for tarball in "$dir/${package}_${upstream}".orig.tar.*; do
        [[ "$tarball" == *.asc ]] && continue
        tar -xf "$tarball" -C "$into" --strip-components=1
    done
    for tarball in "$dir/${package}_${upstream}".orig-*.tar.*; do
        [[ -f "$tarball" && "$tarball" != *.asc ]] || continue
        component="${tarball##*.orig-}"
        component="${component%%.tar.*}"
        mkdir -p "$into/$component"
        tar -xf "$tarball" -C "$into/$component" --strip-components=1
    done

    local debian_tarball debian_diff="$dir/${package}_${revision#*:}.diff.gz"
    debian_tarball="$(ls "$dir/${package}_${revision#*:}".debian.tar.* 2>/dev/null | head -n 1 || true)"
    if [[ -z "$debian_tarball" && -f "$debian_diff" ]]; then
        # The 1.0 format: one diff that adds debian/ and changes the upstream
        # files in place.
        gzip -dc "$debian_diff" | patch -d "$into" -p1 --forward --batch >"$into.patches.log" 2>&1 || {
            tail -n 20 "$into.patches.log" >&2
            die "Debian's diff of $package $revision does not apply"
        }
        [[ "$(cat "$into/debian/source/format" 2>/dev/null || echo 1.0)" == "1.0" ]] ||
            die "$package $revision comes as a diff but does not say it is in the 1.0 format"
        log "$package $revision: unpacked, Debian's diff applied"
        return 0
    fi
    [[ -n "$debian_tarball" ]] ||
        die "$package $revision has neither a debian tarball nor a diff; only the 3.0 (quilt) and 1.0 formats are supported"
    tar -xf "$debian_tarball" -C "$into"
    [[ "$(cat "$into/debian/source/format" 2>/dev/null)" == "3.0 (quilt)" ]] ||
        die "$package $revision is not in the 3.0 (quilt) format"

    dpkg-source --before-build "$into" >"$into.patches.log" 2>&1 || {
        tail -n 20 "$into.patches.log" >&2
        die "Debian's patch series of $package $revision does not apply"
    }
    local applied
    applied="$(grep -c 'applying' "$into.patches.log" || true)"
    log "$package $revision: unpacked, $applied Debian patches applied"
}

# The project's own mends of a package, applied after Debian's. Each patch
# says at its top what it mends and which test shows it; one that no longer
# applies stops the build rather than leaving the fault in silently.
apply_project_patches() {
    local package="$1" into="$2"
    local patch count=0
    for patch in "$here/patches/$package"/*.patch; do
        [[ -f "$patch" ]] || continue
        patch -d "$into" -p1 --forward --batch --quiet <"$patch" >>"$into.patches.log" 2>&1 || {
            tail -n 20 "$into.patches.log" >&2
            die "the project's patch ${patch#"$here/"} does not apply to $package"
        }
        count=$((count + 1))
    done
    ((count == 0)) || log "$package: $count patches of the project's applied"
}

# One fetch at a time per cache: apt's private lists and the download cache
# are shared by every build on the machine.
exec 9>"$cache/fetch.lock"
flock 9

for package in "${packages[@]}"; do
    fetch_package "$package"
    revision="$fetched_revision"
    download="$cache/downloads/${package}_${revision}"
    verify_upstream_tarballs "$package" "$download"
    unpack_package "$package" "$revision" "$download" "$dest/$package"
    apply_project_patches "$package" "$dest/$package"
    echo "$revision" >"$dest/$package.revision"
done
