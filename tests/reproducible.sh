#!/bin/sh
# Builds the commit twice, from two clones in folders of different depths,
# for each TARGET (a toolchain's name, or "native"), and compares what each
# build packs byte for byte: the Debian package and the static archive, or
# the zip.
#
#	reproducible.sh TARGET...
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for copy in a b/deeper; do
	mkdir -p "$work/$copy" && git clone -q "$src" "$work/$copy/userlist"
done
failed=0
for target in "$@"; do
	for copy in a b/deeper; do
		tree=$work/$copy/userlist
		toolchain=
		[ "$target" = native ] || toolchain="--toolchain $tree/cmake/toolchains/$target.cmake"
		cmake -S "$tree" -B "$tree/build" $toolchain -DBUILD_TESTING=OFF -DUSERLIST_BENCH=OFF >/dev/null
		cmake --build "$tree/build" -j "$(nproc)" >/dev/null
		(cd "$tree/build" && cpack >/dev/null)
	done
	made=$(cd "$work/a/userlist/build" && ls ./*.deb ./*.tar.gz ./*.zip 2>/dev/null || true)
	[ -n "$made" ] || { echo "FAIL: $target: no package"; failed=1; }
	for f in $made; do
		if cmp -s "$work/a/userlist/build/$f" "$work/b/deeper/userlist/build/$f"; then
			echo "$target: $(basename "$f"): the same in both"
		else
			echo "FAIL: $target: $(basename "$f") differs"
			failed=1
		fi
	done
	rm -rf "$work/a/userlist/build" "$work/b/deeper/userlist/build"
done
[ "$failed" = 0 ] && echo "reproducible: passed"
