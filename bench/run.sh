#!/bin/sh
# Times userlist against cat on user files of 10^3 to 10^7 records, with the
# page cache warm and the output going to /dev/null, and prints one table for
# each record length: records, userlist ms, cat ms, their ratio, userlist's
# peak resident KiB, and, from 10^5 records on, where the start of the
# process no longer hides it, userlist's time per record less the time of a
# run on an empty file.
#
#	bench/run.sh [BUILD_DIR] [MAX_POWER] [CODES]
#
# CODES are record-length codes (default "9 12 255": records of 180, 240 and
# 5100 bytes); files over 3 GB are left out. Needs hyperfine and GNU time
# (apt-get install hyperfine time) and a build with userlist and mkuserbbs
# in it (default: build). The files go to a scratch folder under ${TMPDIR:-/tmp}.
set -eu
build=$(cd "${1:-build}" && pwd)
max=${2:-7}
codes=${3:-9 12 255}
for tool in hyperfine /usr/bin/time; do
	command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (apt-get install hyperfine time)" >&2; exit 1; }
done

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

# median ms of a command run without a shell, its output to /dev/null
median_ms() {
	hyperfine -N --warmup 3 --runs "$1" --export-csv t.csv "$2" >/dev/null 2>&1
	awk -F, 'NR == 2 { printf "%.2f", $4 * 1000 }' t.csv
}

: >USER.BBS
empty=$(median_ms 30 "$build/userlist")

echo "empty file: $empty ms"
for code in $codes; do
	rec_len=$((code == 0 ? 180 : code * 20))
	echo
	echo "records of $rec_len bytes"
	printf '%10s %12s %10s %7s %10s %12s\n' records "userlist ms" "cat ms" ratio "peak KiB" "ns/record"
	power=3
	while [ "$power" -le "$max" ]; do
		records=$(awk "BEGIN { print 10 ^ $power }")
		[ $((records * rec_len)) -le 3000000000 ] || break
		"$build/mkuserbbs" -c "$code" -n "$records" >USER.BBS
		cat USER.BBS >/dev/null
		runs=$([ $((records * rec_len)) -ge 1000000000 ] && echo 5 || echo 15)
		ours=$(median_ms "$runs" "$build/userlist")
		theirs=$(median_ms "$runs" "cat USER.BBS")
		/usr/bin/time -v -o rss.txt "$build/userlist" >/dev/null 2>&1
		awk -F': ' '/Maximum resident set size/ { print $2 }' rss.txt >rss
		awk -v n="$records" -v a="$ours" -v b="$theirs" -v e="$empty" -v k="$(cat rss)" 'BEGIN {
			printf "%10d %12.2f %10.2f %7.2f %10d", n, a, b, a / b, k
			if (n >= 100000) printf " %12.2f\n", (a - e) * 1e6 / n; else printf " %12s\n", "-" }'
		power=$((power + 1))
	done
done
