#!/usr/bin/env bash
# Certificates for trying TLS to a test cluster, made with openssl in FOLDER:
# an authority of its own (right-ca.crt) that signed a server certificate for
# 127.0.0.1 (server.crt, server.key, for "pg-cluster.sh tls"), and a second
# authority (wrong-ca.crt) that signed nothing of the server's. Valid two days.
#   scripts/test-certificates.sh FOLDER
set -euo pipefail
dir=${1:?folder}
mkdir -p "$dir"
cd "$dir"

authority() {  # NAME FILE_STEM
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$1" -keyout "$2.key" -out "$2.crt"
}
authority "Velmora test authority" right-ca
authority "Somebody else's authority" wrong-ca
openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout server.key -out server.csr
printf 'subjectAltName=IP:127.0.0.1\n' >server.ext
openssl x509 -req -in server.csr -CA right-ca.crt -CAkey right-ca.key -CAcreateserial -days 2 \
  -extfile server.ext -out server.crt
