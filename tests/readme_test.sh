#!/usr/bin/env bash
# The README opens with the two commands a new user types: its first code block must hold them as lines that run
# as they stand, and .ci/run must run the second one.
set -euo pipefail
source=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# The first fenced block, without its fences.
block=$(awk '/^```/ { if (open) exit; open = 1; next } open' "$source/README.md")
[ -n "$block" ] || fail "README.md has no code block"
for script in scripts/demo.sh scripts/test.sh; do
  grep -qE "^\./$script( |\$)" <<<"$block" || fail "the README's first code block lacks a line './$script ...':
$block"
  [ -x "$source/$script" ] || fail "$script is not executable"
done
[ "$(awk 'NR == 1' <<<"$block" | cut -d' ' -f1)" = ./scripts/demo.sh ] || fail "the first command is not the demo"
grep -qE '(^|/)scripts/test\.sh' "$source/.ci/run" || fail ".ci/run does not run scripts/test.sh"
echo "README commands: ok"
