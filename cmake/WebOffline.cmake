# Writes the page's service worker (cmake -P, after each browser build; the browser test runs it on a
# copy of the page to make a "new build"):
#   -DWEB_DIR=<the page's folder> -DTEMPLATE=<src/platform/backend/web/sw.js.in>
# WEB_DIR/sw.js lists every file of the folder (sw.js itself aside) with its SHA-256 and size, and the
# build's name: the first 16 hex digits of the SHA-256 of that list. Any change to any file is a new
# build, which browsers that have the game then fetch and swap in whole (see sw.js.in).
cmake_minimum_required(VERSION 3.25)
foreach(v WEB_DIR TEMPLATE)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "WebOffline.cmake: -D${v}= is required")
    endif()
endforeach()

file(GLOB_RECURSE files RELATIVE "${WEB_DIR}" "${WEB_DIR}/*")
list(REMOVE_ITEM files "sw.js")
list(SORT files)
if(NOT "index.html" IN_LIST files OR NOT "carwash.wasm" IN_LIST files)
    message(FATAL_ERROR "WebOffline.cmake: ${WEB_DIR} does not hold the page (index.html, carwash.wasm)")
endif()

set(entries "")
set(listing "")
foreach(f IN LISTS files)
    file(SHA256 "${WEB_DIR}/${f}" sha)
    file(SIZE "${WEB_DIR}/${f}" bytes)
    if(NOT f MATCHES "^[A-Za-z0-9._/-]+$")
        message(FATAL_ERROR "WebOffline.cmake: '${f}': page file names are plain (letters, digits, . _ - /)")
    endif()
    string(APPEND entries "\n    [\"${f}\", \"${sha}\", ${bytes}],")
    string(APPEND listing "${f} ${sha} ${bytes}\n")
endforeach()
string(SHA256 build "${listing}")
string(SUBSTRING "${build}" 0 16 build)

file(READ "${TEMPLATE}" text)
string(REPLACE "@CW_BUILD@" "${build}" text "${text}")
string(REPLACE "@CW_FILES@" "[${entries}\n]" text "${text}")
# Rewritten only when it changes, so an unchanged build keeps its worker.
set(out "${WEB_DIR}/sw.js")
set(old "")
if(EXISTS "${out}")
    file(READ "${out}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${out}" "${text}")
endif()
