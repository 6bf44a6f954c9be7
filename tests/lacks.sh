#!/bin/sh
# A test that this machine cannot run, for want of $1: skipped, saying so,
# or a failure where USERLIST_NEED_ALL=1 says that every facility must be
# there, as in CI.
if [ "${USERLIST_NEED_ALL-}" = 1 ]; then
	echo "FAIL: this machine lacks $1 (USERLIST_NEED_ALL=1)"
	exit 1
fi
echo "skipped: this machine lacks $1"
exit 77
