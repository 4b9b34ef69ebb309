#!/bin/sh
# Makes a throw-away test CA and server certificates in DIR, for the suites that speak real TLS:
#   ca.pem                 the test CA (trusted only where a test says so)
#   good.pem / good.key    localhost and 127.0.0.1, signed by the CA
#   other.pem / other.key  another name (other.orvo.example), signed by the CA
#   expired.pem / expired.key  localhost, signed by the CA, valid only in 2020
#   self.pem / self.key    localhost, signed by itself
# Nothing here is ever committed: each run makes new keys.
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"
quiet() { "$@" > /dev/null 2>&1 || { echo "make-test-certs: failed: $*" >&2; exit 1; }; }

quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Orvo test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"

leaf() { # name subject-alt-names
  quiet openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$2"
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$3" > "$1.ext"
}
leaf good localhost "DNS:localhost,IP:127.0.0.1"
quiet openssl x509 -req -in good.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out good.pem -days 2 -extfile good.ext
leaf other other.orvo.example "DNS:other.orvo.example"
quiet openssl x509 -req -in other.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out other.pem -days 2 -extfile other.ext

# A certificate that lapsed long ago needs the CA tool, which takes explicit dates.
leaf expired localhost "DNS:localhost,IP:127.0.0.1"
mkdir -p ca-db
: > ca-db/index.txt
echo 1000 > ca-db/serial
cat > ca.cnf <<CNF
[ca]
default_ca = test
[test]
database = ca-db/index.txt
serial = ca-db/serial
new_certs_dir = ca-db
certificate = ca.pem
private_key = ca.key
default_md = sha256
policy = anything
copy_extensions = none
[anything]
commonName = supplied
CNF
quiet openssl ca -batch -config ca.cnf -in expired.csr -out expired.pem -startdate 20200101000000Z \
  -enddate 20200102000000Z -extfile expired.ext -notext

quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout self.key -out self.pem -days 2 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1"
rm -f ./*.csr ./*.ext ca.srl
