#!/usr/bin/env bash
# Prints each test program's count of passed, skipped and failed tests from
# the GoogleTest reports that CTest's runs leave in the given folder, so that
# a run which passed by skipping shows it.
set -euo pipefail
reports="${1:?usage: test_counts.sh REPORT_DIR}"
shopt -s nullglob
files=("$reports"/*.xml)
if ((${#files[@]} == 0)); then
  echo "test counts: no test reports in $reports"
  exit 0
fi
echo "Test counts per program:"
for report in "${files[@]}"; do
  program="$(basename "$report" .xml)"
  run="$(grep -c '<testcase [^>]*status="run"' "$report" || true)"
  skipped="$(grep -c '<testcase [^>]*result="skipped"' "$report" || true)"
  failed="$(sed -n 's/.*<testsuites tests="[0-9]*" failures="\([0-9]*\)".*/\1/p' "$report")"
  failed="${failed:-0}"
  printf '  %-20s %5d passed, %3d skipped, %3d failed\n' \
    "$program" $((run - skipped - failed)) "$skipped" "$failed"
done
