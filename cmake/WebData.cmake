# Stages what the page preloads (cmake -P, from cmake/Web.cmake):
#   -DART_DIR=<atlas folder> -DDATA_DIR=<out> -DFONT=<the CJK font> -DTEXT_ROOT=<src> -DSTAMP=<file>
#   -DLATER_DIR=<folder of the page> -DFIRST_SCENE=<the scene a visit starts with> -DSVG_DIR=<the art>
#   -DART_PAGES=<tools/web-art-pages.py>
# Of the atlas pages, only those of the groups (assets/art/groups.json) that the first scene or every
# scene draws are preloaded; the rest go to LATER_DIR, beside the page, which fetches them after its
# first frame: as the SVG art of their sprites (tools/web-art-pages.py), which the browser draws into
# the page (later-pages.js), a tenth of the bytes of the page's pixels.
# DATA_DIR receives the atlas (atlas.json and its pages, quantised to 8-bit palettes with pngquant, which
# makes them about a sixth of the size at no visible cost to flat-shaded art) and font.ttc: the font cut down (pyftsubset,
# python3-fonttools) to printable ASCII, Latin-1, general punctuation, CJK punctuation and fullwidth forms,
# and every character that appears in the game's sources (so "关卡 " and any other text the game shows).
# The full font is about 2.3 MB gzipped; the subset a few tens of kilobytes.
cmake_minimum_required(VERSION 3.25)
foreach(v ART_DIR DATA_DIR FONT TEXT_ROOT STAMP LATER_DIR FIRST_SCENE SVG_DIR ART_PAGES)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "WebData.cmake: -D${v}= is required")
    endif()
endforeach()

# Debian's python3, where python3-fonttools lives (another python3 may come first on PATH).
find_program(PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT PYTHON3)
    find_program(PYTHON3 python3 REQUIRED)
endif()
execute_process(COMMAND "${PYTHON3}" -c "import fontTools.subset" RESULT_VARIABLE have_fonttools
                OUTPUT_QUIET ERROR_QUIET)
if(NOT have_fonttools EQUAL 0)
    message(FATAL_ERROR "fontTools not found: apt-get install -y python3-fonttools")
endif()

file(REMOVE_RECURSE "${DATA_DIR}")
file(MAKE_DIRECTORY "${DATA_DIR}")
file(GLOB pages "${ART_DIR}/atlas_*.png")
if(NOT pages OR NOT EXISTS "${ART_DIR}/atlas.json")
    message(FATAL_ERROR "WebData.cmake: no atlas in ${ART_DIR}")
endif()
file(COPY "${ART_DIR}/atlas.json" DESTINATION "${DATA_DIR}")
file(REMOVE_RECURSE "${LATER_DIR}")
# Only the pages of the groups that every scene ("*") or the first scene draws are preloaded; the rest
# (the shared pages too: the splash has no use for them) come after the first frame.
file(READ "${ART_DIR}/atlas.json" description)
set(first "")
string(JSON groups ERROR_VARIABLE no_groups GET "${description}" groups)
if(NOT no_groups)
    string(JSON group_count LENGTH "${groups}")
endif()
if(NOT no_groups AND group_count GREATER 0)
    math(EXPR last "${group_count} - 1")
    foreach(g RANGE ${last})
        string(JSON group_name MEMBER "${groups}" ${g})
        string(JSON scenes GET "${groups}" "${group_name}" scenes)
        string(JSON scene_count LENGTH "${scenes}")
        set(first_draws FALSE)
        math(EXPR last_scene "${scene_count} - 1")
        if(scene_count GREATER 0) # a group shown now and then has none
            foreach(i RANGE ${last_scene})
                string(JSON scene GET "${scenes}" ${i})
                if(scene STREQUAL "*" OR scene STREQUAL FIRST_SCENE)
                    set(first_draws TRUE)
                endif()
            endforeach()
        endif()
        if(NOT first_draws)
            continue()
        endif()
        string(JSON group_pages GET "${groups}" "${group_name}" pages)
        string(JSON page_count LENGTH "${group_pages}")
        math(EXPR last_page "${page_count} - 1")
        foreach(i RANGE ${last_page})
            string(JSON page GET "${group_pages}" ${i})
            string(JSON page_file GET "${description}" pages ${page})
            list(APPEND first "${page_file}")
        endforeach()
    endforeach()
endif()
find_program(PNGQUANT pngquant)
if(NOT PNGQUANT)
    message(FATAL_ERROR "pngquant not found: apt-get install -y pngquant")
endif()
set(later "")
foreach(page IN LISTS pages)
    get_filename_component(name "${page}" NAME)
    if(first AND NOT name IN_LIST first)
        list(APPEND later "${name}")
        continue()
    endif()
    execute_process(COMMAND "${PNGQUANT}" --quality=70-95 --speed 3 --strip --skip-if-larger --force
                            --output "${DATA_DIR}/${name}" "${page}"
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(rc EQUAL 98 OR rc EQUAL 99) # no smaller, or not good enough: the page as it is
        file(COPY "${page}" DESTINATION "${DATA_DIR}")
    elseif(NOT rc EQUAL 0)
        message(FATAL_ERROR "pngquant failed on ${page}: ${err}")
    endif()
endforeach()
if(later)
    file(MAKE_DIRECTORY "${LATER_DIR}")
    execute_process(COMMAND "${PYTHON3}" "${ART_PAGES}" "${ART_DIR}/atlas.json"
                            "${SVG_DIR}" "${LATER_DIR}" ${later}
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "web-art-pages.py failed: ${err}")
    endif()
endif()

# Every character of the sources, in one file for --text-file.
file(GLOB_RECURSE sources "${TEXT_ROOT}/*.cpp" "${TEXT_ROOT}/*.h")
list(SORT sources)
set(texts "${DATA_DIR}/../font-text.txt")
file(WRITE "${texts}" "")
foreach(s IN LISTS sources)
    file(READ "${s}" content)
    file(APPEND "${texts}" "${content}")
endforeach()

execute_process(
    COMMAND "${PYTHON3}" -m fontTools.subset "${FONT}" --font-number=0 "--text-file=${texts}"
            "--unicodes=U+0020-007E,U+00A0-00FF,U+2000-206F,U+3000-303F,U+FF01-FF5E"
            --no-hinting --layout-features= --name-IDs= --notdef-outline --drop-tables+=DSIG,GSUB,GPOS,GDEF
            "--output-file=${DATA_DIR}/font.ttc"
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "fontTools.subset failed: ${err}")
endif()
file(TOUCH "${STAMP}")
