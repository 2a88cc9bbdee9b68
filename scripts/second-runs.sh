#!/usr/bin/env bash
# Names the tests of a ctest log (run with --repeat until-pass:N) that failed a run and then passed
# one: the tests that passed only on a later try. Prints a line either way, for the summary and CI.
set -euo pipefail
log=$1
# First tries carry the "k/n " count before "Test #"; repeats do not. Failed, timed-out and crashed
# runs all show "***" before their result.
awk '
  match($0, /Test +#[0-9]+: [^ ]+/) {
    entry = substr($0, RSTART, RLENGTH)
    sub(/^Test +#[0-9]+: /, "", entry)
    if ($0 ~ /\*\*\*/) failed[entry] = 1
    else if ($0 ~ / Passed /) passed[entry] = 1
  }
  END {
    n = 0
    for (t in failed) if (t in passed) names[n++] = t
    if (n == 0) { print "== every test that passed, passed on its first run"; exit }
    print "== tests that passed only on their second run (" n "): a race or a timing to look at"
    for (i = 0; i < n; i++) print "   " names[i]
  }' "$log"
