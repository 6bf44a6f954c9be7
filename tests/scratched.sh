#!/bin/sh
# Runs a test in Python with TMPDIR a scratch folder of the run's own
# (scratch.sh), which goes with the run however it ends, with what it left
# running: a kill that no clean-up of Python's sees (ctest's timeout) left
# its temporary folder, and the programs that wine started outside its
# tree, behind.
#
#	scratched.sh COMMAND [ARG]...
set -u
. "$(dirname "$0")/scratch.sh"
scratch_mark "$@"
scratch_start
TMPDIR=$scratch "$@"
