#!/bin/sh
# Installs a build into a scratch prefix and checks the layout: the files
# named, and nothing else.
#
#	install.sh BUILD_DIR FILE...
set -eu
build=$1
shift
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
got=$(cd "$prefix" && find . -type f | sort)
want=$(printf './%s\n' "$@" | sort)
if [ "$got" != "$want" ]; then
	printf 'install: expected\n%s\ngot\n%s\n' "$want" "$got"
	exit 1
fi
test -x "$prefix/$1"
echo "install: 1 passed, 0 failed"
