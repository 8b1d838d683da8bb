# The web target: wildfront.html (from tools/web/shell.html), wildfront.js, wildfront.wasm and
# wildfront.data, the content folder and the UI's font packed for the browser to fetch.
set_target_properties(wildfront PROPERTIES SUFFIX ".html")
set(font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
target_link_options(wildfront PRIVATE
  --shell-file ${CMAKE_SOURCE_DIR}/tools/web/shell.html
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${font}@${font}"
  -lidbfs.js
  -lnodefs.js
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=134217728
  -sTOTAL_STACK=1048576
  -sEXIT_RUNTIME=1
  -sEXPORTED_RUNTIME_METHODS=FS,ENV,ccall
  -sEXPORTED_FUNCTIONS=_main,_wf_web_dump,_wf_web_tap_point
  -sMINIFY_HTML=0)
set_property(TARGET wildfront APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/shell.html)
