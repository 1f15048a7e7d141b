#!/usr/bin/env bash
# A catalogue added beside po/*.po is a language the program speaks once
# rebuilt: krt-n56-cli-de, built with tests/po/de.po (one text translated),
# shows that text in German under --lang de or a German system, and every other
# text as in Russian; the languages it names are those of its catalogues; the
# shipped program has no German.
# Usage: added_catalogue.sh krt-n56-cli-de krt-n56-cli
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each program in a scratch folder: no settings file beside it chooses a language.
cp "$1" "$work/de"
cp "$2" "$work/shipped"
cd "$work"
unset LC_ALL LC_MESSAGES
export LANG=C
status=0
fail() {
  echo "FAILED: $*" >&2
  status=1
}
# run NAME PROGRAM ARGS...: its stdout in NAME.out, stderr in NAME.err, exit code in NAME.rc.
run() {
  local name=$1
  shift
  "$@" >"$name.out" 2>"$name.err"
  echo $? >"$name.rc"
}

run ru ./shipped --lang ru frobnicate
run de ./de --lang de frobnicate
run de_system env LANG=de_DE.UTF-8 ./de frobnicate
[ "$(cat de.rc)" = 2 ] || fail "--lang de frobnicate: exit $(cat de.rc), not 2"
commands=$(head -n1 ru.err | sed -n 's/^krt-n56-cli: неизвестная команда "frobnicate"; команды: //p')
[ -n "$commands" ] || fail "the Russian error is not as expected: $(head -n1 ru.err)"
expected="krt-n56-cli: unbekannter Befehl \"frobnicate\"; Befehle: $commands"
[ "$(head -n1 de.err)" = "$expected" ] || fail "German error: got '$(head -n1 de.err)', want '$expected'"
cmp -s de.err de_system.err || fail "a German system: '$(head -n1 de_system.err)'"
# The rest untranslated: as in Russian, byte for byte.
tail -n +2 ru.err >ru.rest
tail -n +2 de.err >de.rest
cmp -s ru.rest de.rest || fail "the rest of the error differs from the Russian: $(cat de.rest)"
run ru_help ./shipped --lang ru --help
run de_help ./de --lang de --help
cmp -s ru_help.out de_help.out || fail "--lang de --help differs from the Russian help"

run unknown ./de --lang xx --help
grep -q 'допустимо ru, en, de$' unknown.err || fail "the languages named: $(cat unknown.err)"
run shipped_de ./shipped --lang de --help
[ "$(cat shipped_de.rc)" = 2 ] || fail "the shipped program took --lang de"
grep -q 'допустимо ru, en$' shipped_de.err || fail "the shipped languages: $(cat shipped_de.err)"

[ $status = 0 ] && echo "--lang de: the added catalogue's text in German, the rest in Russian"
exit $status
