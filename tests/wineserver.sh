#!/bin/sh
# One wine server for the whole run of the Windows tests, in the prefix that
# they run in (WINEPREFIX, or ~/.wine).
#
#	sh wineserver.sh start SERVER STATE KEEPER EMULATOR...
#	sh wineserver.sh stop SERVER STATE
#
# Debian's wine ends its server the moment the last wine program does; a
# program that starts in that instant finds the server going, and ends
# with status 1 before its first line ("wine client error:0: recvmsg:
# Connection reset by peer"). Among the thousands of runs of a suite on a
# busy machine, that instant comes. So a program of the run's own, KEEPER
# (holdfile.exe), stays connected from the first test to the last, and
# keeps whatever server it finds, or the one started here, from ending.
#
# stop lets the keeper go, and ends nothing else: a server that was there
# before, and its programs, stay; one started here ends by itself a few
# seconds later. Where the run is cut off before its stop (ctest's
# --stop-on-failure, a kill), the keeper goes once ctest has, so that no
# server is left behind either way. STATE names the run's files.
set -u
what=$1 server=$2 state=$3
shift 3
prefix=${WINEPREFIX:-$HOME/.wine}
release=$state.release

case $what in
start)
	keeper=$1
	shift
	rm -f "$state" "$state.held" "$release"
	# A test's program may hold thousands of handles, each a descriptor of
	# the server's too: the server starts with the hard limit, not a
	# login's soft one of 1,024.
	ulimit -Sn "$(ulimit -Hn)" 2>/dev/null || true
	# A server needs its prefix: a new one is made as wine makes it. The
	# server and the services that this starts stay on after it, so they
	# keep none of ctest's output streams, which it would wait on.
	if [ ! -d "$prefix" ]; then
		"$@" wineboot.exe --init </dev/null >"$state.boot" 2>&1 || {
			cat "$state.boot"
			echo "wineserver.sh: wine could not make the prefix $prefix" >&2
			exit 1
		}
		rm -f "$state.boot"
	fi
	# The keeper holds a file of its own until the release file appears:
	# at the stop, or once ctest, this script's parent, has gone.
	cd "$(dirname "$state")" || exit 1
	: >"$state.held"
	ctest=$PPID
	for try in 1 2 3; do
		# A server of this prefix that is already running is kept as it
		# is; otherwise one is started, which ends 5 seconds after its
		# last program. It stays after this script, so it keeps none of
		# its output streams: ctest would wait for them to close.
		if "$server" -p5 </dev/null >"$state.log" 2>&1; then
			echo ours >"$state"
			echo "wine server started for the tests in $prefix"
		else
			echo "note: a wine server already runs in $prefix; the tests keep it"
		fi
		# Wine's own services, which the first program starts, stay as
		# long as the server, with that program's standard error: let it
		# be no test's, which ctest would wait on to the end of the run.
		"$@" cmd.exe /c exit </dev/null >/dev/null 2>&1
		"$@" "$keeper" "$(basename "$state.held")" readwrite "$(basename "$release")" \
			</dev/null >"$state.keeper" 2>&1 &
		kept=$!
		waited=0
		until grep -q held "$state.keeper" 2>/dev/null || ! kill -0 $kept 2>/dev/null ||
			[ $waited = 300 ]; do
			sleep 0.1
			waited=$((waited + 1))
		done
		grep -q held "$state.keeper" && break
		kill $kept 2>/dev/null
		# The server met was on its way out: once it has gone, another.
		echo "note: the keeper did not start (try $try): $(cat "$state.keeper")"
		timeout 20 "$server" -w
	done
	grep -q held "$state.keeper" || { echo "wineserver.sh: no program keeps the wine server" >&2; exit 1; }
	echo "$kept" >"$state.pid"
	(
		while [ ! -e "$release" ] && kill -0 "$ctest" 2>/dev/null; do
			sleep 1
		done
		: >"$release"
	) </dev/null >/dev/null 2>&1 &
	echo "wine server kept for the tests by $(basename "$keeper")"
	;;
stop)
	: >"$release"
	kept=$(cat "$state.pid" 2>/dev/null)
	waited=0
	while [ -n "$kept" ] && kill -0 "$kept" 2>/dev/null && [ $waited -lt 100 ]; do
		sleep 0.1
		waited=$((waited + 1))
	done
	if [ -f "$state" ]; then
		# Ends by itself once its last program has; waited for, briefly.
		timeout 20 "$server" -w
		echo "wine server of the tests ended"
	fi
	rm -f "$state" "$state.pid" "$state.held" "$state.keeper" "$release"
	;;
*)
	echo "wineserver.sh: start or stop, not $what" >&2
	exit 2
	;;
esac
