#!/bin/sh
# Builds the Debian package of a build, unpacks it into a scratch folder,
# lists it, and checks it: the program, the gzipped manual page, the
# copyright file, the changelog and the example user file; the machine ARCH
# (default: this one's); a Depends that names the package of every library
# in the binary's NEEDED entries, the C library at the newest symbol
# version the binary takes from it; the static archive's example and the
# links of its README; and lintian (lintian.sh).
#
#	package.sh BUILD_DIR [ARCH]
set -eu
. "$(dirname "$0")/scratch.sh"
scratch_mark "$@"
scratch_start
build=$(cd "$1" && pwd)
arch=${2:-$(dpkg --print-architecture)}
(cd "$build" && rm -f ./*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/*.deb)
root=$scratch/root
mkdir "$root"
dpkg-deb -x "$deb" "$root"
echo "$(basename "$deb"):"
dpkg-deb -f "$deb" Package Version Architecture Maintainer Depends Description
(cd "$root" && find . -type f | sort)
failed=0
fail() { echo "FAIL: package: $*"; failed=$((failed + 1)); }

bin=$root/usr/bin/userlist
test -x "$bin" || fail "no /usr/bin/userlist"
gzip -t "$root/usr/share/man/man1/userlist.1.gz" || fail "no gzipped manual page"
gzip -t "$root/usr/share/doc/userlist/changelog.gz" || fail "no gzipped changelog"
grep -q '^License: Expat' "$root/usr/share/doc/userlist/copyright" || fail "no copyright file"
cmp -s "$(dirname "$0")/../examples/USER.BBS" "$root/usr/share/doc/userlist/examples/USER.BBS" ||
	fail "no example user file in /usr/share/doc/userlist/examples"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "not for $arch"

# NEEDED against Depends: each library's package, at the version its
# symbols ask for.
depends=$(dpkg-deb -f "$deb" Depends)
# Read apart, so that a readelf that fails stops the script rather than
# leaving no library to check.
dynamic=$(readelf -dW "$bin")
for lib in $(echo "$dynamic" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
	case $lib in
	libc.so.6)
		newest=$(readelf -W --dyn-syms "$bin" | grep -o '@GLIBC_[0-9.]*' | sed 's/@GLIBC_//' |
			sort -uV | tail -n 1)
		echo "$depends" | grep -q "libc6 (>= $newest)" ||
			fail "needs $lib at GLIBC_$newest; Depends: $depends"
		;;
	ld-*.so* | ld.so.*) echo "$depends" | grep -q 'libc6 ' || fail "needs $lib; Depends: $depends" ;;
	libgcc_s.so.1) echo "$depends" | grep -q 'libgcc-s1' || fail "needs $lib; Depends: $depends" ;;
	libstdc++.so.6) echo "$depends" | grep -q 'libstdc++6' || fail "needs $lib; Depends: $depends" ;;
	*) fail "needs $lib, which this check knows no package for" ;;
	esac
done

# The static archive, where the build makes one: each link of its README
# finds its file in the archive as it is unpacked.
for archive in "$build"/userlist-*-linux-*.tar.gz; do
	[ -f "$archive" ] || continue
	mkdir -p "$root/archive"
	tar -C "$root/archive" -xzf "$archive"
	top=$root/archive/$(basename "$archive" .tar.gz)
	cmp -s "$(dirname "$0")/../examples/USER.BBS" "$top/examples/USER.BBS" ||
		fail "$(basename "$archive"): no example user file in examples/"
	for link in $(grep -o '](\([^)]*\))' "$top/README.md" | sed 's/^](//; s/)$//; s/#.*//' | sort -u); do
		case $link in *://*) continue ;; esac
		[ -f "$top/$link" ] || fail "$(basename "$archive"): the README's link $link finds nothing"
	done
done

if command -v lintian >/dev/null; then
	tags=$(sh "$(dirname "$0")/lintian.sh" "$deb") || fail "lintian: $tags"
elif [ "${USERLIST_NEED_ALL-}" = 1 ]; then
	fail "this machine lacks lintian (USERLIST_NEED_ALL=1)"
else
	echo "skipped: lintian: this machine lacks lintian"
fi
[ "$failed" = 0 ] && echo "package: passed" || exit 1
