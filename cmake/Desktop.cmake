# Desktop back-end: SDL2 window, OpenGL ES 3 renderer, audio device, input, haptics, and the offscreen
# context (SDL's "offscreen" video driver: EGL + Mesa) for screenshots, render tests and benchmarks.
# Included by the top CMakeLists.txt, which links cw_backend_sdl (and through it the GL renderer,
# cw_backend_gl) into the app, the tests and the benchmarks and defines CW_HAVE_SDL=1 for them.

pkg_check_modules(CW_SDL2 IMPORTED_TARGET sdl2)
pkg_check_modules(CW_GLES IMPORTED_TARGET glesv2)
find_package(nlohmann_json 3 QUIET)
if(NOT CW_SDL2_FOUND OR NOT CW_GLES_FOUND)
    message(STATUS "Desktop back-end skipped: needs the sdl2 and glesv2 development packages")
    return()
endif()

# The GL ES 3 renderer (src/platform/backend/gl): shared with the browser build (cmake/Web.cmake), no SDL.
file(GLOB CW_GL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/backend/gl/*.cpp)
add_library(cw_backend_gl STATIC ${CW_GL_SOURCES})
cw_target(cw_backend_gl)
target_link_libraries(cw_backend_gl PUBLIC cw_platform PkgConfig::CW_GLES)
if(nlohmann_json_FOUND)
    target_link_libraries(cw_backend_gl PRIVATE nlohmann_json::nlohmann_json)
endif()

# PNG decoding and distance-field glyphs are tight loops in stb: optimised even in debug builds, so
# tests and start-up do not wait on them.
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/platform/backend/gl/AssetLoader.cpp
                            ${PROJECT_SOURCE_DIR}/src/platform/backend/gl/SdfFont.cpp
                            PROPERTIES COMPILE_OPTIONS "-O2")

# Where the art pipeline puts the atlas and the font; the renderer looks there when no folder is given.
if(DEFINED CW_ASSETS_DIR)
    target_compile_definitions(cw_backend_gl PRIVATE CW_GL_ASSETS_DIR="${CW_ASSETS_DIR}")
endif()
if(TARGET cw_art)
    add_dependencies(cw_backend_gl cw_art)
endif()

# The SDL back-end: window, offscreen context, audio device, input, haptics.
file(GLOB CW_SDL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/backend/sdl/*.cpp)
add_library(cw_backend_sdl STATIC ${CW_SDL_SOURCES})
cw_target(cw_backend_sdl)
target_link_libraries(cw_backend_sdl PUBLIC cw_platform cw_backend_gl PkgConfig::CW_SDL2 PkgConfig::CW_GLES)
