#!/usr/bin/env bash
# phonebook-shots.sh BUILD [FOLDER]: pictures of the phone book's four
# pages, its three editing dialogs and the Run macro dialog under Xvfb, as
# FOLDER/phonebook-*.png (default BUILD/shots). Builds what it needs; runs
# Wine as this machine allows (scripts/wine-path.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/xshots.sh"
build=$(realpath -m "$1")
out=$(realpath -m "${2:-$build/shots}")
xshots_enter "$root/scripts/phonebook-shots.sh" "$build" "$out" app_test_phonebook
xshots_test_pictures "$build" "$out" 91 app_test_phonebook PhoneBookPictures.DISABLED_Pictures phonebook
