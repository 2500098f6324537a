#!/bin/sh
# Runs a cross-built test program under Wine's 64-bit loader. When GoogleTest's discovery
# lists a program's cases during the build, Wine now and then fails to start it at all
# (status 1, nothing printed) while another Wine program is starting beside it; a listing
# is harmless to repeat, so it gets two more tries. Test runs themselves get one try, so a
# failing test is never hidden.
wine=/usr/lib/wine/wine64
case " $* " in
  *" --gtest_list_tests "*)
    for try in 1 2; do
      output=$("$wine" "$@") && { printf '%s\n' "$output"; exit 0; }
      sleep 1
    done
    ;;
esac
exec "$wine" "$@"
