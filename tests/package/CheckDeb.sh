#!/usr/bin/env bash
# The Debian packages as a distribution builds them and a user gets them: dpkg-buildpackage
# on a copy of the source tree, every package checked with lintian --pedantic (no error or
# warning) and for its contents and dependencies, all installed into the machine with
# dpkg, the examples built against /usr and run headless, the scheduler started headless
# from /usr, and every package purged again (also when a step fails), leaving nothing in
# the system's folders; what the scheduler wrote into the user's home stays.
# Usage: CheckDeb.sh SOURCE_DIR WORK_DIR VERSION
set -euo pipefail
src=$1 work=$2 version=$3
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
for tool in dpkg dpkg-deb dpkg-buildpackage dh lintian; do
  command -v $tool >/dev/null || skip "$tool is missing (Debian: dpkg-dev, debhelper, lintian)"
done

# One package installation at a time on this machine, whichever build runs it.
exec 9>/tmp/kirva-package-deb.lock
flock -w 900 9 || fail "another run holds /tmp/kirva-package-deb.lock"

rm -rf "$work"
mkdir -p "$work/src"
# The source tree as a distribution gets it: the project's files, no build folders.
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work/src")
else
  tar -C "$src" --exclude='./build*' --exclude=./out --exclude=./.git -cf - . | tar -C "$work/src" -xf -
fi
(cd "$work/src" && dpkg-buildpackage -b -uc -us -j"$(nproc)") >"$work/build.log" 2>&1 ||
  { tail -50 "$work/build.log"; fail "dpkg-buildpackage failed"; }

arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=/usr/lib/$multiarch
deb() { echo "$work/${1}_${version}_${2:-$arch}.deb"; }
runtime="libkirvaframework1 libkirvaserver-r50-1 libkirvadays-r50-1 libkirvaqt1"
packages="$runtime libkirva-dev libkirva-qt-dev kirva-scheduler"
for p in $packages; do [ -f "$(deb $p)" ] || fail "no $(basename "$(deb $p)"): $(ls "$work")"; done
[ -f "$(deb libkirva-doc all)" ] || fail "no libkirva-doc: $(ls "$work")"
for p in $runtime kirva-scheduler; do
  [ -f "$(deb $p-dbgsym)" ] || fail "no $p-dbgsym: $(ls "$work")"
done

# lintian as a distribution runs it: no error and no warning on any package.
lintian --pedantic --fail-on error,warning --tag-display-limit 0 "$work"/*.deb \
  >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian reports errors or warnings"; }
cat "$work/lintian.log"

# What each package holds and needs.
contents() { dpkg-deb -c "$(deb "$@")" | awk '{print $6}' | sed 's|^\.||'; }
declare -A lib=([libkirvaframework1]=KIRVAFramework [libkirvaserver-r50-1]=KIRVAServer_R50
                [libkirvadays-r50-1]=KIRVADays_R50 [libkirvaqt1]=KIRVAQt)
for p in $runtime; do
  files=$(contents $p)
  grep -qx "$libdir/lib${lib[$p]}.so.$version" <<<"$files" || fail "$p lacks lib${lib[$p]}.so.$version"
  grep -qx "$libdir/lib${lib[$p]}.so.$major" <<<"$files" || fail "$p lacks lib${lib[$p]}.so.$major"
  [ "$(grep -c "\.so" <<<"$files")" = 2 ] || fail "$p holds other libraries: $files"
  ! grep -q '/usr/include/' <<<"$files" || fail "$p holds headers"
  # Stripped, the debugging information in the -dbgsym package.
  mkdir -p "$work/x/$p"
  dpkg-deb -x "$(deb $p)" "$work/x/$p"
  file -L "$work/x/$p$libdir/lib${lib[$p]}.so.$version" | grep -q ', stripped' || fail "$p's library is not stripped"
  contents $p-dbgsym | grep '^/usr/lib/debug/.build-id/.*\.debug$' >/dev/null || fail "$p-dbgsym holds no debugging information"
  dpkg-deb --ctrl-tarfile "$(deb $p)" | tar -xO ./shlibs | grep -qx "lib${lib[$p]} $major $p (>= $version)" ||
    fail "$p's shlibs do not ask for at least $version"
  dpkg-deb --ctrl-tarfile "$(deb $p)" | tar -xO ./triggers | grep -qx 'activate-noawait ldconfig' ||
    fail "$p does not activate the ldconfig trigger"
  ! dpkg-deb --ctrl-tarfile "$(deb $p)" | tar -t | grep -Eq 'post(inst|rm)' || fail "$p has maintainer scripts"
done
dev=$(contents libkirva-dev)
qtdev=$(contents libkirva-qt-dev)
grep -qx "/usr/include/kirva/KRVADays/KRVADays.h" <<<"$dev" || fail "libkirva-dev lacks the headers"
grep -qx "$libdir/cmake/KIRVA/KIRVAConfig.cmake" <<<"$dev" || fail "libkirva-dev lacks the CMake package"
grep -qx "$libdir/libKIRVADays_R50.so" <<<"$dev" || fail "libkirva-dev lacks the development link"
! grep -q '/Qt/\|KIRVAQt' <<<"$dev" || fail "libkirva-dev holds the Qt backend"
grep -qx "/usr/include/kirva/Qt/KIRVAQt.h" <<<"$qtdev" || fail "libkirva-qt-dev lacks the Qt headers"
grep -qx "$libdir/cmake/KIRVA/KIRVAQtTargets.cmake" <<<"$qtdev" || fail "libkirva-qt-dev lacks the Qt targets"
grep -qx "/usr/share/doc/libkirva-qt-dev/README.md" <<<"$qtdev" || fail "libkirva-qt-dev lacks the Qt backend's README"
# Read whole first: grep -q stops at the first match, and the listing's writer would die of
# the closed pipe, failing the pipeline.
doc=$(contents libkirva-doc all)
grep -qx "/usr/share/doc/libkirva-doc/html/index.html" <<<"$doc" || fail "libkirva-doc lacks the reference"
sched=$(contents kirva-scheduler)
for f in /usr/bin/kirva-scheduler /usr/share/applications/org.kirva.scheduler.desktop \
         /usr/share/metainfo/org.kirva.scheduler.metainfo.xml /usr/share/man/man1/kirva-scheduler.1.gz \
         /usr/share/icons/hicolor/scalable/apps/kirva-scheduler.svg \
         /usr/share/icons/hicolor/48x48/apps/kirva-scheduler.png \
         /usr/share/kirva-scheduler/translations/kirva-scheduler_de.qm; do
  grep -qx "$f" <<<"$sched" || fail "kirva-scheduler lacks $f"
done
depends() { dpkg-deb -f "$(deb "$@")" Depends; }
for p in libkirvaframework1 libkirvaserver-r50-1 libkirvadays-r50-1 libkirva-dev; do
  echo "$p Depends: $(depends $p)"
  ! grep -qi 'qt' <<<"$(depends $p)" || fail "$p depends on Qt"
done
# The framework's text layout: FriBidi and ICU.
grep -q 'libfribidi0' <<<"$(depends libkirvaframework1)" || fail "libkirvaframework1 does not depend on FriBidi"
grep -Eq 'libicu[0-9]+' <<<"$(depends libkirvaframework1)" || fail "libkirvaframework1 does not depend on ICU"
echo "libkirva-qt-dev Depends: $(depends libkirva-qt-dev)"
grep -q 'qt6-base-dev' <<<"$(depends libkirva-qt-dev)" || fail "libkirva-qt-dev does not bring qt6-base-dev"
grep -q "libkirvaframework1 (>= $version)" <<<"$(depends libkirvaserver-r50-1)" ||
  fail "libkirvaserver-r50-1 does not depend on libkirvaframework1 (>= $version)"
grep -q "libkirvadays-r50-1 (= $version)" <<<"$(depends libkirva-dev)" ||
  fail "libkirva-dev does not depend on exactly its libkirvadays-r50-1"
for d in libkirvadays-r50-1 libkirvaqt1 libqt6widgets6 libsqlite3-0 libical3; do
  grep -q "$d" <<<"$(depends kirva-scheduler)" || fail "kirva-scheduler does not depend on $d"
done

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
all="$packages libkirva-doc"
for p in $runtime kirva-scheduler; do all="$all $p-dbgsym"; done
remove() { dpkg_retry dpkg --purge $all; }
# What the system's folders hold before, to find anything the packages leave behind.
system_files() {
  find /usr /etc /var/lib -xdev \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache \
    -o -path /usr/local -o -path /var/lib/postgresql -o -path /var/lib/lintian \) -prune -o -print 2>/dev/null |
    grep -i 'kirva' | sort || true
}
before=$(system_files)
trap 'remove || true' EXIT
trap 'exit 1' INT TERM  # so that an interrupted run removes the packages too

debs=""
for p in $all; do
  case $p in libkirva-doc) debs="$debs $(deb $p all)";; *) debs="$debs $(deb $p)";; esac
done
dpkg_retry dpkg -i $debs || fail "dpkg -i failed"
for p in $all; do
  dpkg-query -W -f='${Status}' "$p" | grep -q 'install ok installed' || fail "$p is not installed"
done
/sbin/ldconfig -p | grep -q "libKIRVADays_R50.so.$major " || fail "ldconfig does not know libKIRVADays_R50.so.$major"

# The examples against /usr: the Qt one, and the Qt-free one.
build_example() {
  local name=$1 exe=$2
  cmake -S "$src/examples/$name" -B "$work/$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/$name-configure.log" 2>&1 ||
    { cat "$work/$name-configure.log"; fail "configuring examples/$name failed"; }
  grep -qx "KIRVA_DIR:PATH=$libdir/cmake/KIRVA" "$work/$name/CMakeCache.txt" ||
    fail "examples/$name found another KIRVA: $(grep '^KIRVA_DIR' "$work/$name/CMakeCache.txt")"
  cmake --build "$work/$name" >"$work/$name-build.log" 2>&1 ||
    { cat "$work/$name-build.log"; fail "building examples/$name failed"; }
  # /lib and /usr/lib are one folder on a merged-/usr system.
  local loaded
  loaded=$(ldd "$work/$name/$exe" | sed -n "s|^[[:space:]]*libKIRVADays_R50\.so\.$major => \([^ ]*\) .*|\1|p")
  [ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$(readlink -f "$libdir/libKIRVADays_R50.so.$major")" ] ||
    fail "examples/$name does not load the day view from $libdir: $(ldd "$work/$name/$exe" | grep KIRVA || true)"
}
build_example dayview kirva-dayview
mkdir -p "$work/out"
QT_QPA_PLATFORM=offscreen "$work/dayview/kirva-dayview" --headless --out "$work/out" || fail "kirva-dayview failed"
for f in dayview.png dayview.pdf dayview_1.emf; do
  [ -s "$work/out/$f" ] || fail "kirva-dayview wrote no $f"
done
build_example headless kirva-headless-day
"$work/headless/kirva-headless-day" "$work/out" >/dev/null || fail "kirva-headless-day failed"
[ -s "$work/out/day_1.emf" ] || fail "kirva-headless-day wrote no day_1.emf"

# The scheduler from /usr, headless, as a user in a home of its own.
home=$work/home
mkdir -p "$home"
[ "$(/usr/bin/kirva-scheduler --version)" = "kirva-scheduler $version" ] || fail "kirva-scheduler --version"
(cd "$home" && env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 /usr/bin/kirva-scheduler --headless --out "$home/out") \
  >"$work/scheduler.log" 2>&1 || { cat "$work/scheduler.log"; fail "kirva-scheduler from /usr failed"; }
for f in scheduler.png week_1.emf week.pdf; do
  [ -s "$home/out/$f" ] || fail "kirva-scheduler wrote no $f"
done
store=$home/.local/share/kirva-scheduler/scheduler.db
[ -s "$store" ] || fail "kirva-scheduler made no store in the user's data folder"
man -w kirva-scheduler >/dev/null 2>&1 || fail "man finds no kirva-scheduler page"

trap - EXIT
remove || fail "dpkg --purge failed"
for p in $all; do
  ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || fail "$p is still installed"
done
after=$(system_files)
[ "$before" = "$after" ] || fail "the packages left files behind: $(comm -13 <(echo "$before") <(echo "$after"))"
[ ! -e "$libdir/libKIRVADays_R50.so.$major" ] || fail "$libdir/libKIRVADays_R50.so.$major is left behind"
[ -s "$store" ] || fail "purging the scheduler removed the user's store"
echo "packages built, lintian-clean, installed, used by the examples and the scheduler, and purged"
