#!/bin/sh
# End-to-end tests on a failing disk: every case is laid out first, a
# generated user file whose reads fail from a chosen byte on; one mount of
# faultfs then serves them all, each in a folder of its own; userlist
# runs in each, and standard output, standard error and exit status are
# compared byte for byte with what is expected, and nothing may have tried
# to write the user file.
#
#	disk.sh USERLIST MKUSERBBS SOURCE_DIR USERLIST_TAKE10 USERLIST_TAKE1 FAULTFS
#
# USERLIST_TAKE10 and USERLIST_TAKE1 are builds of userlist whose heap
# refuses the request for 100 records, and both requests; FAULTFS is the
# failing disk, built for this machine where libfuse3 is. Needs /dev/fuse,
# open to the user who runs it, and root or fusermount3 (package fuse3);
# where a mount is refused, the disk is missing, as it is without them; a
# disk that mounts and does not work fails.
# In a mount namespace of its own, so that the disk's mount ends with the
# run however it ends: root's, or an ordinary user's in a user namespace
# where the user is root, as a kernel lets anyone mount FUSE there. Not
# under wine, whose server, outside, opens the files: there, and where no
# namespace may be had, the mount is the machine's, undone at the end or,
# should the run be killed, by the scratch folder's watcher (scratch.sh).
case $1 in *.exe) USERLIST_DISK_ALONE=no ;; esac
if [ -z "${USERLIST_DISK_ALONE-}" ]; then
	if [ "$(id -u)" = 0 ]; then alone="unshare --mount"; else alone="unshare --user --map-root-user --mount"; fi
	! $alone --propagation private true 2>/dev/null ||
		exec env USERLIST_DISK_ALONE=1 $alone --propagation private sh "$0" "$@"
fi
. "$(dirname "$0")/lib.sh"
faultfs=$6
[ -x "$faultfs" ] || lack_all "libfuse3 for the failing disk (apt-get install libfuse3-dev pkg-config)"
[ -r /dev/fuse ] && [ -w /dev/fuse ] || lack_all "a /dev/fuse that this user may open"
[ "$(id -u)" = 0 ] || command -v fusermount3 >/dev/null || lack_all "fusermount3 (package fuse3)"
for build in "$4" "$5"; do
	cp "$build" "$top/" && chmod 755 "$top/$(basename "$build")"
done
take100=$userlist take10=$top/$(basename "$4") take1=$top/$(basename "$5")
mounted=
cleanup() {
	[ -z "$mounted" ] || umount "$mounted" 2>/dev/null || fusermount3 -u "$mounted" 2>/dev/null
	rm -rf "$top"
}
cases=$top/cases
mkdir "$cases"

# lay_out NAME: a new case, begun, and its folder, the current one, for its
# fixture and what is expected. A set-up that fails is the case's failure,
# and the case is not run: its folder has no command.
lay_out() {
	begin "$1"
	dir=$cases/$lib_case
	mkdir "$dir" && cd "$dir" || { fail "no folder for the case"; cd "$cases" || exit 1; }
	: >want.out
	: >want.err
}

# on_disk FAIL_AT STATUS BUILD ARGS...: BUILD is to run with ARGS on the
# disk that serves ./fixture, failing from byte FAIL_AT on. USERLIST_OUT,
# when set, is where its standard output goes, not got.out.
on_disk() {
	echo "$1" >fail_at
	echo "$2" >want.status
	echo "${USERLIST_OUT-}" >out
	shift 2
	printf '%s\n' "$@" >command
}

# fault NAME CODE RECORDS TRAIL FAIL_AT BUILD [LEVEL]: the listing of a file of
# RECORDS generated records of length code CODE and TRAIL bytes more, on a
# disk whose reads fail from byte FAIL_AT on, by the build of userlist whose
# chunk holds BUILD records.
fault() {
	lay_out "$1"
	code=$2 records=$3 trail=$4 fail_at=$5 capacity=$6 level=${7-}
	rec_len=$((code == 0 ? 180 : code * 20))
	# Cases of one layout share one run of the generator: under wine on a
	# busy machine, each start of a program costs seconds. A layout whose
	# run failed fails each of its cases.
	layout=$top/fixture.$code.$records.$trail
	if [ ! -f "$layout" ] && [ ! -f "$layout.failed" ]; then
		mkuserbbs -c "$code" -n "$records" -t "$trail" >"$layout.new" &&
			mv "$layout.new" "$layout" || : >"$layout.failed"
	elif [ -f "$layout.failed" ]; then
		fail "the generator failed for this layout, so the case's user file is not made"
	fi
	if [ ! -f "$layout" ] || ! cp "$layout" fixture || ! cp fixture before; then
		case_failed || fail "the case's user file is not made"
		rm -f fixture
		return
	fi
	size=$((records * rec_len + trail))
	# The records of whole chunks before the one the fault lies in are
	# listed; the report names the record that holds the faulty byte.
	if [ "$fail_at" -ge "$size" ]; then
		listed=$records
		end
		want_status=0
	else
		listed=$((fail_at / rec_len / capacity * capacity))
		read_error $((fail_at / rec_len + 1))
		want_status=1
	fi
	# Records shorter than 142 bytes have no room for a level.
	lines "$listed" | if [ "$rec_len" -lt 142 ]; then sed 's/^./ /'; else cat; fi |
		if [ -n "$level" ]; then grep "^$(echo "$level" | tr a-z A-Z) "; else cat; fi >want.out
	eval "bin=\$take$capacity"
	on_disk "$fail_at" "$want_status" "$bin" $level
}

r=180 first=$((237 * 180 + 50))
#	case					code	records	trail	fail_at			chunk	level
fault "fault inside the first 240 bytes"	9	300	0	100			100
fault "fault at byte 161"			9	300	0	161			100
fault "fault at byte 240"			9	300	0	240			100
fault "fault one byte before a chunk"		9	300	0	$((100 * r - 1))	100
fault "fault at a chunk's first byte"		9	300	0	$((100 * r))		100
fault "fault one byte into a chunk"		9	300	0	$((100 * r + 1))	100
fault "fault after 37 records of chunk 3"	9	300	0	$first			100
fault "fault in the last record"		9	300	0	$((299 * r + 90))	100
fault "fault in a trailing part of a record"	9	300	100	$((300 * r + 50))	100
fault "fault just past the end"			9	300	100	$((300 * r + 100))	100
fault "fault far into 30,000 records"		9	30000	0	$((25678 * r + 3))	100
fault "fault with a level letter"		9	300	0	$first			100	w
fault "fault in records of 140 bytes"		7	300	0	$((237 * 140 + 50))	100
fault "fault in records of 240 bytes"		12	300	0	$((237 * 240 + 50))	100
fault "fault in records of 260 bytes"		13	300	0	$((237 * 260 + 50))	100
fault "fault in records of 5100 bytes"		255	300	0	$((237 * 5100 + 50))	100
fault "fault at a chunk of 10's first byte"	9	300	0	$((230 * r))		10
fault "fault inside a chunk of 10"		9	300	0	$first			10
fault "fault at a record's first byte, one record a read"	9	300	0	$((230 * r))	1
fault "fault inside a record, one record a read"	9	300	0	$first			1
fault "fault at byte 161, one record a read"	9	300	0	161			1

# A fault past 2^31 bytes, which a 32-bit system reaches only with 64-bit
# file offsets: a sparse file of zeros, users of level 0, with a user of
# level 3 before the fault and one after it.
lay_out "fault past 2^31 bytes"
fail_at=$(((1 << 31) + 1000))
# The user after the fault is not listed.
if mkuserbbs -n 1 >fixture && far fixture $((fail_at / 180 + 3)) && : >want.out &&
	far fixture $((fail_at / 180 - 150)) && truncate -s $((fail_at + 100000)) fixture; then
	read_error $((fail_at / 180 + 1))
	on_disk "$fail_at" 1 "$userlist" w
else
	case_failed || fail "the case's user file is not made"
	rm -f fixture
fi

# A read that fails while standard output refuses every write: the lines
# held are written out first, so the write's report comes before the
# read's.
lay_out "fault with standard output full"
if mkuserbbs -n 2100 >fixture; then
	write_error
	read_error 151
	USERLIST_OUT=/dev/full on_disk 27007 1 "$userlist"
else
	rm -f fixture
fi

# The disk serves the cases laid out whole, with a fixture and a command;
# it is ready once the last of them is there.
last=
for i in $(seq "$lib_cases"); do [ ! -f "$cases/$i/command" ] || last=$i; done
[ -n "$last" ] || { summary disk; exit; }

# One mount for every case, ready when each case's file is there.
mkdir "$top/disk"
"$faultfs" "$cases" "$top/disk" >"$top/faultfs.out" 2>&1 &
disk=$!
ready=no
for _ in $(seq 600); do
	[ -f "$top/disk/$last/USER.BBS" ] && ready=yes && break
	kill -0 $disk 2>/dev/null || break
	sleep 0.1
done
if [ $ready = no ] && ! kill -0 $disk 2>/dev/null && { wait $disk; [ $? = 3 ]; }; then
	lack_all "a FUSE mount (refused here: $(head -n 1 "$top/faultfs.out"))"
elif [ $ready = no ]; then
	cat "$top/faultfs.out"
	for i in $(seq "$lib_cases"); do
		resume "$i"
		fail "not run: the failing disk cannot be mounted"
	done
	summary disk
	exit
fi
mounted=$top/disk

for i in $(seq "$lib_cases"); do
	resume "$i"
	# A case whose set-up failed has its failure already.
	[ -f "$cases/$i/command" ] || { case_failed || fail "laid out without a command"; continue; }
	cd "$cases/$i" || exit 1
	out=$(cat out)
	for try in 1 2 3; do
		# A run that hangs is stopped at its time limit (lib.sh) and
		# named with what the disk gave it.
		# shellcheck disable=SC2046
		(cd "$top/disk/$i" && $wrap $(cat "$cases/$i/command") \
			>"${out:-$cases/$i/got.out}" 2>"$cases/$i/got.err" </dev/null)
		status=$?
		not_started && [ -z "$out" ] && [ $try != 3 ] || break
		echo "note: $name: wine did not start the tool; started again"
	done
	expect "$(cat want.status)" ${out:+err}
	# What the disk gave, for a case that went wrong.
	! case_failed || sed 's/^/	disk: /' reads.log 2>/dev/null | tail -n 12
	[ ! -s disk.log ] || fail "the user file was written: $(cat disk.log)"
	[ ! -f before ] || cmp -s fixture before || fail "the fixture changed"
done
umount "$top/disk" 2>/dev/null || fusermount3 -u "$top/disk"
mounted=
wait $disk

summary disk
