#!/usr/bin/env bash
# Runs Steinberg's VST3 validator in extensive mode on a bundle and passes only
# when it ran at least one test and reported no failure.
# Usage: run-validator.sh VALIDATOR BUNDLE
set -uo pipefail

validator=$1
bundle=$2
[[ -d "$bundle" ]] || { echo "run-validator: no bundle at $bundle" >&2; exit 1; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT

"$validator" -e "$bundle" >"$out" 2>&1
status=$?
cat "$out"

# The validator closes with "Result: N tests passed, M tests failed" for each
# module it tested.
summary=$(grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed' "$out" | tail -n 1)
if [[ -z "$summary" ]]; then
  echo "run-validator: the validator printed no result (exit status $status)" >&2
  exit 1
fi
read -r passed failed < <(sed -E 's/^Result: ([0-9]+) tests passed, ([0-9]+) tests failed.*/\1 \2/' <<<"$summary")
# Each test prints "[name]", its messages, then "[Succeeded]" or a line
# ending in "Failed]" ("[XXXXXXX Failed]").
failures=$(grep -cE '^\[.*Failed\]$' "$out")
if ((status != 0 || failed != 0 || failures != 0 || passed == 0)); then
  echo "run-validator: $passed passed, $failed failed, exit status $status" >&2
  awk '/^\[.*\]$/ && !/Succeeded\]$/ && !/Failed\]$/ { block = "" }
       { block = block $0 "\n" }
       /^\[.*Failed\]$/ { printf "%s", block }' "$out" >&2
  exit 1
fi
