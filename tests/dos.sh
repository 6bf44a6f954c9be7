#!/bin/sh
# End-to-end tests of USERLIST.COM under DOSBox. Each case is a folder of
# drive C with its user file; one DOSBox session runs the tool in each
# through RUN.COM, which keeps standard output, standard error and the exit
# status in files, as DOSBox's shell cannot; then each case is compared byte
# for byte with what is expected, with DOS's CR LF line ends. Each case has
# a minute of its own: one that takes longer is reported with DOSBox's log,
# and a new session goes on from the next.
#
#	dos.sh USERLIST.COM MKUSERBBS SOURCE_DIR RUN.COM USERLIST_ELF NM
#
# MKUSERBBS is the generator built for this machine; USERLIST_ELF is the
# tool as linked, before it became USERLIST.COM, whose symbols NM reads for
# where its heap begins. Needs dosbox, and mkfs.fat for the full drive;
# runs without a display.
#
# What only a real DOS does, RUN.COM does in its place, through the same
# calls of interrupt 21h that a real DOS answers: a handle opened for
# reading refuses writes, a bad sector fails a read, a write-protected disk
# fails every write, a full table of files refuses NUL, and a FAT32 file
# is 4 GiB less one byte long. The tool itself runs as it ships.
. "$(dirname "$0")/lib.sh"
run_com=$(abs "$4") elf=$5 nm=$6
command -v dosbox >/dev/null || lack_all "dosbox"
drive=$top/c
mkdir "$drive" && cp "$userlist" "$drive/USERLIST.COM" && cp "$run_com" "$drive/RUN.COM" || exit 1
batch=$drive/ALL.BAT
cases=0

crlf() { sed 's/$/\r/'; }

# dos_case NAME RUN_ARGS...: a new case, begun, and its folder, the current
# one, whose command in the session is RUN.COM with RUN_ARGS; want.out and
# want.err are written without CRs, and the run's status is expected to be
# 0.
dos_case() {
	cases=$((cases + 1))
	begin "$1"
	shift
	dir=$drive/C$cases
	mkdir "$dir" && cd "$dir" || { fail "no folder for the case"; exit 1; }
	printf '%s\n' "$name" >name.host
	echo "$lib_case" >case.host
	echo 0 >status.host
	: >want.out
	: >want.err
	# Where its lines begin in the batch, for a session that starts there.
	echo $(($(wc -l <"$batch") + 1)) >line.host
	printf 'cd \\C%s\r\n\\RUN.COM %s\r\n' "$cases" "$*" >>"$batch"
}

# with_env SETTING: the case's command runs with SETTING (NAME=value) set.
with_env() {
	# The last line of the batch is the case's command: SET goes before it
	# and is taken back after it.
	last=$(tail -n 1 "$batch")
	sed -i '$d' "$batch"
	printf 'set %s\r\n%s\r\nset %s=\r\n' "$1" "$last" "${1%%=*}" >>"$batch"
}

# Escape sequences, control bytes and high bytes in the texts.
controls() {
	record '\033]0;owned\007\033[2J' 'Line\rBreak\nHere' '\177\200\351\377x'
	record 'Bell\007\010\011Tab' '\033[1A\033[2KForged' 'caf\351 \302\240'
}

dos_case "example users" '\USERLIST.COM'
cp "$src/examples/USER.BBS" . && cp "$listing" want.out
end

for arg in w T - h dog x; do
	dos_case "level letter $arg" "\\USERLIST.COM $arg"
	cp "$src/examples/USER.BBS" .
	letter=$(printf '%s' "$arg" | cut -c1 | tr a-z A-Z)
	if [ "$arg" = x ]; then cp "$listing" want.out; else grep -e "^$letter " "$listing" >want.out; fi
	end
done

# Records of 180, 140, 240, 260 and 5100 bytes, a part of one at the end:
# the heap has room for 100 of the first ones, and for none of the last,
# which are read one at a time into the static buffer.
for code in 0 7 12 13 255; do
	dos_case "records of length code $code" '\USERLIST.COM'
	mkuserbbs -c $code -n 237 -t 11 >USER.BBS
	lines 237 | if [ $code = 7 ]; then sed 's/^./ /'; else cat; fi >want.out
	end
	# The second chunk of 100 records is read whole into the heap's first
	# block, the tool's longest read.
	[ $code != 0 ] || : >heap.host
done

dos_case "trailing part of a record" '\USERLIST.COM'
mkuserbbs -t 179 >USER.BBS && cp "$listing" want.out
end

dos_case "empty user file" '\USERLIST.COM'
: >USER.BBS
end

dos_case "file too short for the length code" '\USERLIST.COM'
mkuserbbs -n 0 -t 161 >USER.BBS
end

dos_case "no user file" '\USERLIST.COM'
open_error
echo 1 >status.host

dos_case "user file is a folder" '\USERLIST.COM'
mkdir USER.BBS
open_error
echo 1 >status.host

dos_case "more than 65,535 records" '\USERLIST.COM'
mkuserbbs -n 70000 >USER.BBS && lines 70000 >want.out
end

dos_case "control bytes in a file" '\USERLIST.COM'
controls >USER.BBS
{
	printf 'W \033]0;owned\007\033[2J       Line\rBreak\nHere          \177\200\351\377x         \r\n'
	printf 'W Bell\007\010\011Tab           \033[1A\033[2KForged           caf\351 \302\240       \r\n'
} >want.out.raw
end

# On the console each control byte shows as "?"; the screen is read back
# from video memory, each line without its trailing spaces.
dos_case "control bytes on the console" '/C \USERLIST.COM'
controls >USER.BBS
{
	printf 'W ?]0;owned??[2J       Line?Break?Here          ?\200\351\377x\n'
	printf 'W Bell???Tab           ?[1A?[2KForged           caf\351 \302\240\n'
} >want.out
end

# Standard handles closed in turn and together, and a table with a single
# free handle, the last or 3: the user file, opened for writing too, takes
# none of 0 to 2, and is never refused for want of a handle the guard kept.
# A closed standard output is the NUL device opened for reading, which
# refuses the listing: its report, and status 1.
for closed in /0 /1 /2 "/0 /1 /2" /F /F3; do
	dos_case "handles: $closed" "$closed \\USERLIST.COM"
	cp "$src/examples/USER.BBS" . && cp USER.BBS before
	case $closed in
	*1*)
		: >want.out.raw
		echo 1 >status.host
		case $closed in *2*) ;; *) write_error ;; esac
		;;
	*)
		cp "$listing" want.out
		case $closed in *2*) ;; *) end ;; esac
		;;
	esac
done

# A handle closed and NUL not to be had (/N: as when DOS's table of files
# is full): without a stand-in the user file could take the handle, so it
# is never opened; the report names NUL, on standard error where that is
# open, and the status is 1.
for closed in /0 /1 /2; do
	dos_case "handles: $closed, NUL refused" "/N $closed \\USERLIST.COM"
	cp "$src/examples/USER.BBS" . && cp USER.BBS before
	[ $closed = /2 ] || printf '\nFile I/O Error!\n\tError opening NUL\n' >want.err
	echo 1 >status.host
	echo 0 >opens.host
done

# The command tail as DOS gives it, byte for byte: many blanks or a tab
# before the letter, none at all (from a launcher, or USERLIST/W, whose
# first character is "/"), and many words, of which the first counts, up
# to the longest tail DOS has, of 63 words.
# tail_bytes NAME EXPECT FORMAT [ARGUMENT]: TAIL.TXT made by printf from
# FORMAT; EXPECT is the level letter listed, or all.
tail_bytes() {
	dos_case "command tail $1" '/T \USERLIST.COM'
	letter=$2
	shift 2
	printf "$@" >TAIL.TXT
	cp "$src/examples/USER.BBS" .
	if [ "$letter" = all ]; then cp "$listing" want.out; else grep -e "^$letter " "$listing" >want.out; fi
	end
}
# TEXT EXPECT: TEXT with its length before it and a CR after, as DOS has it.
tail_case() { tail_bytes "[$1]" "$2" "\\$(printf '%03o' ${#1})%s\r" "$1"; }
tail_case "$(printf '%40s' '')w" W
tail_case "$(printf '\t')h" H
tail_case w W
tail_case /W all
tail_case " $(printf 'x %.0s' $(seq 62))" all
tail_case "  s$(printf ' t%.0s' $(seq 55))" S
tail_case "$(printf ' e%.0s' $(seq 63))" E
tail_case "$(printf ' %.0s' $(seq 125))c" C
# The length counts, not the CR, up to 127 characters, whatever a
# launcher's length byte says: a CR within it ends the text; a letter past
# it does not count; a NUL is no blank, but an empty word of its own.
blanks() { printf ' %.0s' $(seq "$1"); }
tail_bytes "of length 0 before W CR" all '\000W\r'
tail_bytes "of length 126, W after it" all "\\176$(blanks 126)W"
tail_bytes "of length 127, W last" W "\\177$(blanks 126)W"
tail_bytes "of length 127, w before CR" W "\\177$(blanks 125)w\\r"
tail_bytes "of length 127, all W" W "\\177$(printf 'W%.0s' $(seq 127))"
tail_bytes "of length 200" W "\\310$(printf 'W%.0s' $(seq 127))"
tail_bytes "with a NUL" W '\003 \000W\r'
# A NUL is an empty word of its own, and 62 words are kept, the first of
# them counting: W and 126 NULs; 62 empty words, then W, which is not kept;
# 61, then a blank and W, the 62nd.
nuls() { printf '\\000%.0s' $(seq "$1"); }
tail_bytes "of W and 126 NULs" W "\\177W$(nuls 126)"
tail_bytes "of 62 NULs, then W" all "\\077$(nuls 62)W\\r"
tail_bytes "of 61 NULs, then a blank and W" W "\\077$(nuls 61) W\\r"

# The environment as ENV.TXT lays it out, in its order: the setting first
# or last, names that only begin like it or that it only begins like, a
# value longer than the 127 characters kept of it, none at all.
env_case() {
	dos_case "environment: $1" '/E \USERLIST.COM'
	shift
	printf '%s\r\n' "$@" >ENV.TXT
	cp "$src/examples/USER.BBS" .
}
refused_dos() {
	printf 'userlist: USERLIST_CODEPAGE=%s: not a code page; see CODE PAGES in the manual\n' "$1" >want.err
	echo 2 >status.host
}
env_case "the setting first" USERLIST_CODEPAGE=1252 'COMSPEC=Z:\COMMAND.COM' 'PATH=Z:\'
refused_dos 1252
env_case "near namesakes before it" XSERLIST_CODEPAGE=1252 USER=1252 USERLIST_CODEPAG=1252 \
	USERLIST_CODEPAGEX=1252 USERLIST_CODEPAGE=cp850
cp "$listing" want.out && end
env_case "near namesakes alone" XSERLIST_CODEPAGE=1252 USER=1 USERLIST_CODEPAGEX=1 'PATH=Z:\'
cp "$listing" want.out && end
long=$(printf 'L%.0s' $(seq 130))
env_case "a value of 130 characters" 'PATH=Z:\' "USERLIST_CODEPAGE=$long"
refused_dos "$(printf '%.127s' "$long")"
# A message after a longer one, in the memory that the longer one left.
env_case "a bad value after a longer one" USERLIST_CODEPAGE=7
refused_dos 7
env_case "empty" ""
cp "$listing" want.out && end
# Line feeds in a value, as a launcher's environment may hold them: the
# report writes the letter between them as a piece of its own.
lf=$(printf '\n.') && lf=${lf%.}
env_case "a value of LF A LF" "USERLIST_CODEPAGE=${lf}A${lf}"
refused_dos "${lf}A${lf}"
# Standard error on a disk that refuses every write: after the first that
# fails, no more, as each would be one more "Abort, Retry, Fail?" on a
# real DOS.
dos_case "standard error refuses every write" '/E /W:2 \USERLIST.COM'
printf '%s\r\n' "USERLIST_CODEPAGE=${lf}A${lf}" >ENV.TXT
cp "$src/examples/USER.BBS" .
echo 2 >status.host
echo 1 >writes.host
dos_case "standard error refuses every write, no user file" '/W:2 \USERLIST.COM'
echo 1 >status.host
echo 1 >writes.host

# The heap against the stack: the heap runs from the tool's end (read from
# the program as linked) up to a reserve below its stack, at the top of the
# segment of 64 KB. For chunks of 100 records and of 10, every record length
# whose chunk would end within the segment's last 8 KB, wherever the stack
# and its reserve lie there: the chunks that the heap holds, those that it
# does not, which are read one record at a time, and those that would
# reach into the stack but for the reserve.
program_end=$(( 0x$("$nm" -P "$elf" | awk '$1 == "_end" { print $3 }') ))
# near RECORDS: the length codes whose chunk of RECORDS ends there.
near() {
	code=$(( (0x10000 - 8192 - program_end) / (20 * $1) ))
	while [ $((program_end + code * 20 * $1)) -le $((0x10000)) ]; do
		echo $code
		code=$((code + 1))
	done
}
for code in $({ near 100 && near 10 && echo 255; } | sort -un); do
	dos_case "heap against the stack, length code $code" '\USERLIST.COM'
	mkuserbbs -c $code -n 237 -t 11 >USER.BBS && lines 237 >want.out
	end
done

# Nor does the command tail change what the heap holds: a tail of 127
# letters and no CR, its length byte past them, whose last word's NUL must
# end inside the tool's copy of the tail, beside the same case with none,
# for each of those lengths for chunks of 10. Reads fail inside record 15,
# so that the listing shows whether the heap held the chunk of 10 (10
# lines) or the records were read one at a time (14); the case with the
# tail lists as its twin does.
for code in $(near 10); do
	dos_case "heap with no tail, length code $code" "/X:$((14 * 20 * code + 3)) \\USERLIST.COM"
	mkuserbbs -c $code -n 30 >USER.BBS && lines 10 >want.out && lines 14 >want.alt
	read_error 15
	echo 1 >status.host
	twin=$cases
	dos_case "heap with a tail of 127 letters, length code $code" "/T /X:$((14 * 20 * code + 3)) \\USERLIST.COM"
	cp "$drive/C$twin/USER.BBS" . && printf "\\310$(printf 'x%.0s' $(seq 127))" >TAIL.TXT
	echo "$twin" >twin.host
done

# Standard output on a drive that fills, a floppy of 360 KB as drive D:
# the listing stops at the first write that fails, with its report and
# status 1.
mkfs=$(command -v mkfs.fat || echo /sbin/mkfs.fat)
floppy=
if [ -x "$mkfs" ] && "$mkfs" -C "$top/full.img" 360 >/dev/null; then
	floppy="imgmount d \"$top/full.img\" -t floppy"
	dos_case "standard output on a full drive" '/O:D:\OUT.TXT \USERLIST.COM'
	mkuserbbs -n 10000 >USER.BBS
	printf '\nFile I/O Error!\n\tError writing standard output\n' >want.err
	echo 1 >status.host
else
	begin "standard output on a full drive"
	lack "mkfs.fat (dosfstools)"
fi

# A disk that fails every read from byte 1,400,007 on, as DOS fails a
# read of a bad sector: the lines of the chunks before it, and the report
# with the number of the first record it did not deliver.
dos_case "read fails at record 7778" '/X:1400007 \USERLIST.COM'
mkuserbbs -n 8000 >USER.BBS && lines 7700 >want.out
printf '\nFile I/O Error!\n\tError reading USER.BBS (7778)\n' >want.err
echo 1 >status.host
dos_case "read fails at record 70001" '/X:1400007 \USERLIST.COM'
mkuserbbs -c 1 -n 71000 >USER.BBS
# Records of 20 bytes hold only the first text, and no level; byte 161 of
# the file, the length code, is the second of the ninth record's.
lines 70000 | cut -c3-22 | awk '{ printf "  %s %24s %14s\n", $0, "", "" }' |
	sed '9s/^\(...\)./\1\x01/' >want.out
printf '\nFile I/O Error!\n\tError reading USER.BBS (70001)\n' >want.err
echo 1 >status.host

# A FAT32 file of 4 GiB less one byte, whose last read begins at FFFFFFFFh
# and finds its end: 100 records of level 12, which a read past them
# leaves in the chunk, over and over, none of them of level D.
dos_case "file of 4 GiB less one byte" '/G \USERLIST.COM D'
for i in $(seq 100); do
	field "User $i" 36 && field 'Far Away' 57 && field "$i" 47 && printf '\014' && head -c 39 /dev/zero
done >USER.BBS
end

dos_case "a bad code page" '\USERLIST.COM'
with_env USERLIST_CODEPAGE=1252
cp "$src/examples/USER.BBS" .
printf 'userlist: USERLIST_CODEPAGE=1252: not a code page; see CODE PAGES in the manual\n' >want.err
echo 2 >status.host

dos_case "a code page, bytes unchanged" '\USERLIST.COM'
with_env USERLIST_CODEPAGE=cp850
cp "$src/examples/USER.BBS" . && cp "$listing" want.out
end

# A file that may not be written: DOSBox cannot set the read-only attribute
# of a file on a folder of the host, but gives a file that its user may not
# write as one that cannot be opened for writing.
dos_case "user file that may not be written" '\USERLIST.COM'
readonly_dir=$dir readonly_case=$lib_case
cp "$src/examples/USER.BBS" . && chmod 444 USER.BBS
open_error
echo 1 >status.host

printf 'exit\r\n' >>"$batch"
cat >"$top/dosbox.conf" <<EOF
[sdl]
output=surface
[cpu]
cycles=max
[autoexec]
mount c "$drive"
$floppy
c:
GO.BAT
EOF

# Root may write any file, and DOSBox with it: the session runs as an
# unprivileged user, who may write everything but the read-only file.
mkdir "$top/home"
as_other && other_enters "$top" || lack_all "$other_lacks"
if [ -n "$as_other" ]; then
	chmod 755 "$top" && chown -R 65534:65534 "$drive" "$top/home"
	[ ! -f "$top/full.img" ] || chown 65534:65534 "$top/full.img"
	chown 0:0 "$readonly_dir/USER.BBS"
fi
$as_other sh -c "test ! -w '$readonly_dir/USER.BBS'" ||
	{ resume "$readonly_case"; fail "cannot run DOSBox as a user who may not write USER.BBS"; }

# session FIRST: DOSBox runs the cases from FIRST on, in the background.
session() {
	tail -n +"$(cat "$drive/C$1/line.host")" "$batch" >"$drive/GO.BAT"
	(cd "$top" && exec $as_other env HOME="$top/home" SDL_VIDEODRIVER=dummy \
		SDL_AUDIODRIVER=dummy dosbox -conf dosbox.conf -noconsole -exit >>dosbox.log 2>&1) &
	box=$!
}
# Each case has a minute from the end of the one before, or from the start
# of its session; one that takes longer is stopped, with DOSBox's log kept,
# and the next session begins after it.
i=1
session 1
while [ $i -le "$cases" ]; do
	waited=0
	while [ ! -f "$drive/C$i/STATUS.TXT" ] && [ $waited -lt 600 ] && kill -0 $box 2>/dev/null; do
		sleep 0.1
		waited=$((waited + 1))
	done
	if [ ! -f "$drive/C$i/STATUS.TXT" ]; then
		if kill -0 $box 2>/dev/null; then
			echo "timed out after 60 s" >"$drive/C$i/TIMEOUT.host"
			kill $box
		else
			echo "DOSBox ended before it" >"$drive/C$i/TIMEOUT.host"
		fi
		wait $box
		echo "DOSBox's log, case C$i: $(cat "$drive/C$i/name.host")"
		sed 's/^/	/' "$top/dosbox.log"
		: >"$top/dosbox.log"
		[ $i = "$cases" ] || session $((i + 1))
	fi
	i=$((i + 1))
done
wait $box

for i in $(seq "$cases"); do
	cd "$drive/C$i" || exit 1
	resume "$(cat case.host)"
	if [ -f TIMEOUT.host ]; then
		fail "did not finish: $(cat TIMEOUT.host)"
		continue
	fi
	if [ -f SCREEN.TXT ]; then mv SCREEN.TXT got.out; else mv OUT.TXT got.out 2>/dev/null || : >got.out; fi
	mv ERR.TXT got.err 2>/dev/null || : >got.err
	status=$(cat STATUS.TXT 2>/dev/null || echo "none: the case did not run")
	crlf <want.out >want.crlf && mv want.crlf want.out
	[ ! -f want.out.raw ] || mv want.out.raw want.out
	crlf <want.err >want.crlf && mv want.crlf want.err
	# Either of two listings, or what a twin case gave.
	[ ! -f want.alt ] || ! crlf <want.alt | cmp -s - got.out || crlf <want.alt >want.out
	if [ -f twin.host ]; then
		twin=$drive/C$(cat twin.host)
		cp "$twin/got.out" want.out && cp "$twin/got.err" want.err && cp "$twin/STATUS.TXT" status.host
	fi
	raw=1
	expect "$(cat status.host)"
	[ ! -f before ] || cmp -s USER.BBS before || fail "USER.BBS was changed"
	# The heap begins at or after the program's end, on an even offset.
	if [ -f heap.host ]; then
		at=$(cat READ.TXT 2>/dev/null || echo 0)
		[ "$at" -ge $program_end ] && [ $((at % 2)) = 0 ] ||
			fail "the heap's first block lies at $at, before the program's end ($program_end) or odd"
	fi
	if [ -f writes.host ] && [ "$(cat WRITES.TXT 2>/dev/null)" != "$(cat writes.host)" ]; then
		fail "$(cat WRITES.TXT 2>/dev/null || echo no) writes to the failing handle, not $(cat writes.host)"
	fi
	if [ -f opens.host ] && [ "$(cat OPENS.TXT 2>/dev/null)" != "$(cat opens.host)" ]; then
		fail "$(cat OPENS.TXT 2>/dev/null || echo no) files opened, not $(cat opens.host)"
	fi
done
summary dos
