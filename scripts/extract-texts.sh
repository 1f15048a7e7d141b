#!/usr/bin/env bash
# Writes to stdout the template of every text the user reads: what the code
# passes to Tr or marks with N_, in the order of the files. The catalogues'
# check and scripts/update-po.sh both read it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(find app cli device log platform sim ui \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)
# The texts are Russian, so xgettext must read UTF-8; its warning that a
# source text is not ASCII is the point of the catalogues, so it is only shown
# when xgettext fails.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
LC_ALL=C.UTF-8 xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=Tr --keyword=TrFormat --keyword=N_ \
  --add-comments=TRANSLATORS: --sort-by-file --add-location=file --no-wrap --package-name=krt-n56-setup \
  -o - "${sources[@]}" 2>"$errors" || { cat "$errors" >&2; exit 1; }
