#!/bin/sh
# Runs a cross-built test program under Wine's 64-bit loader. Now and then Wine fails to
# start a program at all (status 1, nothing printed) while another Wine program is
# starting beside it. A program that did start always prints something (GoogleTest's
# banner at the least), so only a start that printed nothing and failed is tried again, at
# most twice: a failing test always prints, and is never hidden.
wine=/usr/lib/wine/wine64
output=$(mktemp)
trap 'rm -f "$output"' EXIT
for try in 1 2 3; do
  status=0
  "$wine" "$@" >"$output" 2>&1 || status=$?
  if [ "$status" -eq 0 ] || [ -s "$output" ]; then
    cat "$output"
    exit "$status"
  fi
  echo "Wine did not start the program (status $status, try $try)" >&2
  sleep 1
done
exit "$status"
