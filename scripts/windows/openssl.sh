#!/usr/bin/env bash
# OpenSSL for Windows from Debian's openssl source, for libpq's TLS: the two
# libraries only (libcrypto-3-x64.dll, libssl-3-x64.dll), their headers and
# import libraries; no openssl.exe, tests or manual pages, which libpq does
# not need and which would double the build; nor the parts of the libraries
# a TLS client of PostgreSQL never calls (engines, legacy ciphers, compression,
# SRP, CMS, time stamps, OCSP, certificate transparency).
#   scripts/windows/openssl.sh OPENSSL_SOURCE WORK_DIR PREFIX
set -euo pipefail
src=$1 work=$2 prefix=$3
jobs=${VELMORA_JOBS:-2}

rm -rf "$work/openssl"
mkdir -p "$work" "$prefix"
cp -a "$src" "$work/openssl"
cd "$work/openssl"
# CC is joined to the prefix by OpenSSL's makefile: x86_64-w64-mingw32-gcc-posix,
# the compiler the rest of the build uses.
./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- CC=gcc-posix \
  --prefix="$prefix" --libdir=lib no-tests shared \
  no-engine no-legacy no-comp no-srp no-cms no-ts no-ocsp no-ct
make -s -j"$jobs" build_libs
make -s install_dev
for dll in libcrypto-3-x64.dll libssl-3-x64.dll; do
  [ -f "$prefix/bin/$dll" ] || { echo "openssl.sh: $dll was not installed" >&2; exit 1; }
done
