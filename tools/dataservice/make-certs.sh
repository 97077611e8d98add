#!/usr/bin/env bash
# Makes the certificates the stand-in data service and its tests use, in the
# folder given (created when missing):
#   ca.pem / ca.key                  a certificate authority for this run
#   server.pem / server.key          the service's certificate, for localhost,
#                                    127.0.0.1 and ::1, issued by ca.pem
#   wrong-host.pem / wrong-host.key  issued by ca.pem for another host name
#   expired.pem / expired.key        issued by ca.pem for localhost and
#                                    127.0.0.1, expired a day ago
#   other-ca.pem                     an authority that issued none of these
set -euo pipefail
folder=${1:?usage: make-certs.sh FOLDER}
mkdir -p "$folder"
cd "$folder"
umask 077

new_key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

authority() {  # name, subject
  new_key "$1.key"
  openssl req -x509 -new -key "$1.key" -out "$1.pem" -days 7 -subj "$2" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

leaf() {  # name, subject alternative names[, days valid: default 7]
  new_key "$1.key"
  openssl req -new -key "$1.key" -out "$1.csr" -subj "/CN=Quennex data service" 2>/dev/null
  printf '%s\n' "subjectAltName=$2" "basicConstraints=critical,CA:FALSE" \
    "keyUsage=critical,digitalSignature" "extendedKeyUsage=serverAuth" >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -set_serial "0x$(openssl rand -hex 8)" \
    -days "${3:-7}" -extfile "$1.ext" -out "$1.pem" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}

authority ca "/CN=Quennex test authority"
authority other-ca "/CN=Quennex untrusted authority"
rm -f other-ca.key
leaf server "DNS:localhost,IP:127.0.0.1,IP:::1"
leaf wrong-host "DNS:wrong-host.invalid"
leaf expired "DNS:localhost,IP:127.0.0.1,IP:::1" -1
chmod 644 ca.pem other-ca.pem server.pem wrong-host.pem expired.pem
