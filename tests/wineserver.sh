#!/bin/sh
# One wine server for the whole run of the Windows tests, in the prefix that
# they run in (WINEPREFIX, or ~/.wine).
#
#	sh wineserver.sh boot SERVER STATE EMULATOR...
#	sh wineserver.sh start SERVER STATE KEEPER EMULATOR...
#	sh wineserver.sh stop SERVER STATE EMULATOR...
#
# Debian's wine ends its server the moment the last wine program does; a
# program that starts in that instant finds the server going, and ends
# with status 1 before its first line ("wine client error:0: recvmsg:
# Connection reset by peer"). Among the thousands of runs of a suite on a
# busy machine, that instant comes. So a program of the run's own, KEEPER
# (holdfile.exe), stays connected from the first test to the last, and
# keeps whatever server it finds, or the one started here, from ending.
#
# boot runs in ctest itself, before the unit tests are listed, with its
# output off ctest's streams: it makes a new prefix, and starts wine's
# services, which the listing's program would otherwise start on ctest's
# streams and which hold them as long as their server runs (forever, for a
# server started with -p).
#
# stop lets the keeper go, and ends nothing else: a server that was there
# before, and its programs, stay; one started for the run ends by itself a
# few seconds later, and its folder with it. Where the run is cut off
# before its stop (ctest's --stop-on-failure, a kill), the same happens
# once ctest has gone, so that no server is left behind either way. Each
# run keeps its files in a folder of its own, whose name STATE holds: a
# run cut off leaves nothing that the next could take for its own.
set -u
what=$1 server=$2 state=$3
shift 3
prefix=${WINEPREFIX:-$HOME/.wine}

case $what in
start)
	keeper=$1
	shift
	;;
esac

# The server and wine's programs meet in a folder under TMPDIR, which the
# emulator unsets for its programs (the toolchain file says why): the
# server runs as they do, with the emulator's words but its last, the
# loader. A server started otherwise is one that no program finds.
envwords=
n=$#
for word; do
	[ "$n" = 1 ] && break
	envwords="$envwords'$(printf %s "$word" | sed "s/'/'\\\\''/g")' "
	n=$((n - 1))
done
as_wine() {
	eval "$envwords"'"$@"'
}

# Debian's wine names the folder of the prefix's server, under TMPDIR or
# /tmp, in the prefix's file "wineserver"; the server's lock stays in it
# after the server has gone. It goes once no server of the prefix runs,
# which would have its socket there.
forget_server_folder() {
	name=$(cat "$prefix/wineserver" 2>/dev/null) && [ -n "$name" ] || return 0
	# shellcheck disable=SC2016 # TMPDIR as the emulator leaves it
	folder=$(as_wine sh -c 'printf %s "${TMPDIR:-/tmp}"')/$name
	for sub in "$folder"/server-*; do
		[ -S "$sub/socket" ] && return 0
	done
	rm -f "$folder"/server-*/lock
	rmdir "$folder"/server-* "$folder" 2>/dev/null
	return 0
}

# A test's program may hold thousands of handles, each a descriptor of the
# server's too: a server started here starts with the hard limit, not a
# login's soft one of 1,024.
raise_limit() {
	ulimit -Sn "$(ulimit -Hn)" 2>/dev/null || true
}

# A server needs its prefix: a new one is made as wine makes it, by a
# server of the run's own. The server and the services that this starts
# stay on after it, so they keep none of ctest's output streams, which it
# would wait on.
make_prefix() {
	[ -d "$prefix" ] && return 1
	"$@" wineboot.exe --init </dev/null >"$state.made" 2>&1 || {
		cat "$state.made"
		rm -f "$state.made"
		echo "wineserver.sh: wine could not make the prefix $prefix" >&2
		exit 1
	}
	rm -f "$state.made"
}

# A server of this prefix that is already running is kept as it is, and
# is not the run's; otherwise one is started, which ends 5 seconds after
# its last program. It stays after this script, so it keeps none of its
# output streams: ctest would wait for them to close.
start_server() {
	as_wine "$server" -p5 </dev/null >"$1" 2>&1
}

# The end of a run: the keeper let go, and once it has gone, the server
# started for the run waited for, briefly, and its folder taken away.
finish() {
	run=$1
	: >"$run/release"
	kept=$(cat "$run/pid" 2>/dev/null)
	waited=0
	while [ -n "$kept" ] && kill -0 "$kept" 2>/dev/null && [ $waited -lt 100 ]; do
		sleep 0.1
		waited=$((waited + 1))
	done
	if [ -f "$run/ours" ]; then
		as_wine timeout 20 "$server" -w
		forget_server_folder
	fi
	rm -rf "$run"
}

case $what in
boot)
	raise_limit
	ours=no
	make_prefix "$@" && ours=yes
	start_server "$state.boot.server" && ours=yes
	rm -f "$state.boot.server"
	"$@" cmd.exe /c exit </dev/null >/dev/null 2>&1 || {
		echo "wineserver.sh: wine runs no program in $prefix" >&2
		exit 1
	}
	# For this ctest's start: a server that the boot met running is not
	# the run's, nor is it waited for at the end.
	echo "$PPID $ours" >"$state.boot"
	;;
start)
	ctest=$PPID
	run=$(mktemp -d "$state.XXXXXX") || exit 1
	printf '%s\n' "$run" >"$state"
	raise_limit
	ours=no
	make_prefix "$@" && ours=yes
	[ "$(cat "$state.boot" 2>/dev/null)" = "$ctest yes" ] && ours=yes
	rm -f "$state.boot"
	# The keeper holds a file of the run's own until the release file
	# appears: at the stop, or once ctest, this script's parent, has gone.
	cd "$run" || exit 1
	: >held
	for try in 1 2 3; do
		if start_server server.log; then
			ours=yes
			echo "wine server started for the tests in $prefix"
		elif [ $ours = yes ]; then
			echo "the wine server started for this run is kept for the tests"
		else
			echo "note: a wine server already runs in $prefix; the tests keep it"
		fi
		# Wine's own services, which the first program starts, stay as
		# long as the server, with that program's standard error: let it
		# be no test's, which ctest would wait on to the end of the run.
		"$@" cmd.exe /c exit </dev/null >/dev/null 2>&1
		"$@" "$keeper" held readwrite release </dev/null >keeper."$try" 2>&1 &
		kept=$!
		waited=0
		until grep -q held keeper."$try" 2>/dev/null || ! kill -0 $kept 2>/dev/null ||
			[ $waited = 300 ]; do
			sleep 0.1
			waited=$((waited + 1))
		done
		grep -q held keeper."$try" && break
		kill $kept 2>/dev/null
		# The server met was on its way out: once it has gone, another.
		echo "note: the keeper did not start (try $try): $(cat keeper."$try")"
		as_wine timeout 20 "$server" -w
	done
	grep -q held keeper."$try" || {
		echo "wineserver.sh: no program keeps the wine server" >&2
		cd / && rm -rf "$run"
		exit 1
	}
	echo "$kept" >pid
	[ $ours = yes ] && : >ours
	# The run is finished here, at the stop or once ctest has gone without
	# it, and never by the stop itself: a stop cut off (by ctest's
	# --timeout, shorter than the wait for the server) would leave it half
	# done, its folders with it.
	(
		while [ ! -e "$run/release" ] && kill -0 "$ctest" 2>/dev/null; do
			sleep 1
		done
		finish "$run"
	) </dev/null >/dev/null 2>&1 &
	echo "wine server kept for the tests by $(basename "$keeper")"
	;;
stop)
	run=$(cat "$state" 2>/dev/null)
	rm -f "$state"
	if [ -n "$run" ] && [ -d "$run" ]; then
		[ -f "$run/ours" ] && ours=yes || ours=no
		: >"$run/release"
		# The start's watcher finishes the run, within half a minute.
		waited=0
		while [ -d "$run" ] && [ $waited -lt 400 ]; do
			sleep 0.1
			waited=$((waited + 1))
		done
		if [ -d "$run" ]; then
			echo "wineserver.sh: the run's wine server was not finished in 40 s" >&2
			exit 1
		fi
		[ $ours = no ] || echo "wine server of the tests ended"
	else
		echo "note: no keeper of the wine server to let go"
	fi
	;;
*)
	echo "wineserver.sh: boot, start or stop, not $what" >&2
	exit 2
	;;
esac
