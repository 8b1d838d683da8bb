#!/usr/bin/env bash
# Builds the WebAssembly + WebGL2 target into build-web/: installs Debian's emscripten when it is
# missing, fetches the libraries' Debian sources (tools/web/fetch_sources.sh), builds SDL2 with
# them, then the game. Output: build-web/bin/wildfront.{html,js,wasm,data}.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/build-web"
jobs="${WF_WEB_JOBS:-3}"
cd "$root"

source tools/ensure_deps.sh
# The native build's packages (for the header-only libraries and the font), then the web's own.
WF_PACKAGES+=(emscripten node-acorn dpkg-dev tcl chromium python3-websocket)
wf_ensure_deps

# Debian's emcc runs its JavaScript tools with node; acorn is in Debian's node folder.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

tools/web/fetch_sources.sh

if [ ! -f "$out/deps/lib/libSDL2.a" ]; then
  echo "web: building SDL2 (Debian's source) for the browser"
  emcmake cmake -S "$out/src/libsdl2-src" -B "$out/sdl2-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$out/deps" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=OFF >"$out/sdl2-configure.log"
  cmake --build "$out/sdl2-build" -j "$jobs" >"$out/sdl2-build.log"
  cmake --install "$out/sdl2-build" >>"$out/sdl2-build.log"
fi

if [ ! -f "$out/sqlite-gen/sqlite3.c" ]; then
  echo "web: making the SQLite amalgamation from Debian's source"
  mkdir -p "$out/sqlite-gen"
  (cd "$out/sqlite-gen" && "$out/src/sqlite3-src/configure" --disable-tcl >/dev/null &&
    make -j "$jobs" sqlite3.c >/dev/null)
fi

# Header-only libraries, copied so that no other native header reaches the web compiler.
mkdir -p "$out/include"
cp -rp /usr/include/nlohmann /usr/include/stb "$out/include/"
cp -p /usr/include/tiny_gltf.h "$out/include/"

echo "web: building the game"
emcmake cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWF_BUILD_BENCH=OFF \
  -DWF_CCACHE=WF_CCACHE-NOTFOUND >"$out/configure.log"
cmake --build "$out" -j "$jobs" --target wildfront
ls -l "$out"/bin/wildfront.{html,js,wasm,data} | awk '{print "web: " $5 " bytes  " $9}'
