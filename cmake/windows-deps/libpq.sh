#!/bin/sh
# Builds the static libpq for Windows from PostgreSQL's source tree SOURCE in
# the folder BUILD and installs it into PREFIX: libpq-fe.h and the headers it
# includes, libpq.a, and the libpgcommon.a and libpgport.a it calls into (they
# import from secur32, shell32 and ws2_32). Only the client's part is
# compiled: the server is never built. Fails, with the
# configure's or compiler's own message, when a step fails.
# Usage: libpq.sh SOURCE BUILD PREFIX
set -eu
src=$1 build=$2 prefix=$3
triple=x86_64-w64-mingw32
mkdir -p "$build"
cd "$build"

# No TLS, readline, zlib, ICU, LDAP or Kerberos: the client needs none of
# them to log in (scram-sha-256 is in libpq itself), and each would be one
# more library to cross-build.
if [ ! -f config.status ]; then
  "$src/configure" --quiet --host=$triple --prefix="$prefix" \
    CC=$triple-gcc-posix AR=$triple-gcc-ar-posix RANLIB=$triple-gcc-ranlib-posix \
    --without-readline --without-zlib --without-icu --without-openssl --without-ldap \
    --without-gssapi --disable-nls
fi

make="make -s -j${KRT_DEPS_JOBS:-2}"
# The headers made at build time that src/common includes (errcodes.h).
$make -C src/backend generated-headers
# The variants libpq links into its own DLL: built for the client's side.
$make -C src/port libpgport_shlib.a
$make -C src/common libpgcommon_shlib.a
# On Windows the Makefile's libpq.a is the DLL's import library: the objects
# go into an archive of their own instead.
cat >krt-static.mk <<'EOF'
krt-libpq.a: $(OBJS)
	rm -f $@
	$(AR) crs $@ $(OBJS)
EOF
$make -C src/interfaces/libpq -f Makefile -f "$build/krt-static.mk" krt-libpq.a

# libpq brings a pthread_mutex_lock and friends of its own for Windows, which
# would take the place of winpthreads' in a static program: renamed, so that
# they serve libpq alone.
syms=krt-pthread.syms
: >$syms
for s in pthread_self pthread_setspecific pthread_getspecific pthread_mutex_init \
         pthread_mutex_lock pthread_mutex_unlock; do
  echo "$s pq_$s" >>$syms
done
mkdir -p "$prefix/lib" "$prefix/include"
$triple-objcopy --redefine-syms=$syms src/interfaces/libpq/krt-libpq.a "$prefix/lib/libpq.a"
cp src/common/libpgcommon_shlib.a "$prefix/lib/libpgcommon.a"
cp src/port/libpgport_shlib.a "$prefix/lib/libpgport.a"
cp "$src/src/interfaces/libpq/libpq-fe.h" "$src/src/include/postgres_ext.h" \
   src/include/pg_config_ext.h "$prefix/include/"

