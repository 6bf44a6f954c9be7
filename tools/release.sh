#!/bin/sh
# Makes every file that an operator installs, in one folder, with a
# SHA256SUMS beside them: the Debian package and the static archive of each
# Linux machine, the Windows zip and the DOS zip, each built from this
# tree by its preset, without the tests. The same commit gives the same
# bytes each time and in any folder, so anyone can make them again and
# compare.
#
#	sh tools/release.sh [DIR] [TARGET...]
#
# DIR is the folder to fill (default: dist), emptied of earlier packages
# first; TARGET is a preset (release, aarch64, armhf, armel, i686, s390x,
# mips64el, ppc64el, riscv64, mingw64, dos), all of them by default.
# Installs what it needs first (tools/deps.sh dist).
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-dist}
[ $# = 0 ] || shift
targets=${*:-release aarch64 armhf armel i686 s390x mips64el ppc64el riscv64 mingw64 dos}
sh "$src/tools/deps.sh" dist
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/*.deb "$out"/*.tar.gz "$out"/*.zip "$out/SHA256SUMS"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
for target in $targets; do
	echo "release: $target"
	build=$work/$target
	cmake -S "$src" --preset "$target" -B "$build" -DBUILD_TESTING=OFF -DUSERLIST_BENCH=OFF \
		>"$work/log" 2>&1 &&
		cmake --build "$build" -j "$(nproc)" >>"$work/log" 2>&1 &&
		(cd "$build" && cpack >>"$work/log" 2>&1) || {
		tail -n 30 "$work/log"
		echo "release.sh: $target failed" >&2
		exit 1
	}
	made=$(cd "$build" && ls ./*.deb ./*.tar.gz ./*.zip 2>/dev/null || true)
	[ -n "$made" ] || { echo "release.sh: $target made no package" >&2; exit 1; }
	for f in $made; do cp "$build/$f" "$out/"; done
	rm -rf "$build"
done
cd "$out"
# shellcheck disable=SC2046
sha256sum $(ls ./*.deb ./*.tar.gz ./*.zip 2>/dev/null | sed 's|^\./||') >SHA256SUMS.new
mv SHA256SUMS.new SHA256SUMS
cat SHA256SUMS
