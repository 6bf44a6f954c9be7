#!/bin/sh
# CI's own checks, which take a moment: its summary, on logs made up for
# each way that a run ends, names the step where it failed and each suite
# not run once; and no ctest runs without tests (--no-tests=error, or
# noTestsAction in a test preset), as one that finds none passes.
#
#	sh .ci/selftest.sh
set -u
cd "$(dirname "$0")/.." || exit 1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/selftest.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
failed=0

# case NAME STATUS: the summary of the log on standard input, for a run
# that ended with STATUS, against the lines of $want.
case_() {
	cat >"$tmp/log"
	bash .ci/run --summary "$tmp/log" "$2" >"$tmp/got"
	printf '%s\n' "$want" | diff - "$tmp/got" >"$tmp/diff" ||
		{ echo "FAIL: summary: $1"; cat "$tmp/diff"; failed=$((failed + 1)); }
}
counts='Debian testing, not gating: 0 passed, 0 failed, 0 skipped
0 passed, 0 failed, 0 skipped'

want="$counts
CI FAILED (status 100) before its first step"
case_ "a failure before the first step" 100 <<'LOG'
E: Unable to locate package nothing
LOG

want="== build and test: 100% tests passed, 0 tests failed out of 5
Debian testing, not gating: 0 passed, 0 failed, 0 skipped
4 passed, 0 failed, 1 skipped
CI FAILED (status 1) in: == qemu's programs and handlers"
case_ "a failure in a step with no parts, counts before it" 1 <<'LOG'
== build and test
100% tests passed, 0 tests failed out of 5
The following tests did not run:
	  3 - disk (Skipped)
== fuzzing
Done 100 runs in 60 second(s)
== qemu's programs and handlers
qemu.sh: no qemu handlers in qemu-user-static, nor in qemu-user
LOG

want="not run: aarch64 with qemu's handlers registered: no namespace here has handlers of its own (binfmt.sh says why, above)
not run: foreign trixie: a_armel.deb: the mirror lacks trixie's base packages for armel: 404
$counts
CI FAILED (status 1) in: == foreign trixie: b_s390x.deb: debootstrap --variant=minbase --arch=s390x trixie
  FAIL: foreign trixie: b_s390x.deb: debootstrap"
case_ "a failure in a part, after a suite not run, each listed once" 1 <<'LOG'
== aarch64
binfmt.sh: not run: this kernel gives a user namespace no binfmt_misc of its own (Linux 6.7 on)
not run: aarch64 with qemu's handlers registered: no namespace here has handlers of its own (binfmt.sh says why, above)
== aarch64 took 100 s
== foreign
== foreign trixie: a_armel.deb: debootstrap --variant=minbase --arch=armel trixie
not run: foreign trixie: a_armel.deb: the mirror lacks trixie's base packages for armel: 404
== foreign trixie: b_s390x.deb: debootstrap --variant=minbase --arch=s390x trixie
FAIL: foreign trixie: b_s390x.deb: debootstrap
foreign trixie: failed: b_s390x.deb
LOG

want="== fresh bookworm: lintian a_armhf.deb: sh tests/lintian.sh ../a_armhf.deb: 100% tests passed, 0 tests failed out of 1
Debian testing, not gating: 0 passed, 0 failed, 0 skipped
1 passed, 0 failed, 0 skipped
CI FAILED (status 1) in: == fresh bookworm, after == fresh bookworm: lintian a_armhf.deb: sh tests/lintian.sh ../a_armhf.deb had ended
  FAIL: fresh bookworm: armhf"
case_ "a failure after the step's last part ended, with its part that failed" 1 <<'LOG'
== fresh bookworm
== fresh bookworm: armhf: sh tools/deps.sh armhf && cmake --workflow --preset armhf
FAIL: fresh bookworm: armhf
== fresh bookworm: lintian a_armhf.deb: sh tests/lintian.sh ../a_armhf.deb
100% tests passed, 0 tests failed out of 1
== fresh bookworm: lintian a_armhf.deb took 3 s
fresh bookworm: failed: armhf
LOG

want="== fresh bookworm: quick start, the tests: ctest: 90% tests passed, 1 tests failed out of 10
== fresh forky: quick start, the tests: ctest: 100% tests passed, 0 tests failed out of 4
Debian testing, not gating: 3 passed, 0 failed, 1 skipped
9 passed, 1 failed, 0 skipped"
case_ "a run that passed, with Debian testing apart" 0 <<'LOG'
== fresh bookworm
== fresh bookworm: quick start, the tests: ctest
90% tests passed, 1 tests failed out of 10
== fresh bookworm: quick start, the tests took 80 s
== fresh bookworm took 300 s
== fresh forky (not gating)
== fresh forky: quick start, the tests: ctest
100% tests passed, 0 tests failed out of 4
The following tests did not run:
	  3 - disk (Skipped)
== summary: each suite's result
FAIL: nothing after the summary's own line counts
LOG

# Every ctest of CI and of the scripts, every one that the documents give
# to run (in their blocks of code), and every test preset.
calls=$(awk 'FNR == 1 { block = 0 }
	/^```/ && FILENAME ~ /\.md$/ { block = !block; next }
	(block || FILENAME !~ /\.md$/) && /(^|[^[:alnum:]_.\/-])ctest[[:space:]]+-/ && !/--no-tests=error/ {
		print FILENAME ":" FNR ": " $0 }' .ci/run tests/*.sh tools/*.sh README.md docs/*.md)
if [ -n "$calls" ]; then
	echo "FAIL: ctest without --no-tests=error:"
	echo "$calls"
	failed=$((failed + 1))
fi
presets=$(python3 -c 'import json, sys
for t in json.load(open("CMakePresets.json")).get("testPresets", []):
	if t.get("execution", {}).get("noTestsAction") != "error": print(t["name"])')
if [ -n "$presets" ]; then
	echo "FAIL: test presets without \"noTestsAction\": \"error\":" $presets
	failed=$((failed + 1))
fi

[ $failed = 0 ] && echo "selftest.sh: passed"
