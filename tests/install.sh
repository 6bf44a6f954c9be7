#!/bin/sh
# Installs a build into a scratch prefix and checks the layout: the files
# named, and nothing else.
#
#	install.sh BUILD_DIR FILE...
set -eu
. "$(dirname "$0")/scratch.sh"
scratch_mark "$@"
scratch_start
build=$1
shift
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
got=$(cd "$prefix" && find . -type f | sort)
want=$(printf './%s\n' "$@" | sort)
if [ "$got" != "$want" ]; then
	printf 'install: expected\n%s\ngot\n%s\n' "$want" "$got"
	exit 1
fi
# The program's mode, not whether it may run here: a scratch folder on a
# noexec mount runs nothing.
[ -n "$(find "$prefix/$1" -perm -u+x)" ] || { echo "install: $1 is not installed executable"; exit 1; }
echo "install: 1 passed, 0 failed"
