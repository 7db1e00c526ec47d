#!/usr/bin/env bash
# Installs the Debian package on a clean Debian 12 made with debootstrap and checks what a user
# meets there: apt resolves and installs it, a .djm file is Qel's type and opens with Qel's
# desktop entry (xdg-mime), `man qel-batch` shows its page and qel-batch reads a real curve;
# and, when python3-qel of the same version lies beside it, that apt installs it and Debian's
# Python imports qel and reads the same curve.
# Slow (a Debian root is downloaded the first time), so it is run by hand, not by the tests.
#
# Usage (as root): scripts/check_deb_in_chroot.sh DEB [ROOT]
#   DEB   the package, e.g. build/qel_2.51_amd64.deb (cd build && cpack -G DEB)
#   ROOT  the Debian 12 root to use; made with debootstrap when it does not exist yet
#         (default /var/tmp/qel-bookworm). A root that was used before is copied first, so
#         every run starts from the same clean system.
# Needs debootstrap and a reachable Debian mirror (MIRROR, default http://deb.debian.org/debian).
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { sed -n '2,13p' "$0"; exit 2; }
deb=$(realpath "$1")
clean=${2:-/var/tmp/qel-bookworm}
mirror=${MIRROR:-http://deb.debian.org/debian}
curve=tests/data/cmdra_e7024_tess.djm
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "debootstrap and chroot need root"
[ -f "$deb" ] || fail "no package at $1"
step_start=0
step() {
    local now
    now=$(date +%s)
    [ "$step_start" -eq 0 ] || echo "    ($((now - step_start)) s)"
    step_start=$now
    [ $# -eq 0 ] || echo "== $*"
}

if [ ! -x "$clean/bin/sh" ]; then
    command -v debootstrap >/dev/null || fail "debootstrap is missing (apt-get install debootstrap)"
    step "debootstrap bookworm $clean"
    debootstrap bookworm "$clean" "$mirror" >"$clean.debootstrap.log" 2>&1 ||
        fail "debootstrap failed; see $clean.debootstrap.log"
fi

# Every run works on a copy, so the clean root stays clean.
step "copying the clean root"
root=$(mktemp -d "${clean}.run.XXXXXX")
mounted=()
cleanup() {
    local m
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        m=${mounted[i]}
        umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
    done
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
cp -a "$clean/." "$root/"
for fs in proc sys dev dev/pts; do
    mount --bind "/$fs" "$root/$fs"
    mounted+=("$root/$fs")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
cp "$curve" "$root/tmp/curve.djm"
pydeb="$(dirname "$deb")/python3-$(basename "$deb")"
[ -f "$pydeb" ] && cp "$pydeb" "$root/tmp/"
in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

step "apt install ./$(basename "$deb")"
in_root apt-get update -qq
in_root sh -c "cd /tmp && apt-get install -y -q ./$(basename "$deb")" >"$root/tmp/apt.log" 2>&1 ||
    { tail -20 "$root/tmp/apt.log"; fail "apt could not install the package"; }
grep -E "^(Setting up|Processing triggers)" "$root/tmp/apt.log" | sed 's/^/    /' | tail -8

# What a desktop brings along: the MIME tools and the manual reader are not the program's to
# depend on.
step "xdg-utils and man-db, as on a desktop"
in_root apt-get install -y -q xdg-utils man-db >/dev/null 2>&1 || fail "xdg-utils or man-db"

step "xdg-mime"
type=$(in_root xdg-mime query filetype /tmp/curve.djm)
echo "    /tmp/curve.djm is $type"
[ "$type" = application/x-qel-document ] || fail "a .djm file is $type"
handler=$(in_root xdg-mime query default application/x-qel-document)
echo "    it opens with $handler"
[ "$handler" = qel.desktop ] || fail "xdg-mime names '$handler' for a .djm file"

step "man qel-batch"
page=$(in_root sh -c 'MANWIDTH=80 man qel-batch 2>&1')
echo "$page" | grep -q "qel-batch COMMAND" || fail "man qel-batch: $(echo "$page" | head -3)"
echo "$page" | sed -n '1,6p' | sed 's/^/    /'
in_root man -w qel >/dev/null || fail "man qel"

step "qel-batch info on a real curve"
info=$(in_root qel-batch info /tmp/curve.djm)
echo "$info" | sed -n '1,4p' | sed 's/^/    /'
echo "$info" | grep -qx "Observations: 30" || fail "qel-batch info: $info"
in_root qel-batch info /tmp/curve.djm --format json | grep -q '^{"observations": 30, ' ||
    fail "qel-batch info --format json"

if [ -f "$pydeb" ]; then
    step "apt install ./$(basename "$pydeb") and import qel"
    in_root sh -c "cd /tmp && apt-get install -y -q ./$(basename "$pydeb")" >"$root/tmp/apt-python.log" 2>&1 ||
        { tail -20 "$root/tmp/apt-python.log"; fail "apt could not install python3-qel"; }
    count=$(in_root python3 -c "import qel; print(len(qel.read('/tmp/curve.djm')))") ||
        fail "python3 -c 'import qel' failed"
    [ "$count" = 30 ] || fail "qel.read gave $count observations"
    echo "    import qel: $count observations, qel $(in_root python3 -c 'import qel; print(qel.__version__)')"
    in_root apt-get remove -y -q python3-qel >/dev/null 2>&1 || fail "apt-get remove python3-qel"
fi

step "removing the package"
in_root apt-get remove -y -q qel >/dev/null 2>&1 || fail "apt-get remove qel"
[ -z "$(in_root xdg-mime query default application/x-qel-document)" ] ||
    fail "the desktop entry outlived the package"
step
echo "the package installs and works on a clean Debian 12"
