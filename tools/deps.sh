#!/bin/sh
# The Debian packages that each purpose needs, installed when missing: with
# apt-get as root, through sudo otherwise. Installs nothing when all are
# there. The one list of them: the README, its table of platforms and CI
# all use it.
#
#	sh tools/deps.sh [--list] PURPOSE...
#
# PURPOSE is build (the tool and the example), test (every test of this
# machine), package (this machine's Debian package), a workflow preset
# (release, aarch64, armhf, armel, i686, s390x, mips64el, ppc64el, riscv64,
# mingw64, dos), dist (every file of a release, tools/release.sh) or ci
# (all of them, and the checks that CI adds). --list prints the packages
# instead.
set -eu

build="g++ cmake make"
# What the end-to-end scripts run, which a minimal system may lack.
scripts="python3 groff-base man-db bsdutils util-linux tmux procps"
# The failing disk, built for this machine on libfuse3.
disk="fuse3 libfuse3-dev pkg-config"
test="$build libgtest-dev libgmock-dev libbenchmark-dev valgrind $disk $scripts"
# The package step: CPack reads the binary with file, and dpkg-shlibdeps
# works out Depends.
package="dpkg-dev file"
# A cross target: its compiler, GoogleTest's source, qemu-user to run it.
cross="$build googletest qemu-user valgrind $disk $scripts $package"

packages() {
	case $1 in
	build) echo "$build" ;;
	test) echo "$test" ;;
	release) echo "$test $package" ;;
	package) echo "$build $package" ;;
	aarch64) echo "$cross g++-aarch64-linux-gnu" ;;
	armhf) echo "$cross g++-arm-linux-gnueabihf" ;;
	armel) echo "$cross g++-arm-linux-gnueabi" ;;
	i686) echo "$cross g++-i686-linux-gnu libc6-i386" ;;
	s390x) echo "$cross g++-s390x-linux-gnu" ;;
	mips64el) echo "$cross g++-mips64el-linux-gnuabi64" ;;
	ppc64el) echo "$cross g++-powerpc64le-linux-gnu" ;;
	riscv64) echo "$cross g++-riscv64-linux-gnu" ;;
	mingw64) echo "$build googletest g++-mingw-w64-x86-64-posix wine64 $disk $scripts" ;;
	# The generator is built for this machine; DOSBox runs the tests, and
	# a FAT floppy of mkfs.fat is the full drive.
	dos) echo "$build g++-i686-linux-gnu dosbox dosfstools groff-base util-linux" ;;
	# Every file of a release, without the tests (tools/release.sh): git
	# names the commit, gpg signs, reprepro makes the apt repository.
	dist)
		echo "$build $package groff-base git gnupg reprepro"
		echo "g++-aarch64-linux-gnu g++-arm-linux-gnueabihf"
		echo "g++-arm-linux-gnueabi g++-i686-linux-gnu libc6-i386 g++-s390x-linux-gnu"
		echo "g++-mips64el-linux-gnuabi64 g++-powerpc64le-linux-gnu g++-riscv64-linux-gnu"
		echo "g++-mingw-w64-x86-64-posix"
		;;
	ci)
		for p in release aarch64 armhf armel i686 s390x mips64el ppc64el riscv64 mingw64 dos dist; do
			packages $p
		done
		# Sanitizers and fuzzing with clang, format and lint, the package
		# check, the zips' listing, the fresh system.
		echo "clang libclang-rt-dev clang-format clang-tidy lintian unzip debootstrap git"
		;;
	*)
		echo "deps.sh: no such purpose: $1 (build, test, package, a workflow preset, dist or ci)" >&2
		exit 2
		;;
	esac
}

list=no
if [ "${1-}" = --list ]; then
	list=yes
	shift
fi
[ $# -gt 0 ] || { sed -n '2,15s/^# \{0,1\}//p' "$0" >&2; exit 2; }
wanted=
for purpose in "$@"; do
	wanted="$wanted $(packages "$purpose")"
done
wanted=$(printf '%s\n' $wanted | sort -u)
if [ $list = yes ]; then
	echo $wanted
	exit 0
fi

missing=
for p in $wanted; do
	dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
		missing="$missing $p"
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" = 0 ]; then
	as_root=
elif command -v sudo >/dev/null; then
	as_root=sudo
else
	echo "deps.sh: installing these takes root or sudo:$missing" >&2
	exit 1
fi
echo "deps.sh: installing$missing"
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
# qemu-user comes without what it recommends, qemu-user-binfmt, which
# would register its handlers for the whole machine where systemd runs and
# take the place of a qemu-user-static that is there: the tests that want
# handlers register them in a namespace of their own (tests/binfmt.sh).
bare=
rest=
for p in $missing; do
	case $p in
	qemu-user) bare="$bare $p" ;;
	*) rest="$rest $p" ;;
	esac
done
# shellcheck disable=SC2086
[ -z "$rest" ] || $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $rest
# shellcheck disable=SC2086
[ -z "$bare" ] || $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $bare
