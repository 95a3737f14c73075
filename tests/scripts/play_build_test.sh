#!/usr/bin/env bash
# scripts/play builds the program and nothing of the tests: its build step, in a clean build
# folder, is asked for the commands it runs, which must link corvreel and compile no test.
set -euo pipefail
source_dir=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$source_dir/scripts/play" --dry-run "$work/build" >"$work/plan"
grep -q -- '-o corvreel ' "$work/plan" \
  || { echo "play's build does not make corvreel" >&2; exit 1; }
if grep -F -e "$source_dir/tests/" -e gtest -e gmock "$work/plan" | head -5 | grep .; then
  echo "play's build runs commands like the ones above, which only the tests need" >&2
  exit 1
fi
echo "play's build runs $(wc -l <"$work/plan") commands, none of them for a test"
