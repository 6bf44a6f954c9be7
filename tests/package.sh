#!/bin/sh
# Builds the Debian package of a build, unpacks it into a scratch folder,
# lists it, and checks that it holds the program and the gzipped manual page,
# is for the machine ARCH (default: this one's) and depends on its C library.
#
#	package.sh BUILD_DIR [ARCH]
set -eu
build=$(cd "$1" && pwd)
arch=${2:-$(dpkg --print-architecture)}
(cd "$build" && rm -f ./*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
echo "$(basename "$deb"):"
dpkg-deb -f "$deb" Package Version Architecture Maintainer Depends Description
(cd "$root" && find . -type f | sort)
test -x "$root/usr/bin/userlist"
gzip -t "$root/usr/share/man/man1/userlist.1.gz"
dpkg-deb -f "$deb" Depends | grep -q '^libc6 (>= 2\.[0-9]*)'
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || { echo "package: not for $arch"; exit 1; }
echo "package: 1 passed, 0 failed"
