#!/usr/bin/env bash
# Signs Windows program files in place with an Authenticode signature (osslsigncode, SHA-256), as
# scripts/windows/build.sh and the setup program's uninstaller step ask:
#
#   LUNVERA_CODESIGN_CERT=CERT LUNVERA_CODESIGN_KEY=KEY scripts/windows/sign.sh FILE...
#
# CERT: the code-signing certificate and the chain up to (not including) the root, PEM or DER. KEY: its private
# key, PEM or DER. LUNVERA_CODESIGN_PASSWORD_FILE names a file holding the key's password, when it has one (never
# given on a command line, where other accounts could read it). LUNVERA_CODESIGN_TIMESTAMP names an RFC 3161
# time-stamping server (http://...), so that the signature stays valid after the certificate expires.
set -euo pipefail
: "${LUNVERA_CODESIGN_CERT:?names the code-signing certificate}" "${LUNVERA_CODESIGN_KEY:?names its private key}"
options=(-h sha256 -n "Internetové odhlašování" -certs "$LUNVERA_CODESIGN_CERT" -key "$LUNVERA_CODESIGN_KEY")
[ -n "${LUNVERA_CODESIGN_PASSWORD_FILE:-}" ] && options+=(-readpass "$LUNVERA_CODESIGN_PASSWORD_FILE")
[ -n "${LUNVERA_CODESIGN_TIMESTAMP:-}" ] && options+=(-ts "$LUNVERA_CODESIGN_TIMESTAMP")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for file in "$@"; do
  # osslsigncode writes a new file (it overwrites none), which then replaces the unsigned one.
  signed=$work/$(basename "$file")
  if ! osslsigncode sign "${options[@]}" -in "$file" -out "$signed" >"$work/log" 2>&1; then
    cat "$work/log" >&2
    echo "sign.sh: $file could not be signed" >&2
    exit 1
  fi
  chmod --reference="$file" "$signed"
  mv -f "$signed" "$file"
done
