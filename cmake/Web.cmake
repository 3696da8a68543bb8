# The browser build: the game compiled with Debian's emscripten (em++ 3.1.6) into build/web/
# (index.html, carwash.js, carwash.wasm, carwash.data; manifest.webmanifest, icons/ and sw.js, the
# service worker that keeps the game for offline play).
#
# Two halves:
#   - in a native tree, the `web` target configures and builds a nested emscripten tree (build/wasm) with
#     the native atlaspack, so `cmake --build --preset release --target web` is all it takes;
#   - in that emscripten tree (EMSCRIPTEN set), the engine, the game, the renderer shared with the desktop
#     (render/ plus backend/gl, the GL ES 3 replay, which is WebGL2-clean) and the web back-end link into
#     carwash.js.
# emcc needs node's acorn: Debian ships it in /usr/share/nodejs (package node-acorn), hence NODE_PATH.

set(CW_WEB_OUTPUT_DIR "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH "Where the browser build puts the page")
set(CW_WEB_NODE_PATH "/usr/share/nodejs" CACHE PATH "Node modules emcc needs (acorn)")

if(NOT EMSCRIPTEN)
    # --- native tree: drive the nested emscripten build ---------------------------------------------
    find_program(CW_EMCMAKE emcmake)
    set(wasm_dir "${PROJECT_SOURCE_DIR}/build/wasm")
    if(CW_EMCMAKE AND TARGET atlaspack)
        add_custom_target(web
            COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${CW_WEB_NODE_PATH}
                    ${CW_EMCMAKE} ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${wasm_dir} -G Ninja
                    -DCMAKE_BUILD_TYPE=Release -DCW_BUILD_TESTS=OFF -DCW_BUILD_BENCH=OFF
                    -DCW_HOST_ATLASPACK=$<TARGET_FILE:atlaspack> -DCW_WEB_OUTPUT_DIR=${CW_WEB_OUTPUT_DIR}
                    > ${wasm_dir}.configure.log 2>&1 || (cat ${wasm_dir}.configure.log && false)
            COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${CW_WEB_NODE_PATH} ${CMAKE_COMMAND} --build ${wasm_dir}
            DEPENDS atlaspack
            COMMENT "Browser build in ${wasm_dir} -> ${CW_WEB_OUTPUT_DIR}"
            USES_TERMINAL)
    else()
        add_custom_target(web
            COMMAND ${CMAKE_COMMAND} -E echo "web: needs emcmake (apt-get install emscripten node-acorn)"
            COMMAND ${CMAKE_COMMAND} -E false)
    endif()
    # The preferences store's logic builds natively too, so the unit tests cover it.
    if(TARGET carwash_tests)
        target_sources(carwash_tests PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/backend/web/WebPreferences.cpp)
    endif()
    return()
endif()

# --- emscripten tree ----------------------------------------------------------------------------------

# clang 14 has only <experimental/coroutine> (platform/Coroutine.h picks it) and warns at every coroutine
# that the experimental traits are going away.
add_compile_options(-Wno-deprecated-experimental-coroutine)
target_compile_options(cw_platform PRIVATE -Wno-deprecated-experimental-coroutine)

# Header-only libraries come from the host's /usr/include; only their own folders are exposed, never the
# host's C library headers.
set(host_include "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${host_include}")
foreach(lib nlohmann stb)
    if(NOT EXISTS "/usr/include/${lib}")
        message(FATAL_ERROR "web: /usr/include/${lib} is missing (apt-get install nlohmann-json3-dev libstb-dev)")
    endif()
    if(NOT EXISTS "${host_include}/${lib}")
        file(CREATE_LINK "/usr/include/${lib}" "${host_include}/${lib}" SYMBOLIC)
    endif()
endforeach()
include_directories(SYSTEM "${host_include}")
target_include_directories(cw_platform SYSTEM PRIVATE "${host_include}")

# The game: the same sources as the native tree (CW_GAME_SOURCES, globbed in the top CMakeLists.txt).
# Compiled for size: a frame of game logic is a fraction of a millisecond either way, and it is most of
# the code the page downloads. The engine, the renderer and the web back-end keep the build type's
# optimisation for speed (their loops: particles, physics, the draw list, PNG decoding).
set(CW_WEB_GAME_OPT "-Oz" CACHE STRING "Optimisation of the game code in the browser build")
add_library(cw_game STATIC ${CW_GAME_SOURCES})
cw_target(cw_game)
target_compile_options(cw_game PRIVATE ${CW_WEB_GAME_OPT})
target_link_libraries(cw_game PUBLIC cw_platform)

# The renderer shared with the desktop (src/platform/backend/gl), and the web back-end over it.
file(GLOB CW_GL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/backend/gl/*.cpp)
add_library(cw_backend_gl STATIC ${CW_GL_SOURCES})
cw_target(cw_backend_gl)
target_compile_definitions(cw_backend_gl PRIVATE CW_GL_ASSETS_DIR="/assets")
target_link_libraries(cw_backend_gl PUBLIC cw_platform)

file(GLOB CW_WEB_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/backend/web/*.cpp)
# The art description reader is shared with the native back-ends.
list(APPEND CW_WEB_SOURCES ${PROJECT_SOURCE_DIR}/src/platform/backend/common/SpriteCatalogFile.cpp)
add_library(cw_backend_web STATIC ${CW_WEB_SOURCES})
cw_target(cw_backend_web)
target_link_libraries(cw_backend_web PUBLIC cw_platform cw_backend_gl)

# Art: the atlas at 1 texel per reference-canvas unit (a 1080-pixel-wide phone sees it 1:1; the desktop
# uses 1.5), the font cut down to the characters the game can show.
set(CW_WEB_ART_SCALE 1.0 CACHE STRING "Atlas texels per canvas unit in the browser build")
include(${PROJECT_SOURCE_DIR}/cmake/Art.cmake)
cw_add_art(TARGET cw_web_art SVG_DIR ${PROJECT_SOURCE_DIR}/assets/art OUTPUT_DIR ${CMAKE_BINARY_DIR}/art
           SCALE ${CW_WEB_ART_SCALE})
set(data_dir "${CMAKE_BINARY_DIR}/data")
set(data_stamp "${CMAKE_BINARY_DIR}/data.stamp")
file(GLOB_RECURSE game_texts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
add_custom_command(
    OUTPUT "${data_stamp}"
    COMMAND ${CMAKE_COMMAND} -DART_DIR=${CMAKE_BINARY_DIR}/art -DDATA_DIR=${data_dir}
            -DFONT=${CW_ART_FONT} -DTEXT_ROOT=${PROJECT_SOURCE_DIR}/src -DSTAMP=${data_stamp}
            -DLATER_DIR=${CW_WEB_OUTPUT_DIR}/art -DFIRST_SCENE=Splash -DSVG_DIR=${PROJECT_SOURCE_DIR}/assets/art
            -DART_PAGES=${PROJECT_SOURCE_DIR}/tools/web-art-pages.py
            -P ${PROJECT_SOURCE_DIR}/cmake/WebData.cmake
    DEPENDS cw_web_art ${CMAKE_BINARY_DIR}/art/atlas.json ${PROJECT_SOURCE_DIR}/cmake/WebData.cmake ${game_texts}
            ${PROJECT_SOURCE_DIR}/tools/web-art-pages.py
    COMMENT "Staging the page's data (atlas, font subset)"
    VERBATIM)
add_custom_target(cw_web_data DEPENDS "${data_stamp}")

# The page's icons for the web app manifest, from the app icon's SVG: the rounded tile ("any") and the
# full-bleed one ("maskable", also the home-screen icon of phones that round it themselves).
set(icon_svg "${PROJECT_SOURCE_DIR}/assets/art/app/app_icon.svg")
set(icon_css "${PROJECT_SOURCE_DIR}/assets/art/app/app_icon_maskable.css")
set(icon_dir "${CW_WEB_OUTPUT_DIR}/icons")
find_program(CW_PNGQUANT pngquant REQUIRED) # 8-bit palettes: about a third of the size
set(web_icons "")
foreach(icon "icon-192:192:" "icon-512:512:" "icon-maskable-192:192:mask" "icon-maskable-512:512:mask"
             "apple-touch-icon:180:mask")
    string(REPLACE ":" ";" icon "${icon}")
    list(GET icon 0 name)
    list(GET icon 1 px)
    list(LENGTH icon n)
    set(style "")
    if(n GREATER 2)
        list(GET icon 2 kind)
        if(kind STREQUAL "mask")
            set(style --stylesheet "${icon_css}")
        endif()
    endif()
    add_custom_command(
        OUTPUT "${icon_dir}/${name}.png"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${icon_dir}"
        COMMAND ${CW_RSVG_CONVERT} ${style} --width ${px} --height ${px} --output "${icon_dir}/${name}.full.png"
                "${icon_svg}"
        COMMAND ${CW_PNGQUANT} --speed 3 --strip --force --output "${icon_dir}/${name}.png" "${icon_dir}/${name}.full.png"
        COMMAND ${CMAKE_COMMAND} -E rm "${icon_dir}/${name}.full.png"
        DEPENDS "${icon_svg}" "${icon_css}"
        COMMENT "App icon ${name}.png"
        VERBATIM)
    list(APPEND web_icons "${icon_dir}/${name}.png")
endforeach()
add_custom_target(cw_web_icons DEPENDS ${web_icons})

# The page.
file(GLOB CW_WEB_MAIN CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/app/web/*.cpp)
add_executable(carwash_web ${CW_WEB_MAIN} ${PROJECT_SOURCE_DIR}/src/app/Autoplay.cpp
                           ${PROJECT_SOURCE_DIR}/src/app/Autoplay2D.cpp ${PROJECT_SOURCE_DIR}/src/app/AutoplayAds.cpp)
cw_target(carwash_web)
target_compile_options(carwash_web PRIVATE ${CW_WEB_GAME_OPT})
target_link_libraries(carwash_web PRIVATE cw_game cw_backend_web)
add_dependencies(carwash_web cw_web_data cw_web_icons)
set_target_properties(carwash_web PROPERTIES OUTPUT_NAME carwash SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY "${CW_WEB_OUTPUT_DIR}" LINK_DEPENDS "${data_stamp}")
target_link_options(carwash_web PRIVATE
    -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
    -sENVIRONMENT=web -sEXIT_RUNTIME=0
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    --pre-js "${PROJECT_SOURCE_DIR}/src/platform/backend/web/later-pages.js"
    --preload-file "${data_dir}@/assets")
# After each link: the page and its manifest beside the script, then the service worker that lists them
# all (cmake/WebOffline.cmake), so the worker always names exactly the files of this build.
set(web_src "${PROJECT_SOURCE_DIR}/src/platform/backend/web")
set(page_files "${web_src}/index.html" "${web_src}/manifest.webmanifest")
add_custom_command(TARGET carwash_web POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page_files} "${CW_WEB_OUTPUT_DIR}"
    COMMAND ${CMAKE_COMMAND} -DWEB_DIR=${CW_WEB_OUTPUT_DIR} -DTEMPLATE=${web_src}/sw.js.in
            -P ${PROJECT_SOURCE_DIR}/cmake/WebOffline.cmake
    VERBATIM)
set_property(TARGET carwash_web APPEND PROPERTY LINK_DEPENDS ${page_files} ${web_src}/later-pages.js ${web_icons} "${web_src}/sw.js.in"
             "${PROJECT_SOURCE_DIR}/cmake/WebOffline.cmake")
