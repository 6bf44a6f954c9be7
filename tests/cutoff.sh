#!/bin/sh
# A script cut off leaves nothing: one that makes its scratch folder with
# scratch.sh, as the end-to-end scripts do, and leaves in the background a
# child writing in it and another waiting, is cut off in each way a run may
# be: as ctest's timeout does (every process of its tree stopped, then
# killed), by kill -KILL of the script alone, by kill -TERM, and by Ctrl-C
# (SIGINT to its process group). Each time, within ten seconds, its folder
# must be gone and nothing it started left running.
#
#	cutoff.sh
set -u
tests=$(cd "$(dirname "$0")" && pwd)
. "$tests/scratch.sh"
scratch_mark "$@"
scratch_start
# The script cut off makes its folder in this one, where nothing else does,
# and writes the folder's name to the file its argument names.
export TMPDIR="$scratch"
victim=$scratch/victim.sh
cat >"$victim" <<EOF
echo \$\$ >"\$1.pid"
scratch_lib='$tests/scratch.sh'
. "\$scratch_lib"
scratch_mark "\$@"
scratch_start
echo "\$scratch" >"\$1.new" && mv "\$1.new" "\$1"
(for _ in \$(seq 1000); do : >"\$scratch/busy"; sleep 0.1; done) &
sleep 100 &
wait
EOF
failed=0

# tree PID: PID and every process below it, as ctest finds them.
tree() {
	echo "$1"
	for tree_child in $(ps -eo pid=,ppid= | awk -v p="$1" '$2 == p { print $1 }'); do
		tree "$tree_child"
	done
}

# cut_off WAY: the script started, and cut off in WAY once its folder is
# there.
cut_off() {
	rm -f "$scratch/folder" "$scratch/folder.id" "$scratch/folder.pid"
	# The cut comes from the background, once the script has written its
	# folder's name; the script runs in the foreground, so that SIGINT
	# reaches it (a command started in the background ignores it), in a
	# session and process group of its own.
	(
		# A busy machine may take its time; a script that never gets
		# there is ended, and the case fails.
		for _ in $(seq 600); do [ -s "$scratch/folder" ] && break; sleep 0.1; done
		if [ ! -s "$scratch/folder" ]; then
			kill -KILL -"$(cat "$scratch/folder.pid")"
			exit 1
		fi
		cp "$(cat "$scratch/folder")/.owner" "$scratch/folder.id"
		pid=$(cut -d' ' -f1 "$scratch/folder.id")
		case $1 in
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
	setsid sh "$victim" "$scratch/folder" 2>/dev/null
	if ! wait "$cutter"; then
		echo "FAIL: cut off by $1: the script made no scratch folder within a minute"
		failed=$((failed + 1))
		return
	fi
	folder=$(cat "$scratch/folder")
	id=$(cat "$scratch/folder.id")
	for _ in $(seq 100); do
		[ -e "$folder" ] || [ -n "$(scratch_left "$id")" ] || break
		sleep 0.1
	done
	if [ -e "$folder" ]; then
		echo "FAIL: cut off by $1: its scratch folder is left"
		failed=$((failed + 1))
	fi
	if [ -n "$(scratch_left "$id")" ]; then
		echo "FAIL: cut off by $1: what it started is left running: $(scratch_left "$id" | xargs ps -o args= -p)"
		# shellcheck disable=SC2046
		kill -KILL $(scratch_left "$id")
		failed=$((failed + 1))
	fi
}

for way in tree kill term ctrl-c; do cut_off $way; done
echo "cutoff: $((4 - failed)) passed, $failed failed, 0 skipped"
[ $failed = 0 ]
