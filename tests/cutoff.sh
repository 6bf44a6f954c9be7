#!/bin/sh
# A script cut off leaves nothing: one that makes its scratch folder with
# scratch.sh, as the end-to-end scripts do, and leaves in the background a
# child writing in it and another waiting, is cut off in each way a run may
# be: as ctest's timeout does (every process of its tree stopped, then
# killed), by kill -KILL of the script alone, by kill -TERM, and by Ctrl-C
# (SIGINT to its process group). Each time, within ten seconds, its folder
# must be gone and nothing it started left running. So too for one with a
# FUSE mount in its folder, whose file system the cut kills, as it kills a
# Windows run's failing disk: the dead mount must be undone. Given the
# end-to-end script of a Windows build, that script is cut off (as ctest
# does, by TERM and by Ctrl-C) while its case with a wine prefix of its own
# runs: the folder of that prefix's server, which Debian's wine makes in
# /tmp (or TMPDIR), must go too, and the server with it.
#
#	cutoff.sh FAULTFS [CLI...]
#
# FAULTFS is the failing disk (tests/faultfs.cpp), which the FUSE case
# lacks where it is not built; CLI, the command that runs cli.sh on a
# Windows build.
set -u
tests=$(cd "$(dirname "$0")" && pwd)
. "$tests/scratch.sh"
[ $# -ge 1 ] || { echo "usage: cutoff.sh FAULTFS [CLI...]" >&2; exit 2; }
scratch_mark "$@"
faultfs=$1
shift
# Where wine may make its servers' folders, besides /tmp.
run_tmp=${TMPDIR:-/tmp}
scratch_start
# The script cut off makes its folder in this one, where nothing else does,
# and writes the folder's name to the file its argument names. Another
# user (cli.sh's, for its prefix of its own) may enter it.
export TMPDIR="$scratch"
chmod 755 "$scratch"
victim=$scratch/victim.sh
cat >"$victim" <<EOF
scratch_lib='$tests/scratch.sh'
. "\$scratch_lib"
scratch_mark "\$@"
scratch_start
echo "\$scratch" >"\$1.new" && mv "\$1.new" "\$1"
(for _ in \$(seq 1000); do : >"\$scratch/busy"; sleep 0.1; done) &
sleep 100 &
wait
EOF
# The same with the failing disk mounted in its folder, once it serves its
# one file; a mount that the system refuses is written to FILE.lack.
fuse_victim=$scratch/fuse_victim.sh
cat >"$fuse_victim" <<EOF
scratch_lib='$tests/scratch.sh'
. "\$scratch_lib"
scratch_mark "\$@"
scratch_start
mkdir "\$scratch/cases" "\$scratch/cases/1" "\$scratch/disk" || exit 1
: >"\$scratch/cases/1/fixture" && echo 0 >"\$scratch/cases/1/fail_at" || exit 1
'$faultfs' "\$scratch/cases" "\$scratch/disk" >"\$scratch/faultfs.out" 2>&1 &
disk=\$!
for _ in \$(seq 600); do
	[ -f "\$scratch/disk/1/USER.BBS" ] && break
	kill -0 \$disk 2>/dev/null || break
	sleep 0.1
done
if [ ! -f "\$scratch/disk/1/USER.BBS" ]; then
	wait \$disk
	[ \$? = 3 ] && head -n 1 "\$scratch/faultfs.out" >"\$1.lack"
	cat "\$scratch/faultfs.out"
	exit 1
fi
echo "\$scratch" >"\$1.new" && mv "\$1.new" "\$1"
sleep 100 &
wait
EOF
cases=0 failed=0 skipped=0

# lack CASE WHAT: CASE cannot run here, for want of WHAT; a failure where
# USERLIST_NEED_ALL=1 says that every facility must be there.
lack() {
	cases=$((cases + 1))
	if [ "${USERLIST_NEED_ALL-}" = 1 ]; then
		echo "FAIL: $1: this machine lacks $2 (USERLIST_NEED_ALL=1)"
		failed=$((failed + 1))
	else
		echo "skipped: $1: this machine lacks $2"
		skipped=$((skipped + 1))
	fi
}

# tree PID: PID and every process below it, as ctest finds them.
tree() {
	echo "$1"
	for tree_child in $(ps -eo pid=,ppid= | awk -v p="$1" '$2 == p { print $1 }'); do
		tree "$tree_child"
	done
}

# ready_cli: once a case of cli.sh has a wine prefix of its own (the
# read-only user file's, run as another user, or the null device's) whose
# server's folder is there, the script's folder written to folder, and
# that folder's name to folder.wine.
ready_cli() {
	for ready_f in "$scratch"/userlist-test.*/case.*/home/wine/wineserver \
		"$scratch"/userlist-test.*/case.*/wine/wineserver; do
		[ -f "$ready_f" ] || continue
		ready_name=$(cat "$ready_f") && [ -n "$ready_name" ] || continue
		for ready_s in /tmp/"$ready_name"/server-* "$run_tmp/$ready_name"/server-*; do
			[ -d "$ready_s" ] || continue
			echo "$ready_name" >"$scratch/folder.wine"
			echo "${ready_f%%/case.*}" >"$scratch/folder"
			return 0
		done
	done
	return 1
}

# servers_of DIR: the wine servers whose prefix lies in DIR.
servers_of() {
	for servers_p in $(grep -ls '^wineserver' /proc/[0-9]*/comm | cut -d/ -f3); do
		tr '\0' '\n' 2>/dev/null <"/proc/$servers_p/environ" | grep -q "^WINEPREFIX=$1/" &&
			echo "$servers_p"
	done
}

# left: what is left of the command cut off, each thing named, once it
# has gone: its scratch folder, what it started, its case's wine server
# and that server's folder, a mount in its folder.
left() {
	[ ! -e "$folder" ] || echo "its scratch folder is left"
	[ -z "$(scratch_left "$id")" ] ||
		echo "what it started is left running: $(scratch_left "$id" | xargs -r ps -o args= -p 2>/dev/null)"
	[ -z "$(servers_of "$folder")" ] || echo "its case's wine server is left running"
	[ -z "$wine" ] || for left_t in /tmp "$run_tmp"; do
		[ ! -e "$left_t/$wine" ] || echo "its case's wine server left its folder $left_t/$wine"
	done | sort -u
	[ -z "$(awk -v top="$folder/" 'index($2, top) == 1' /proc/mounts)" ] ||
		echo "a mount is left in its folder"
}

# cut_off CASE WAY READY COMMAND...: COMMAND started, and cut off in WAY
# once the name of its scratch folder is in the file folder: written by
# READY, which is true once it has, or by the command itself (READY
# false). CASE names the case. False where it got no further.
cut_off() {
	what=$1 way=$2 ready=$3
	shift 3
	cases=$((cases + 1))
	rm -f "$scratch/folder" "$scratch/folder.id" "$scratch/folder.pid" "$scratch/folder.lack" \
		"$scratch/folder.wine"
	# The cut comes from the background, once the command's folder is
	# there; the command runs in the foreground, so that SIGINT reaches
	# it (a command started in the background ignores it), in a session
	# and process group of its own.
	(
		# A busy machine may take its time; a command that never gets
		# there, or ends first, is ended, and the case fails.
		for _ in $(seq 1200); do
			[ -s "$scratch/folder" ] || $ready || [ -e "$scratch/folder.lack" ] || {
				[ -s "$scratch/folder.pid" ] && ! kill -0 "$(cat "$scratch/folder.pid")" 2>/dev/null
			} || { sleep 0.1; continue; }
			break
		done
		if [ ! -s "$scratch/folder" ]; then
			kill -KILL -"$(cat "$scratch/folder.pid")" 2>/dev/null
			exit 1
		fi
		cp "$(cat "$scratch/folder")/.owner" "$scratch/folder.id"
		pid=$(cut -d' ' -f1 "$scratch/folder.id")
		case $way in
		tree)
			# The tree is listed and stopped until it holds still: a
			# child may end, or a new one start, between the listing
			# and the stop (the script's loop starts a sleep ten times
			# a second), and a kill of one gone fails, which left the
			# others stopped and never killed; all are killed once
			# none moves.
			pids=
			while [ "$(tree "$pid")" != "$pids" ]; do
				pids=$(tree "$pid")
				# shellcheck disable=SC2086
				kill -STOP $pids 2>/dev/null
			done
			# shellcheck disable=SC2086
			kill -KILL $pids 2>/dev/null
			;;
		kill) kill -KILL "$pid" ;;
		term) kill -TERM "$pid" ;;
		ctrl-c) kill -INT -"$pid" ;;
		esac
		exit 0
	) &
	cutter=$!
	# shellcheck disable=SC2016
	setsid sh -c 'echo $$ >"$0.new" && mv "$0.new" "$0" && exec "$@"' "$scratch/folder.pid" \
		"$@" >"$scratch/out" 2>&1
	if ! wait "$cutter"; then
		if [ -s "$scratch/folder.lack" ]; then
			cases=$((cases - 1))
			lack "$what" "a FUSE mount (refused here: $(cat "$scratch/folder.lack"))"
		else
			echo "FAIL: $what, cut off by $way: it ended, or got no further in two minutes, before the point where it was to be cut off"
			cat "$scratch/out"
			failed=$((failed + 1))
		fi
		return 1
	fi
	folder=$(cat "$scratch/folder")
	id=$(cat "$scratch/folder.id")
	wine=$(cat "$scratch/folder.wine" 2>/dev/null)
	# A server of its case's prefix ends before the folder goes, which a
	# server left to end by itself would outlive.
	outlived=no
	for _ in $(seq 100); do
		[ -e "$folder" ] || [ -z "$(servers_of "$folder")" ] || outlived=yes
		[ -n "$(left)" ] || break
		sleep 0.1
	done
	if [ -n "$(left)" ] || [ $outlived = yes ]; then
		{
			[ $outlived = no ] || echo "its case's wine server outlived its scratch folder"
			left
		} | sed "s/^/FAIL: $what, cut off by $way: /"
		failed=$((failed + 1))
	fi
	# Whatever is left goes, so that a failure leaves nothing either.
	# shellcheck disable=SC2046
	kill -KILL $(scratch_left "$id") $(servers_of "$folder") 2>/dev/null
	for m in $(awk -v top="$folder/" 'index($2, top) == 1 { print $2 }' /proc/mounts | sort -r); do
		umount -l "$m" 2>/dev/null || fusermount3 -uz "$m"
	done
	[ -z "$wine" ] || for t in /tmp "$run_tmp"; do
		rm -f "$t/$wine"/server-*/lock "$t/$wine"/server-*/socket
		rmdir "$t/$wine"/server-* "$t/$wine" 2>/dev/null
	done
	rm -rf "$folder"
}

for way in tree kill term ctrl-c; do cut_off "a script" $way false sh "$victim" "$scratch/folder"; done

if [ ! -x "$faultfs" ]; then
	lack "a script with a FUSE mount" "libfuse3 for the failing disk (apt-get install libfuse3-dev pkg-config)"
elif [ ! -r /dev/fuse ] || [ ! -w /dev/fuse ]; then
	lack "a script with a FUSE mount" "a /dev/fuse that this user may open"
elif [ "$(id -u)" != 0 ] && ! command -v fusermount3 >/dev/null; then
	lack "a script with a FUSE mount" "fusermount3 (package fuse3)"
else
	cut_off "a script with a FUSE mount" tree false sh "$fuse_victim" "$scratch/folder"
fi

# cli.sh makes a prefix of a case's own as root alone, who runs the case
# as another user; the folder must be one that user may enter.
if [ $# -gt 0 ]; then
	if [ "$(id -u)" != 0 ]; then
		lack "cli.sh with a wine prefix of its case's own" "root (cli.sh makes a wine prefix of a case's own only as root)"
	elif ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$scratch" 2>/dev/null; then
		lack "cli.sh with a wine prefix of its case's own" "a scratch folder that another user may enter (setpriv --reuid=65534 fails, or $(dirname "$scratch") is closed to others)"
	else
		# A run that never gets there would again take minutes.
		unreached=
		for way in tree term ctrl-c; do
			if [ -z "$unreached" ]; then
				cut_off "cli.sh with a wine prefix of its case's own" $way ready_cli "$@" || unreached=$way
			else
				echo "FAIL: cli.sh with a wine prefix of its case's own, cut off by $way: not tried, as it got no further when cut off by $unreached"
				cases=$((cases + 1)) failed=$((failed + 1))
			fi
		done
	fi
fi
echo "cutoff: $((cases - failed - skipped)) passed, $failed failed, $skipped skipped"
[ $failed = 0 ]
