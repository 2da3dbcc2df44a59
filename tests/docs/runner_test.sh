#!/usr/bin/env bash
# The docs runner itself: the wildcards, markers and continued blocks of a page
# whose examples hold, and every kind of failure of one whose examples do not.
#
#   tests/docs/runner_test.sh BUILD_DIR passes|fails
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "$1/docs-runner-XXXXXX")
trap 'rm -rf "$work"' EXIT
run() { "${PYTHON:-python3}" "$here/rundocs.py" --bin "$1/bin" --source "$here/fixtures" --work "$work" "$2"; }
status=0

if [ "$2" = passes ]; then
out=$(run "$1" passes.md) || { echo "FAIL: passes.md failed:"; echo "$out"; status=1; }
grep -qx '7 commands ran, 0 failed; 3 skipped' <<<"$out" || { echo "FAIL: passes.md counts:"; echo "$out"; status=1; }
grep -q 'skipped passes.md:.*: needs a cluster' <<<"$out" || { echo "FAIL: no reason given"; status=1; }
exit $status
fi

if out=$(run "$1" fails.md); then echo "FAIL: fails.md passed:"; echo "$out"; status=1; fi
# A wrong line, a status other than 0, a line too many, a file the block
# before did not leave.
for want in 'fails.md:4: `echo one` printed' 'fails.md:9: `false` ended with status 1' \
            "fails.md:13: \`printf 'a\\nb\\n'\` printed" 'fails.md:23: `cat note.txt` ended with status 1'; do
  grep -qF "$want" <<<"$out" || { echo "FAIL: missing: $want"; echo "$out"; status=1; }
done
grep -qx '5 commands ran, 4 failed; 0 skipped' <<<"$out" || { echo "FAIL: fails.md counts:"; echo "$out"; status=1; }
exit $status
