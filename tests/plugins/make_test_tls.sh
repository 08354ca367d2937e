#!/bin/sh
# Throwaway TLS material for the updater tests:
#   CA_FILE             a certificate authority that the test build trusts
#   OUT/server.{pem,key} a certificate for 127.0.0.1 signed by it
#   OUT/rogue.{pem,key}  a self-signed certificate for 127.0.0.1 that nothing trusts
# usage: make_test_tls.sh OUT CA_FILE
set -eu
out=$1
ca_file=$2
mkdir -p "$out" "$(dirname "$ca_file")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

curve="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' > server.ext

openssl req -x509 $curve -keyout ca.key -out ca.pem -days 3650 -subj "/CN=Norvik test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req $curve -keyout server.key -out server.csr -subj "/CN=127.0.0.1" 2>/dev/null
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 3650 \
    -extfile server.ext 2>/dev/null
openssl req -x509 $curve -keyout rogue.key -out rogue.pem -days 3650 -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" 2>/dev/null

# The authority's key is not kept: nothing else can be signed with it.
cp server.pem server.key rogue.pem rogue.key "$out/"
cp ca.pem "$ca_file.tmp" && mv "$ca_file.tmp" "$ca_file"
