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

# The Python module's package, from the same cpack run when the build has the module: the
# module for Debian's Python in its own path, depending on numpy, importable from where it was
# unpacked and giving the built module's numbers.
if grep -q '^QEL_BUILD_PYTHON:BOOL=ON' "$build/CMakeCache.txt"; then
    pydeb="$work/out/python3-qel_${version}_$(dpkg --print-architecture).deb"
    [ -f "$pydeb" ] || fail "no $pydeb; cpack made: $(ls "$work/out")"
    depends=$(dpkg-deb -f "$pydeb" Depends)
    for needed in python3-numpy "python3 (>= 3" libcfitsio liberfa; do
        [[ $depends == *"$needed"* ]] || fail "python3-qel's Depends lacks $needed: $depends"
    done
    lintian --fail-on error "$pydeb" >"$work/lintian-python.log" 2>&1 ||
        { cat "$work/lintian-python.log" >&2; fail "lintian reports an error in python3-qel"; }
    pyroot="$work/pyroot"
    dpkg-deb -x "$pydeb" "$pyroot"
    site="$pyroot/usr/lib/python3/dist-packages"
    for f in __init__.py __init__.pyi py.typed; do
        [ -e "$site/qel/$f" ] || fail "python3-qel lacks $f"
    done
    ls "$site"/qel/_qel.cpython-*.so >/dev/null 2>&1 || fail "python3-qel lacks the compiled module"
    [ -e "$pyroot/usr/share/doc/python3-qel/copyright" ] || fail "python3-qel lacks its copyright"
    cat >"$work/search.py" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
import qel
curve = qel.read(sys.argv[2])
result = qel.search(curve.time, curve.mag, "pdm", (0.02, 0.2, 300))
print(qel.__file__)
print(repr(result.best(1)[0]), result.title)
EOF
    # -I: the system's paths only, with the unpacked package (or the build's) ahead of them.
    packaged=$(cd "$work" && /usr/bin/python3 -I "$work/search.py" "$site" "$curve")
    built=$(cd "$work" && /usr/bin/python3 -I "$work/search.py" "$build/python" "$curve")
    [ "$(sed -n 1p <<<"$packaged")" = "$site/qel/__init__.py" ] ||
        fail "the packaged module was not the one imported: $packaged"
    [ "$(sed -n 2p <<<"$packaged")" = "$(sed -n 2p <<<"$built")" ] ||
        fail "the packaged module's search differs: $packaged / $built"
    echo "package $(basename "$pydeb") is sound"
fi
echo "package $(basename "$deb") is sound"
