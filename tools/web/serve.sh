#!/usr/bin/env bash
# Serves build-web/bin/ on the local network and prints the address to open on a phone.
#   tools/web/serve.sh [PORT]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
port="${1:-8080}"
dir="$root/build-web/bin"
if [ ! -f "$dir/wildfront.html" ]; then
  echo "error: $dir/wildfront.html is missing: build it with ./play --web" >&2
  exit 1
fi
addresses=$(hostname -I 2>/dev/null || true)
[ -z "$addresses" ] && addresses=$(hostname)
echo "Wildfront for the browser, serving $dir"
for a in $addresses localhost; do
  case "$a" in *:*) continue ;; esac  # IPv6 addresses: the IPv4 one is easier to type on a phone
  echo "  open http://$a:$port/wildfront.html"
done
echo "(a phone on the same network; tap the page to play full screen; Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 0.0.0.0 --directory "$dir"
