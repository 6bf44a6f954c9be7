#!/bin/sh
# End-to-end tests of USERLIST.COM under DOSBox. Each case is a folder of
# drive C with its user file; one DOSBox session runs the tool in each
# through RUN.COM, which keeps standard output, standard error and the exit
# status in files, as DOSBox's shell cannot; then each case is compared byte
# for byte with what is expected, with DOS's CR LF line ends.
#
#	dos.sh USERLIST.COM MKUSERBBS SOURCE_DIR RUN.COM
#
# MKUSERBBS is the generator built for this machine. Needs dosbox; runs
# without a display.
. "$(dirname "$0")/lib.sh"
run_com=$(abs "$4")
command -v dosbox >/dev/null || lack_all "dosbox"
drive=$top/c
mkdir "$drive" && cp "$userlist" "$drive/USERLIST.COM" && cp "$run_com" "$drive/RUN.COM" || exit 1
batch=$drive/ALL.BAT
cases=0

crlf() { sed 's/$/\r/'; }

# dos_case NAME RUN_ARGS...: a new case folder, the current one, whose
# command in the session is RUN.COM with RUN_ARGS; want.out and want.err are
# written without CRs, and the run's status is expected to be 0.
dos_case() {
	cases=$((cases + 1))
	name=$1
	shift
	dir=$drive/C$cases
	mkdir "$dir" && cd "$dir" || exit 1
	printf '%s\n' "$name" >name.host
	echo 0 >status.host
	: >want.out
	: >want.err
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

# Standard output closed: the user file, opened for writing too, must not
# take its handle. DOSBox lets the NUL device that stands in for it be
# written, so the listing is lost without a report.
dos_case "standard output closed" '/1 \USERLIST.COM'
cp "$src/examples/USER.BBS" . && cp USER.BBS before
: >want.out.raw
end

dos_case "a bad code page" '\USERLIST.COM'
with_env USERLIST_CODEPAGE=1252
cp "$src/examples/USER.BBS" .
printf 'userlist: USERLIST_CODEPAGE=1252: not a code page; 437, 850, 852, 866 or raw\n' >want.err
echo 2 >status.host

dos_case "a code page, bytes unchanged" '\USERLIST.COM'
with_env USERLIST_CODEPAGE=cp850
cp "$src/examples/USER.BBS" . && cp "$listing" want.out
end

# A file that may not be written: DOSBox cannot set the read-only attribute
# of a file on a folder of the host, but gives a file that its user may not
# write as one that cannot be opened for writing.
dos_case "user file that may not be written" '\USERLIST.COM'
readonly_dir=$dir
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
c:
ALL.BAT
EOF

# Root may write any file, and DOSBox with it: the session runs as an
# unprivileged user, who may write everything but the read-only file.
as_user=
mkdir "$top/home"
if [ "$(id -u)" = 0 ]; then
	as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
	chmod 755 "$top" && chown -R 65534:65534 "$drive" "$top/home"
	chown 0:0 "$readonly_dir/USER.BBS"
fi
$as_user sh -c "test ! -w '$readonly_dir/USER.BBS'" ||
	fail "cannot run DOSBox as a user who may not write USER.BBS"
(cd "$top" && $as_user env HOME="$top/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
	timeout 120 dosbox -conf dosbox.conf -noconsole -exit >dosbox.log 2>&1)

for i in $(seq "$cases"); do
	cd "$drive/C$i" || exit 1
	name=$(cat name.host)
	if [ -f SCREEN.TXT ]; then mv SCREEN.TXT got.out; else mv OUT.TXT got.out 2>/dev/null || : >got.out; fi
	mv ERR.TXT got.err 2>/dev/null || : >got.err
	status=$(cat STATUS.TXT 2>/dev/null || echo "none: the case did not run")
	crlf <want.out >want.crlf && mv want.crlf want.out
	[ ! -f want.out.raw ] || mv want.out.raw want.out
	crlf <want.err >want.crlf && mv want.crlf want.err
	raw=1
	expect "$(cat status.host)"
	[ ! -f before ] || cmp -s USER.BBS before || fail "USER.BBS was changed"
done
summary dos
