# A scratch folder that goes with the script however the script ends, and
# nothing that the script started left running.
#
#	. scratch.sh; scratch_mark "$@"; scratch_start
#
# Sourced by an sh script of this folder (or with scratch_lib set to this
# file's path). scratch_mark runs the script again, at once, under the
# same process ID, with its identity (process ID and start time) in the
# environment as USERLIST_TEST_RUN: every process that it starts, a
# subshell too, carries it, whichever parent it has by then.
# scratch_start sets scratch to a new folder and has cleanup (scratch_undo,
# unless the script defines its own) run at the end; Ctrl-C, kill -TERM
# and a hang-up end the script as an exit does.
#
# A kill that no trap sees (ctest's timeout, which stops and kills the
# test's whole tree of processes; kill -KILL) is met by a watcher that
# left that tree as it started, reparented to init: once the script has
# gone, it kills what the script left running (which ignores Ctrl-C, if
# started in the background) and the wine servers of the prefixes in the
# folder, undoes any mount in the folder and takes the folder away, with
# those servers' folders outside it. Should the watcher go too, the next
# run's sweep does it.
# Each folder is named userlist-test.*, and holds in .owner the identity
# of its script, and in .watcher that of its watcher: a process ID alone
# may be a new process's by then.
scratch_lib=${scratch_lib:-$(dirname "$0")/scratch.sh}

# scratch_stat PID FIELD: field FIELD of /proc/PID/stat, counted from the
# state (3), after the command's name, which may hold blanks.
scratch_stat() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f$(($2 - 2)); }

# scratch_id PID: the identity of process PID, its number and its start
# time (in clock ticks since boot).
scratch_id() { echo "$1 $(scratch_stat "$1" 22)"; }

# scratch_alive PID START: whether process PID is the one that started at
# START.
scratch_alive() { [ "$(scratch_stat "$1" 22)" = "$2" ]; }

scratch_mark() {
	[ "${USERLIST_TEST_RUN-}" = "$(scratch_id $$)" ] ||
		exec env USERLIST_TEST_RUN="$(scratch_id $$)" sh "$0" "$@"
}

# scratch_left ID: what the script of identity ID started and is still
# running. A wine server is left to end by itself, as another run's wine
# may be using it.
scratch_left() {
	for scratch_p in $(grep -lsxzF "USERLIST_TEST_RUN=$1" /proc/[0-9]*/environ | cut -d/ -f3); do
		case $(cat "/proc/$scratch_p/comm" 2>/dev/null) in wineserver*) ;; *) echo "$scratch_p" ;; esac
	done
}

# scratch_servers DIR: the wine servers of the prefixes in DIR, a case's
# own, killed, and their folders outside DIR taken away: Debian's wine
# makes, under /tmp (or TMPDIR), a folder that the prefix's file
# "wineserver" names, and in it the server's, named after the prefix's
# device and inode, where its lock stays once it has gone. A server whose
# prefix lies elsewhere (the run's shared one) is left alone.
scratch_servers() {
	scratch_killed=
	for scratch_p in $(grep -ls '^wineserver' /proc/[0-9]*/comm | cut -d/ -f3); do
		# A process that has gone since the listing has no environment.
		scratch_env=$(tr '\0' '\n' 2>/dev/null <"/proc/$scratch_p/environ") || continue
		scratch_prefix=$(printf '%s\n' "$scratch_env" | sed -n 's/^WINEPREFIX=//p')
		[ -n "$scratch_prefix" ] ||
			scratch_prefix=$(printf '%s\n' "$scratch_env" | sed -n 's/^HOME=//p')/.wine
		case $scratch_prefix in "$1"/*) ;; *) continue ;; esac
		kill -KILL "$scratch_p" 2>/dev/null && scratch_killed="$scratch_killed $scratch_p"
	done
	# Their folders go once they have: a kill does not wait.
	for _ in $(seq 50); do
		scratch_going=no
		for scratch_p in $scratch_killed; do
			! kill -0 "$scratch_p" 2>/dev/null || scratch_going=yes
		done
		[ $scratch_going = yes ] || break
		sleep 0.1
	done
	for scratch_f in $(find "$1" -name wineserver -type f 2>/dev/null); do
		scratch_name=$(cat "$scratch_f" 2>/dev/null)
		case $scratch_name in */*) continue ;; wine-?*) ;; *) continue ;; esac
		# shellcheck disable=SC2046,SC2183 # the device and inode, two words
		scratch_server=server-$(printf '%x-%x' $(stat -c '%d %i' "$(dirname "$scratch_f")"))
		for scratch_t in /tmp "${TMPDIR:-/tmp}"; do
			rm -f "$scratch_t/$scratch_name/$scratch_server/lock" "$scratch_t/$scratch_name/$scratch_server/socket"
			# The folder of servers stays while another's is in it.
			rmdir "$scratch_t/$scratch_name/$scratch_server" "$scratch_t/$scratch_name" 2>/dev/null || true
		done
	done
	return 0
}

# scratch_undo DIR: every mount under DIR undone, a dead FUSE mount too,
# the wine servers of its prefixes killed and their folders removed, then
# DIR removed, its .owner and .watcher last, so that a folder that
# could not be removed whole is still known for the sweep. Scripts under
# set -e run it, and the sweep, as they start and end, among other runs'
# processes and folders that come and go: no step of either may fail.
scratch_undo() {
	for scratch_m in $(awk -v top="$1/" 'index($2, top) == 1 { print $2 }' /proc/mounts | sort -r); do
		umount -l "$scratch_m" 2>/dev/null || fusermount3 -uz "$scratch_m" 2>/dev/null || true
	done
	scratch_servers "$1"
	find "$1" -mindepth 1 -maxdepth 1 ! -name .owner ! -name .watcher -exec rm -rf {} + 2>/dev/null || true
	[ -n "$(find "$1" -mindepth 1 -maxdepth 1 ! -name .owner ! -name .watcher 2>/dev/null)" ] ||
		rm -rf "$1"
}

# scratch_watch PID START DIR: once the script, process PID that started
# at START, has gone, what it left running is killed, and DIR goes, unless
# the script's cleanup took it.
scratch_watch() {
	scratch_id $$ >"$3/.watcher.new" && mv "$3/.watcher.new" "$3/.watcher"
	while scratch_alive "$1" "$2"; do sleep 1; done
	for scratch_try in 1 2 3 4 5 6 7 8 9 10; do
		# shellcheck disable=SC2046
		kill -KILL $(scratch_left "$1 $2") 2>/dev/null || true
		[ -e "$3" ] || return 0
		scratch_undo "$3"
		[ "$scratch_try" = 10 ] || sleep 1
	done
}

# scratch_sweep: the folders of this user whose script and watcher have
# both gone, left by a run that neither could clean up after.
scratch_sweep() {
	for scratch_d in "${TMPDIR:-/tmp}"/userlist-test.*; do
		[ -O "$scratch_d" ] && [ -f "$scratch_d/.owner" ] || continue
		# An identity is two numbers; one being written is not yet. A
		# folder whose cleanup takes it away meanwhile is passed over.
		scratch_owner=$(cat "$scratch_d/.owner" 2>/dev/null) || continue
		scratch_watcher=$(cat "$scratch_d/.watcher" 2>/dev/null) || scratch_watcher="0 0"
		case "$scratch_owner $scratch_watcher" in
		*[!0-9\ ]* | "") continue ;;
		esac
		[ "$(echo $scratch_owner | wc -w) $(echo $scratch_watcher | wc -w)" = "2 2" ] || continue
		# shellcheck disable=SC2086
		! scratch_alive $scratch_owner || continue
		# shellcheck disable=SC2086
		! scratch_alive $scratch_watcher || continue
		# shellcheck disable=SC2046
		kill -KILL $(scratch_left "$scratch_owner") 2>/dev/null || true
		scratch_undo "$scratch_d"
	done
}

scratch_start() {
	scratch_sweep
	scratch=$(mktemp -d "${TMPDIR:-/tmp}/userlist-test.XXXXXXXX") || exit 1
	scratch_id $$ >"$scratch/.owner.new" && mv "$scratch/.owner.new" "$scratch/.owner"
	trap 'cleanup' EXIT
	trap 'exit 129' HUP
	trap 'exit 130' INT
	trap 'exit 143' TERM
	# setsid -f forks: its child, the watcher, is orphaned at once, in a
	# session of its own, so that neither ctest's kill of the tree nor a
	# signal to the script's process group reaches it. It holds none of
	# the script's descriptors, which a reader may wait on, nor its mark.
	# shellcheck disable=SC2016,SC2046
	setsid -f env -u USERLIST_TEST_RUN sh -c '. "$0" && scratch_watch "$@"' "$scratch_lib" \
		$(scratch_id $$) "$scratch" </dev/null >/dev/null 2>&1 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-
}

cleanup() { scratch_undo "$scratch"; }
