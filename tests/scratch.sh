# A scratch folder that goes with the script however the script ends.
# Sourced by a script in this folder: scratch_start sets scratch to a new
# folder and has cleanup (rm -rf, unless the script defines its own) run at
# the end. Ctrl-C, kill -TERM and a hang-up end the script as an exit does,
# so that cleanup runs. A kill that no trap sees (ctest's timeout, which
# stops and kills the test's whole tree of processes; kill -KILL) is met by
# a watcher that left that tree as it started, reparented to init: once
# the script has gone, it undoes any mount in the folder and takes the
# folder away. Should the watcher go too, the next run's sweep does it.
#
# Each folder is named userlist-test.*, and holds in .owner the process
# ID and start time of its script, and in .watcher those of its watcher:
# a process ID alone may be a new process's by then.

# scratch_stat PID FIELD: field FIELD of /proc/PID/stat, counted from the
# state (3), after the command's name, which may hold blanks.
scratch_stat() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f$(($2 - 2)); }

# scratch_alive PID START: whether process PID is the one that started at
# START (in clock ticks since boot, as /proc has it).
scratch_alive() {
	[ "$(scratch_stat "$1" 22)" = "$2" ]
}

# scratch_undo DIR: every mount under DIR undone, a dead FUSE mount too,
# then DIR removed, its .owner and .watcher last, so that a folder that
# could not be removed whole is still known for the sweep.
scratch_undo() {
	for scratch_m in $(awk -v top="$1/" 'index($2, top) == 1 { print $2 }' /proc/mounts | sort -r); do
		umount -l "$scratch_m" 2>/dev/null || fusermount3 -uz "$scratch_m" 2>/dev/null
	done
	find "$1" -mindepth 1 -maxdepth 1 ! -name .owner ! -name .watcher -exec rm -rf {} + 2>/dev/null
	[ -n "$(find "$1" -mindepth 1 -maxdepth 1 ! -name .owner ! -name .watcher 2>/dev/null)" ] ||
		rm -rf "$1"
}

# scratch_watch OWNER START GROUP DIR: once the process OWNER that started
# at START has gone, what is left of its process group GROUP (none if
# empty), where the script led one, is killed, as a script killed alone
# leaves its children writing in DIR; then DIR goes. A group's number is
# not given to a new process while the group has members, and a new
# process under the owner's number is told by its start time.
scratch_watch() {
	echo "$$ $(scratch_stat $$ 22)" >"$4/.watcher.new" && mv "$4/.watcher.new" "$4/.watcher"
	while scratch_alive "$1" "$2"; do sleep 1; done
	if [ -n "$3" ] && [ ! -d "/proc/$3" ]; then kill -KILL -"$3" 2>/dev/null; fi
	for scratch_try in 1 2 3 4 5 6 7 8 9 10; do
		scratch_undo "$4"
		[ -e "$4" ] || return 0
		sleep 1
	done
}

# scratch_sweep: the folders of this user whose script and watcher have
# both gone, left by a run that neither could clean up after.
scratch_sweep() {
	for scratch_d in "${TMPDIR:-/tmp}"/userlist-test.*; do
		[ -O "$scratch_d" ] && [ -f "$scratch_d/.owner" ] || continue
		# shellcheck disable=SC2046
		! scratch_alive $(cat "$scratch_d/.owner") || continue
		# shellcheck disable=SC2046
		[ ! -f "$scratch_d/.watcher" ] || ! scratch_alive $(cat "$scratch_d/.watcher") || continue
		scratch_undo "$scratch_d"
	done
}

scratch_start() {
	scratch_sweep
	scratch=$(mktemp -d "${TMPDIR:-/tmp}/userlist-test.XXXXXXXX") || exit 1
	scratch_me="$$ $(scratch_stat $$ 22)"
	echo "$scratch_me" >"$scratch/.owner"
	scratch_group=
	[ "$(scratch_stat $$ 5)" != $$ ] || scratch_group=$$
	trap 'cleanup' EXIT
	trap 'exit 129' HUP
	trap 'exit 130' INT
	trap 'exit 143' TERM
	# setsid -f forks: its child, the watcher, is orphaned at once, in a
	# session of its own, so that neither ctest's kill of the tree nor a
	# signal to the script's process group reaches it. It holds none of
	# the script's descriptors, which a reader may wait on.
	# shellcheck disable=SC2016,SC2086
	setsid -f sh -c '. "$0" && scratch_watch "$@"' "$(dirname "$0")/scratch.sh" \
		$scratch_me "$scratch_group" "$scratch" \
		</dev/null >/dev/null 2>&1 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-
}

cleanup() { rm -rf "$scratch"; }
