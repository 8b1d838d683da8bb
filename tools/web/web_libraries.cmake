# The outside libraries for the WebAssembly build, under the same target names as the native
# build's. Emscripten cannot use the system's native libraries: tools/web/build.sh fetches their
# Debian sources and builds SDL2 into build-web/deps; the rest compile here from those sources.
# Header-only libraries (nlohmann-json, stb, tinygltf) are copied from the system into
# build-web/include so no other system header reaches the compiler.
set(WF_WEB_ROOT ${CMAKE_BINARY_DIR})
set(WF_WEB_SRC ${WF_WEB_ROOT}/src)
set(WF_WEB_INCLUDE ${WF_WEB_ROOT}/include)
# Recast/Detour: Debian's source archive does not serve it here; its unmodified sources (the
# commit Debian packages, zlib licence) sit in the shared folder beside the checkout.
find_path(WF_RECAST_SRC Recast/Include/Recast.h
          PATHS ${CMAKE_SOURCE_DIR}/../shared/third_party/recastnavigation-e75adf8
                ${CMAKE_SOURCE_DIR}/../../shared/third_party/recastnavigation-e75adf8
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# Content errors and the loaders report with exceptions.
add_compile_options(-fexceptions)
# The coroutine names come from std::experimental here (src/engine/core/coroutine_support.h).
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
add_link_options(-fexceptions)

add_library(Threads::Threads INTERFACE IMPORTED)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${WF_WEB_INCLUDE})

add_library(wf_web_sqlite STATIC ${WF_WEB_ROOT}/sqlite-gen/sqlite3.c)
target_compile_definitions(wf_web_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION)
target_include_directories(wf_web_sqlite SYSTEM PUBLIC ${WF_WEB_ROOT}/sqlite-gen)
target_compile_options(wf_web_sqlite PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS wf_web_sqlite)

set(bullet ${WF_WEB_SRC}/bullet-src/src)
add_library(wf_web_bullet STATIC ${bullet}/btLinearMathAll.cpp ${bullet}/btBulletCollisionAll.cpp
                                 ${bullet}/btBulletDynamicsAll.cpp)
target_include_directories(wf_web_bullet SYSTEM PUBLIC ${bullet})
target_compile_options(wf_web_bullet PRIVATE -w)
add_library(PkgConfig::BULLET ALIAS wf_web_bullet)

# Emscripten's own OpenAL (-lopenal), headers under AL/.
add_library(PkgConfig::OPENAL INTERFACE IMPORTED)
target_link_libraries(PkgConfig::OPENAL INTERFACE -lopenal)

add_library(SDL2::SDL2 INTERFACE IMPORTED)
target_include_directories(SDL2::SDL2 SYSTEM INTERFACE ${WF_WEB_ROOT}/deps/include/SDL2)
target_link_libraries(SDL2::SDL2 INTERFACE ${WF_WEB_ROOT}/deps/lib/libSDL2.a)

# WebGL2 with the whole of OpenGL ES 3.0.
add_library(OpenGL::GL INTERFACE IMPORTED)
target_link_options(OpenGL::GL INTERFACE -sUSE_WEBGL2=1 -sFULL_ES3=1 -sMIN_WEBGL_VERSION=2
                    -sMAX_WEBGL_VERSION=2)

file(GLOB recast_sources ${WF_RECAST_SRC}/Recast/Source/*.cpp ${WF_RECAST_SRC}/Detour/Source/*.cpp
     ${WF_RECAST_SRC}/DetourCrowd/Source/*.cpp)
add_library(wf_web_recast STATIC ${recast_sources})
target_include_directories(wf_web_recast SYSTEM PUBLIC ${WF_RECAST_SRC}/Recast/Include
                           ${WF_RECAST_SRC}/Detour/Include ${WF_RECAST_SRC}/DetourCrowd/Include)
target_compile_options(wf_web_recast PRIVATE -w)
add_library(wf_recast INTERFACE)
target_link_libraries(wf_recast INTERFACE wf_web_recast)

add_library(wf_assets INTERFACE)
target_include_directories(wf_assets SYSTEM INTERFACE ${WF_WEB_INCLUDE} ${WF_WEB_INCLUDE}/stb)

set(imgui ${WF_WEB_SRC}/imgui-src)
add_library(wf_web_imgui STATIC ${imgui}/imgui.cpp ${imgui}/imgui_draw.cpp ${imgui}/imgui_tables.cpp
                                ${imgui}/imgui_widgets.cpp ${imgui}/imgui_demo.cpp)
# As Debian builds it: stb's rectangle packer and font rasteriser come from the stb headers.
target_compile_definitions(wf_web_imgui PRIVATE IMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION
  IMGUI_STB_RECT_PACK_FILENAME=<stb/stb_rect_pack.h> IMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION
  IMGUI_STB_TRUETYPE_FILENAME=<stb/stb_truetype.h>)
target_include_directories(wf_web_imgui SYSTEM PUBLIC ${imgui} PRIVATE ${WF_WEB_INCLUDE})
target_compile_options(wf_web_imgui PRIVATE -w)
add_library(wf_imgui INTERFACE)
target_include_directories(wf_imgui SYSTEM INTERFACE ${WF_WEB_INCLUDE} ${WF_WEB_INCLUDE}/stb)
target_link_libraries(wf_imgui INTERFACE wf_web_imgui)
