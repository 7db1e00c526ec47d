#!/usr/bin/env bash
# Builds the Debian package from a finished build, checks it with lintian, unpacks it into a
# scratch root and runs the packaged qel-batch there on a real light curve.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$work/out/qel_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$work/out")"

# Run-time libraries come from dpkg-shlibdeps; Qt's translations are named by hand.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6core6 libqt6widgets6 libqt6svg6 libcfitsio qt6-translations-l10n; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian reports an error"; }

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in bin/qel bin/qel-batch share/applications/qel.desktop share/mime/packages/qel.xml \
    share/icons/hicolor/scalable/apps/qel.svg share/man/man1/qel.1.gz \
    share/man/man1/qel-batch.1.gz share/doc/qel/copyright share/qel/manual/manual.html \
    share/qel/manual/figures/phase.png; do
    [ -e "$root/usr/$f" ] || fail "the package lacks /usr/$f"
done

# The manual pages render without a warning and name every command of qel-batch.
for page in qel qel-batch; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page: $warnings"
done
manual=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/usr/share/man/man1/qel-batch.1.gz" 2>/dev/null)
commands=$("$root/usr/bin/qel-batch" --help | sed -n 's/^  \([a-z]\+\) .*/\1/p')
[ -n "$commands" ] || fail "qel-batch --help lists no command"
for c in $commands; do
    grep -q "^       $c " <<<"$manual" || fail "man qel-batch does not describe $c"
    grep -q "qel-batch $c " "$source/README.md" || fail "the README shows no example of $c"
    grep -q "\`$c\`" "$source/docs/manual.md" || fail "the user guide does not list $c"
done

# The unpacked program runs on its own, with the system's Qt, and reads a real curve as the
# built one does.
curve="$source/tests/data/cmdra_e7024_tess.djm"
export QEL_PROFILE="$work/QEL.INI"
packaged=$(env -u LD_LIBRARY_PATH "$root/usr/bin/qel-batch" info "$curve")
built=$("$build/cli/qel-batch" info "$curve")
[ "$packaged" = "$built" ] || fail "packaged qel-batch info differs: $packaged"
grep -qx 'Observations: 30' <<<"$packaged" || fail "unexpected info: $packaged"
echo "package $(basename "$deb") is sound"
