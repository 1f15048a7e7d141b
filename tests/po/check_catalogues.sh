#!/usr/bin/env bash
# The catalogues as a translator's tools and the build see them: each passes
# msgfmt's own checks; the source language's and English have every text the
# code marks, translated (a fuzzy one counts as missing); and po/ru.po gives
# each text as the code writes it, since Russian is what the code shows.
# Usage: check_catalogues.sh SOURCE_ROOT
set -euo pipefail
cd "$1"
status=0
pot=$(mktemp --suffix=.pot)
same=$(mktemp)
trap 'rm -f "$pot" "$same"' EXIT
for po in po/*.po; do
  msgfmt --check --output-file=/dev/null "$po" || { echo "$po: msgfmt --check fails"; status=1; }
done
scripts/extract-texts.sh >"$pot"
for po in po/ru.po po/en.po; do
  LC_ALL=C.UTF-8 msgcmp "$po" "$pot" || { echo "$po: texts of the code missing or untranslated (scripts/update-po.sh adds them)"; status=1; }
done
# msgexec runs the check once a text, the translation on stdin.
export same
LC_ALL=C.UTF-8 msgexec --input=po/ru.po sh -c \
  '[ -z "$MSGEXEC_MSGID" ] || { printf %s "$MSGEXEC_MSGID" >"$same"; cmp -s "$same" - || { echo "po/ru.po: not the text itself: $MSGEXEC_MSGID"; exit 1; }; }' ||
  status=1
exit $status
