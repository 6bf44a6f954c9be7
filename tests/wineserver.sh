#!/bin/sh
# One wine server for the whole run of the Windows tests, in the prefix that
# they run in (WINEPREFIX, or ~/.wine).
#
#	sh wineserver.sh start SERVER STATE EMULATOR...
#	sh wineserver.sh stop SERVER STATE
#
# Debian's wine ends its server the moment the last wine program does; a
# program that starts in that instant finds the server going, and ends
# with status 1 before its first line ("wine client error:0: recvmsg:
# Connection reset by peer"). Among the thousands of runs of a suite on a
# busy machine, that instant comes. A server that stays from the first
# test to the last leaves none. It stays a minute past its last program
# besides, and ends by itself after a run that was cut off.
#
# STATE is a file that says whether this run started the server, so that
# the stop ends only a server of its own, never one that was there before.
set -u
what=$1 server=$2 state=$3
shift 3
prefix=${WINEPREFIX:-$HOME/.wine}

case $what in
start)
	rm -f "$state"
	# A server needs its prefix: a new one is made as wine makes it.
	if [ ! -d "$prefix" ]; then
		"$@" wineboot.exe --init || {
			echo "wineserver.sh: wine could not make the prefix $prefix" >&2
			exit 1
		}
	fi
	# The server that made the prefix, or one of a run just ended, is let
	# go first; a server that some other program keeps is used as it is.
	timeout 20 "$server" -w
	# A test's program may hold thousands of handles, each a descriptor of
	# the server's too: the server starts with the hard limit, not a
	# login's soft one of 1,024.
	ulimit -Sn "$(ulimit -Hn)" 2>/dev/null || true
	# The server stays after this script, so it keeps none of its output
	# streams: ctest would wait for them to close.
	if "$server" -p60 </dev/null >"$state.log" 2>&1; then
		echo ours >"$state"
		# Wine's own services, which the first program starts, stay as
		# long as the server, with that program's standard error: let it
		# be no test's, which ctest would wait on to the end of the run.
		"$@" cmd.exe /c exit </dev/null >/dev/null 2>&1
		echo "wine server started for the tests in $prefix"
	else
		cat "$state.log"
		echo "note: a wine server already runs in $prefix; the tests use it"
	fi
	;;
stop)
	if [ -f "$state" ]; then
		rm -f "$state"
		"$server" -k
		"$server" -w
		echo "wine server of the tests ended"
	fi
	;;
*)
	echo "wineserver.sh: start or stop, not $what" >&2
	exit 2
	;;
esac
