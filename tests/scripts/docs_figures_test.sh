#!/bin/sh
# The figures docs/testing.md gives of the test run that ctest itself can
# count: its entries, and those it lists as skipped (the runs that play only
# on request, labelled on_request). A new suite or case split off changes the
# first; the page must say so.
# Usage: docs_figures_test.sh <source folder> <build folder>
SRC=$1
BUILD=$2
PAGE="$SRC/docs/testing.md"
failures=0
# The page's text in one line, so that a figure broken over two lines is found.
text=$(tr '\n' ' ' < "$PAGE" | tr -s ' ')

count() { ctest --test-dir "$BUILD" -N "$@" | sed -n 's/^Total Tests: //p'; }
entries=$(count)
on_request=$(count -L on_request)

# "ctest counts <n> entries" and "<n> of them show as skipped".
said_entries=$(printf '%s' "$text" | sed -n 's/.*ctest counts \([0-9][0-9]*\) entries.*/\1/p')
said_skipped=$(printf '%s' "$text" | sed -n 's/.*entries[^.]*; \([0-9][0-9]*\) of them show as skipped.*/\1/p')
if [ "$said_entries" = "$entries" ]; then
  echo "ok: $entries entries"
else
  echo "FAILED: docs/testing.md says ctest counts '${said_entries}' entries; ctest -N counts $entries"
  failures=$((failures + 1))
fi
if [ "$said_skipped" = "$on_request" ]; then
  echo "ok: $on_request of them skipped"
else
  echo "FAILED: docs/testing.md says '${said_skipped}' entries show as skipped; $on_request are labelled on_request"
  failures=$((failures + 1))
fi
echo "$((2 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
