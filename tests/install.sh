#!/bin/sh
# Installs a build into a scratch prefix and checks the layout:
# bin/userlist and share/man/man1/userlist.1, and nothing else.
#
#	install.sh BUILD_DIR
set -eu
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
got=$(cd "$prefix" && find . -type f | sort)
want=$(printf './bin/userlist\n./share/man/man1/userlist.1')
if [ "$got" != "$want" ]; then
	printf 'install: expected\n%s\ngot\n%s\n' "$want" "$got"
	exit 1
fi
test -x "$prefix/bin/userlist"
echo "install: 1 passed, 0 failed"
