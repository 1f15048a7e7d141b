# A PostgreSQL 15 server of a test script's own, as tests/app/db/pg_server.h
# makes one for the C++ tests: Debian's postgresql-15, a cluster made by
# initdb in a folder of the test, on a free port of 127.0.0.1, its socket in
# that folder, run as "nobody" when the test runs as root. Logins over TCP
# take a password (scram); the cluster's owner "krt" has "secret".
# Sourced (bash):
#   pg_make DIR    a cluster in DIR (created, must be empty); sets PG_DIR, PG_PORT
#   pg_start       starts it (exit 1, its log on stderr, when it does not)
#   pg_stop        stops it at once (call it from the test's EXIT trap too)
#   pg_sql SQL     psql over the socket as krt: the rows, unaligned, no header
#   pg_conninfo    the connection string for 127.0.0.1

PG_BIN=/usr/lib/postgresql/15/bin

pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

pg_make() {
  PG_DIR=$1
  mkdir -p "$PG_DIR"
  chmod o+x "$PG_DIR"
  [ "$(id -u)" -eq 0 ] && chown nobody "$PG_DIR"
  PG_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  echo secret >"$PG_DIR/pw"
  [ "$(id -u)" -eq 0 ] && chown nobody "$PG_DIR/pw"
  pg_as_owner "$PG_BIN/initdb" -D "$PG_DIR/data" -U krt --pwfile="$PG_DIR/pw" \
    --auth-local=trust --auth-host=scram-sha-256 >"$PG_DIR/initdb.log" 2>&1 ||
    { cat "$PG_DIR/initdb.log" >&2; return 1; }
}

pg_ctl_() {
  pg_as_owner "$PG_BIN/pg_ctl" -D "$PG_DIR/data" \
    -o "-p $PG_PORT -k $PG_DIR -c listen_addresses=127.0.0.1" "$@" >/dev/null 2>&1
}

pg_start() {
  pg_ctl_ start -w -l "$PG_DIR/server.log" || { cat "$PG_DIR/server.log" >&2; return 1; }
}

pg_stop() {
  [ -n "${PG_DIR:-}" ] && [ -f "$PG_DIR/data/postmaster.pid" ] && pg_ctl_ stop -m immediate
  return 0
}

pg_sql() {
  pg_as_owner "$PG_BIN/psql" -X -q -A -t -v ON_ERROR_STOP=1 -h "$PG_DIR" -p "$PG_PORT" \
    -U krt -d postgres -c "$1"
}

pg_conninfo() {
  echo "host=127.0.0.1 port=$PG_PORT dbname=postgres user=krt password=secret"
}
