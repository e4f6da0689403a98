#!/bin/sh
# Runs a test program with a HOME and XDG_CONFIG_HOME of its own, made for this run and removed
# after it, so that no run reads what an earlier one left in the user's folders.
home=$(mktemp -d "${TMPDIR:-/tmp}/voxa-test-home.XXXXXX") || exit 1
mkdir "$home/config" || exit 1
HOME=$home XDG_CONFIG_HOME=$home/config "$@"
status=$?
rm -rf "$home"
exit $status
