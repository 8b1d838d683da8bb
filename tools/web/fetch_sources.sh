#!/usr/bin/env bash
# Fetches the C/C++ library sources the web build compiles itself (the WebAssembly toolchain cannot
# use the system's native libraries) from Debian's source archive, into build-web/src/.
#
# Debian's source packages are reached through deb-src lines that mirror this machine's own Debian
# entries. They are written to /etc/apt/sources.list.d/wildfront-web-src.sources, which is left in
# place (apt only reads it for `apt-get source`); delete that file to drop them.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
dest="$root/build-web/src"
sources_file=/etc/apt/sources.list.d/wildfront-web-src.sources
# Source package and the folder `apt-get source` unpacks it into.
packages=(libsdl2 bullet imgui sqlite3)

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

have_all() {
  for p in "${packages[@]}"; do
    [ -f "$dest/.$p.fetched" ] || return 1
  done
}
have_all && exit 0

if [ ! -f "$sources_file" ]; then
  echo "web: adding Debian source entries in $sources_file"
  # The same archives and suites as the binary entries, as deb-src.
  python3 - "$sources_file" <<'PY' | $sudo tee "$sources_file" >/dev/null
import glob, re, sys
out = ["# Debian source packages for Wildfront's web build (tools/web/fetch_sources.sh)."]
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    if path == sys.argv[1]:
        continue
    for stanza in open(path).read().split("\n\n"):
        fields = dict(re.findall(r"^([A-Za-z-]+):\s*(.*)$", stanza, re.M))
        if "deb" not in fields.get("Types", "").split() or "debian" not in fields.get("URIs", ""):
            continue
        out.append("")
        out.append("Types: deb-src")
        for key in ("URIs", "Suites", "Components", "Signed-By"):
            if key in fields:
                out.append(f"{key}: {fields[key]}")
print("\n".join(out))
PY
fi
echo "web: apt-get update (with the source entries)"
$sudo apt-get update -qq
command -v dpkg-source >/dev/null || $sudo apt-get install -y -qq dpkg-dev

mkdir -p "$dest"
cd "$dest"
for p in "${packages[@]}"; do
  [ -f ".$p.fetched" ] && continue
  echo "web: apt-get source $p"
  apt-get source -qq --download-only "$p" >/dev/null
  dsc=$(ls -t "$p"_*.dsc | head -1)
  dir="$p-src"
  rm -rf "$dir"
  dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
  touch ".$p.fetched"
done
