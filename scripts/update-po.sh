#!/usr/bin/env bash
# Brings every catalogue in po/ up to date with the code: new texts are added
# untranslated (a near match marked fuzzy, for the translator to confirm),
# texts the code no longer has are kept as obsolete. po/ru.po, the source
# language's own, gets each text as its translation.
# Usage: scripts/update-po.sh
set -euo pipefail
cd "$(dirname "$0")/.."
pot=$(mktemp --suffix=.pot)
trap 'rm -f "$pot"' EXIT
# The template's own date would make every catalogue differ at every run.
scripts/extract-texts.sh | grep -v '^"POT-Creation-Date:' >"$pot"
for po in po/*.po; do
  [ "$po" = po/ru.po ] && continue
  msgmerge --quiet --update --backup=none --no-wrap "$po" "$pot"
done
# Russian is the code's own text: each translation is the text itself.
msgmerge --quiet --no-fuzzy-matching --no-wrap po/ru.po "$pot" |
  msgattrib --no-obsolete --no-wrap |
  LC_ALL=C.UTF-8 msgfilter --keep-header --no-wrap -o po/ru.po sh -c 'cat >/dev/null; printf %s "$MSGFILTER_MSGID"'
