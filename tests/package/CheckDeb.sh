#!/usr/bin/env bash
# The Debian packages as a user gets them: cpack -G DEB, both packages checked, installed
# into the machine with dpkg, the example built against /usr and run headless, and the
# packages removed again (also when a step fails).
# Usage: CheckDeb.sh BUILD_DIR EXAMPLE_DIR WORK_DIR VERSION
set -euo pipefail
build=$1 example=$2 work=$3 version=$4
major=${version%%.*}

skip() {
  echo "$1"
  # Where the full run demands every outside program, a missing one is a failure.
  [ "${KIRVA_REQUIRE_EXTERNAL:-}" = 1 ] && exit 1
  exit 77
}
fail() { echo "FAIL: $*" >&2; exit 1; }

SUDO=
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || skip "installing packages needs root or sudo without a password"
  SUDO="sudo -n"
fi
command -v dpkg >/dev/null && command -v dpkg-deb >/dev/null || skip "dpkg is missing"

# One package installation at a time on this machine, whichever build runs it.
exec 9>/tmp/kirva-package-deb.lock
flock -w 900 9 || fail "another run holds /tmp/kirva-package-deb.lock"

rm -rf "$work"
mkdir -p "$work"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
run_deb=$work/packages/libkirva_${version}_${arch}.deb
dev_deb=$work/packages/libkirva-dev_${version}_${arch}.deb
[ -f "$run_deb" ] || fail "no $(basename "$run_deb"): $(ls "$work/packages")"
[ -f "$dev_deb" ] || fail "no $(basename "$dev_deb"): $(ls "$work/packages")"

# What each package holds and needs.
run_files=$(dpkg-deb -c "$run_deb")
dev_files=$(dpkg-deb -c "$dev_deb")
for lib in KIRVAFramework KIRVAServer_R50 KIRVADays_R50 KIRVAQt; do
  grep -q "/usr/lib/lib$lib.so.$version\$" <<<"$run_files" || fail "libkirva lacks lib$lib.so.$version"
  grep -q "/usr/lib/lib$lib.so.$major -> " <<<"$run_files" || fail "libkirva lacks lib$lib.so.$major"
  grep -q "/usr/lib/lib$lib.so -> " <<<"$dev_files" || fail "libkirva-dev lacks lib$lib.so"
done
! grep -q '/usr/include/' <<<"$run_files" || fail "libkirva holds headers"
! grep -q '\.so -> ' <<<"$run_files" || fail "libkirva holds the development links"
grep -q '/usr/include/kirva/KRVADays/KRVADays.h$' <<<"$dev_files" || fail "libkirva-dev lacks the headers"
grep -q '/usr/lib/cmake/KIRVA/KIRVAConfig.cmake$' <<<"$dev_files" || fail "libkirva-dev lacks the CMake package"
run_dep=$(dpkg-deb -f "$run_deb" Depends)
dev_dep=$(dpkg-deb -f "$dev_deb" Depends)
echo "libkirva Depends: $run_dep"
echo "libkirva-dev Depends: $dev_dep"
run_dep_names=$(tr ',' '\n' <<<"$run_dep" | sed 's/^ *//; s/ .*//')
for d in libc6 libstdc++6 libqt6widgets6 libqt6printsupport6 libqt6gui6 libqt6core6 libfribidi0; do
  grep -Fqx "$d" <<<"$run_dep_names" || fail "libkirva does not depend on $d"
done
grep -Eq '^libicu[0-9]+$' <<<"$run_dep_names" || fail "libkirva does not depend on ICU"
grep -q "libkirva (= $version)" <<<"$dev_dep" || fail "libkirva-dev does not depend on libkirva (= $version)"
grep -q "qt6-base-dev" <<<"$dev_dep" || fail "libkirva-dev does not depend on qt6-base-dev"
grep -q 'kirva' < <(dpkg-deb -f "$dev_deb" Package) || fail "bad package name"

# dpkg may be busy with another program's installation for a while.
dpkg_retry() {
  local i
  for i in $(seq 1 60); do
    if $SUDO "$@" >"$work/dpkg.log" 2>&1; then return 0; fi
    grep -q 'lock' "$work/dpkg.log" || { cat "$work/dpkg.log"; return 1; }
    sleep 5
  done
  cat "$work/dpkg.log"
  return 1
}
remove() { dpkg_retry dpkg --purge libkirva-dev libkirva; }
trap 'remove || true' EXIT
trap 'exit 1' INT TERM  # so that an interrupted run removes the packages too

dpkg_retry dpkg -i "$run_deb" "$dev_deb" || fail "dpkg -i failed"
for p in libkirva libkirva-dev; do
  dpkg-query -W -f='${Status}' "$p" | grep -q 'install ok installed' || fail "$p is not installed"
done
[ -f /usr/lib/cmake/KIRVA/KIRVAConfig.cmake ] || fail "no /usr/lib/cmake/KIRVA/KIRVAConfig.cmake"
/sbin/ldconfig -p | grep -q "libKIRVADays_R50.so.$major " || fail "ldconfig does not know libKIRVADays_R50.so.$major"

cmake -S "$example" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configuring the example failed"; }
grep -qx 'KIRVA_DIR:PATH=/usr/lib/cmake/KIRVA' "$work/build/CMakeCache.txt" ||
  fail "the example found another KIRVA: $(grep '^KIRVA_DIR' "$work/build/CMakeCache.txt")"
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "building the example failed"; }
exe=$work/build/kirva-dayview
for lib in KIRVAFramework KIRVAServer_R50 KIRVADays_R50 KIRVAQt; do
  # /lib and /usr/lib are one folder on a merged-/usr system.
  loaded=$(ldd "$exe" | sed -n "s|^[[:space:]]*lib$lib\.so\.$major => \([^ ]*\) .*|\1|p")
  [ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$(readlink -f "/usr/lib/lib$lib.so.$major")" ] ||
    fail "the example does not load lib$lib from /usr/lib: $(ldd "$exe" | grep "$lib" || true)"
done
mkdir -p "$work/out"
QT_QPA_PLATFORM=offscreen "$exe" --headless --out "$work/out" || fail "the example failed"
for f in dayview.png dayview.pdf dayview_1.emf; do
  [ -s "$work/out/$f" ] || fail "the example wrote no $f"
done

trap - EXIT
remove || fail "dpkg --purge failed"
for p in libkirva libkirva-dev; do
  ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || fail "$p is still installed"
done
[ ! -e /usr/lib/libKIRVADays_R50.so.$major ] || fail "/usr/lib/libKIRVADays_R50.so.$major is left behind"
[ ! -e /usr/lib/cmake/KIRVA ] || fail "/usr/lib/cmake/KIRVA is left behind"
echo "packages built, installed, used by the example and removed"
