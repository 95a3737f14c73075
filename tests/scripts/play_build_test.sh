#!/usr/bin/env bash
# scripts/play builds the program and nothing of the tests, and needs nothing from npm: on a copy
# of the source tree's files with no web/node_modules, and an `npm` on the PATH that only
# complains, its build step (in a clean build folder) is asked for the commands it runs, which
# must link corvreel and compile no test.
set -euo pipefail
source_dir=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/source" "$work/bin"
git -C "$source_dir" ls-files -z | (cd "$source_dir" && tar --null -T - -cf -) |
  tar -xf - -C "$work/source"
printf '#!/bin/sh\necho "npm $*" >>"%s/npm-ran"\nexit 1\n' "$work" >"$work/bin/npm"
chmod +x "$work/bin/npm"
PATH="$work/bin:$PATH" "$work/source/scripts/play" --dry-run "$work/build" >"$work/plan"
if [ -e "$work/npm-ran" ]; then
  echo "play ran npm: $(cat "$work/npm-ran")" >&2
  exit 1
fi
grep -q -- '-o corvreel ' "$work/plan" \
  || { echo "play's build does not make corvreel" >&2; exit 1; }
if grep -F -e "$work/source/tests/" -e gtest -e gmock "$work/plan" | head -5 | grep .; then
  echo "play's build runs commands like the ones above, which only the tests need" >&2
  exit 1
fi
echo "play's build runs $(wc -l <"$work/plan") commands, none of them for a test, and no npm"
