# The web build (make web): cross-compiled with cmake/emscripten.cmake against
# the static libraries that scripts/build-cross-libs.sh builds into
# build-web/deps. Included by the top-level CMakeLists.txt before the
# libraries are looked up.
#
# Every program is built here to run under node, as build-web/bin/NAME.js
# beside NAME.wasm (the four programs of the toolset as one module,
# bin/toolset.wasm, which each bin/NAME.js runs as NAME: web/CMakeLists.txt):
#   -sNODERAWFS             it reads and writes the host's files
#   web/node-pre.js         it sees the host's environment (HELMET_SCRIPT)
#                           and names itself NAME in its messages
#   web/node-library.js     fsync reaches the host's file; pipes and
#                           devices are read and written as natively
#   -sEXIT_RUNTIME          its exit status is node's, its output flushed
#   -sASYNCIFY              its waiting loops can hand control back to the
#                           event loop (emscripten_sleep) and go on after
#   -sALLOW_MEMORY_GROWTH   memory as large as the files need
#   -sEXPORTED_FUNCTIONS=_main,_umask
#                           node-pre.js sets the host's umask
#   -sWASM_ASYNC_COMPILATION=0
#                           loads its .wasm from disk: the asynchronous loader
#                           of this emscripten takes node's fetch for a
#                           browser's and fails on a file path
#   -fexceptions            exceptions are caught (the PCX reader catches
#                           std::bad_alloc; GoogleTest reports exceptions)
#   -Oz, -Os                after Release's -O3: the page's first screen
#                           waits for its WebAssembly to arrive and compile,
#                           and the programs' work is small. Compiled with
#                           -Oz, linked with -Os: at -Oz emscripten links its
#                           smallest C library, whose memset and memcpy move
#                           a byte at a time, and the editor's start zeroes
#                           its 4 MiB undo history (calloc), the window driver
#                           copies the picture's rows; -Os costs 13 KB
add_compile_options(-fexceptions -Oz)
add_link_options(
    -Os
    -fexceptions
    -sNODERAWFS=1
    -sENVIRONMENT=node
    -sEXIT_RUNTIME=1
    -sASYNCIFY=1
    -sALLOW_MEMORY_GROWTH=1
    -sWASM_ASYNC_COMPILATION=0
    -sEXPORTED_FUNCTIONS=_main,_umask
    "SHELL:--pre-js ${CMAKE_CURRENT_LIST_DIR}/../web/node-pre.js"
    "SHELL:--js-library ${CMAKE_CURRENT_LIST_DIR}/../web/node-library.js"
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=helmet_host_files)
