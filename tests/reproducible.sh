#!/bin/sh
# Builds the commit twice, from two clones in folders of different depths,
# for each TARGET (a toolchain's name, or "native"), and compares what each
# build packs byte for byte: the Debian package and the static archive, or
# the zip. For native, a tree without git, as a source tarball unpacks, must
# date its packaged files from the newest entry of docs/changelog.
#
#	reproducible.sh TARGET...
set -eu
. "$(dirname "$0")/scratch.sh"
scratch_mark "$@"
scratch_start
src=$(cd "$(dirname "$0")/.." && pwd)
work=$scratch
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
case " $* " in *" native "*)
	tree=$work/tarball
	mkdir "$tree" && git -C "$src" archive HEAD | tar -x -C "$tree"
	cmake -S "$tree" -B "$tree/build" -DBUILD_TESTING=OFF -DUSERLIST_BENCH=OFF >/dev/null
	cmake --build "$tree/build" -j "$(nproc)" >/dev/null
	(cd "$tree/build" && cpack >/dev/null)
	date=$(sed -n 's/^ -- [^>]*>  //p' "$tree/docs/changelog" | head -n 1)
	want=$(date -u -d "$date" '+%Y-%m-%d %H:%M')
	times=$(dpkg-deb --fsys-tarfile "$tree"/build/*.deb | TZ=UTC tar -tv --full-time |
		awk '{ print $4 " " substr($5, 1, 5) }' | sort -u)
	if [ "$times" = "$want" ]; then
		echo "native: without git, every packaged file dates from the changelog, $want"
	else
		echo "FAIL: native: without git, the packaged files date from $times, not $want"
		failed=1
	fi
	;;
esac
[ "$failed" = 0 ] && echo "reproducible: passed"
