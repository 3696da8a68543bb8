# Art pipeline: SVG -> PNG (rsvg-convert) -> texture atlas (atlaspack), plus the CJK font.
#
#   include(cmake/Art.cmake)
#   cw_add_art(TARGET <target> SVG_DIR <dir> OUTPUT_DIR <dir> SCALE <s>
#              [NAME <atlas name, default "atlas">] [MAX_SIZE <page edge, default 2048>] [PADDING <px, default 2>]
#              [RAW_MIPS <n>: also <name>_<i>.rgba, each page with n mip levels, ready to upload as it is,
#               and <name>_<i>.blocks, the same block-compressed for GLs that sample S3TC]
#              [GROUPS <file>: which scenes draw which sprites, default SVG_DIR/groups.json when there is one])
#
# One SVG unit is one unit of the 1080 x 1920 reference canvas; SCALE is the pixels per unit of the
# textures. Every SVG in SVG_DIR is one sprite named by its file stem (lower_snake_case). Its root
# <svg> element must carry integer width and height (canvas units) and may carry
#   data-pivot="px py"        normalised, origin bottom-left, y up (default "0.5 0.5")
#   data-border="l b r t"     nine-slice border in canvas units (default none)
#   data-max-zoom="z"         rasterise at no more than z pixels per unit (for full-screen pictures)
#   data-anchors="name:x,y ..."  named points (a tool's working tip, a wheel centre), canvas units from
#                             the pivot, y up
#   data-outline="x,y x,y ..."   the silhouette the game's colliders follow, the same units
# A sprite that would not fit a page at SCALE is rasterised at the largest zoom that fits. OUTPUT_DIR
# receives <name>_0.png ... and <name>.json (see tools/atlaspack/AtlasPack.h) and font.ttc.
#
# The same file, run as a script (cmake -P), rasterises one SVG; cw_add_art's build steps use it so.

# ------------------------------------------------------------------------------------------------
# Script mode: rasterise one SVG and write its sidecar.
#   -DCW_ART_SVG=in.svg -DCW_ART_PNG=out.png -DCW_ART_SCALE=s -DCW_ART_LIMIT=px -DCW_ART_RSVG=exe
# ------------------------------------------------------------------------------------------------
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED CW_ART_SVG)
    # Decimal text <-> thousandths, because CMake's math() has integers only.
    function(cw_art_to_milli text out)
        if(NOT text MATCHES "^([0-9]+)(\\.([0-9]*))?$")
            message(FATAL_ERROR "${CW_ART_SVG}: '${text}' is not a plain positive number")
        endif()
        set(whole "${CMAKE_MATCH_1}")
        string(SUBSTRING "${CMAKE_MATCH_3}000" 0 3 frac)
        math(EXPR milli "${whole} * 1000 + 1${frac} - 1000")
        set(${out} ${milli} PARENT_SCOPE)
    endfunction()
    function(cw_art_from_milli milli out)
        math(EXPR whole "${milli} / 1000")
        math(EXPR frac "${milli} % 1000 + 1000")
        string(SUBSTRING "${frac}" 1 3 frac)
        set(${out} "${whole}.${frac}" PARENT_SCOPE)
    endfunction()

    file(READ "${CW_ART_SVG}" svg_text)
    string(REGEX MATCH "<svg[^>]*>" root "${svg_text}")
    if(NOT root)
        message(FATAL_ERROR "${CW_ART_SVG}: no <svg> root element")
    endif()
    foreach(attr width height data-pivot data-border data-max-zoom data-anchors data-outline)
        string(REGEX MATCH "[ \t\r\n]${attr}=\"([^\"]*)\"" found "${root}")
        set(attr_${attr} "${CMAKE_MATCH_1}")
        if(NOT found)
            set(attr_${attr} "")
        endif()
    endforeach()
    if(NOT attr_width MATCHES "^[0-9]+$" OR NOT attr_height MATCHES "^[0-9]+$")
        message(FATAL_ERROR "${CW_ART_SVG}: the root needs integer width and height in canvas units")
    endif()

    set(number "-?[0-9]*\\.?[0-9]+")
    set(pivot "0.5,0.5")
    if(NOT attr_data-pivot STREQUAL "")
        string(STRIP "${attr_data-pivot}" p)
        if(NOT p MATCHES "^(${number})[ ,]+(${number})$")
            message(FATAL_ERROR "${CW_ART_SVG}: data-pivot needs two numbers, got '${attr_data-pivot}'")
        endif()
        set(pivot "${CMAKE_MATCH_1},${CMAKE_MATCH_2}")
    endif()
    set(border "0,0,0,0")
    if(NOT attr_data-border STREQUAL "")
        string(STRIP "${attr_data-border}" b)
        if(NOT b MATCHES "^(${number})[ ,]+(${number})[ ,]+(${number})[ ,]+(${number})$")
            message(FATAL_ERROR "${CW_ART_SVG}: data-border needs four numbers (l b r t), got '${attr_data-border}'")
        endif()
        set(border "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},${CMAKE_MATCH_4}")
    endif()

    cw_art_to_milli("${CW_ART_SCALE}" zoom)
    if(NOT attr_data-max-zoom STREQUAL "")
        cw_art_to_milli("${attr_data-max-zoom}" cap)
        if(cap LESS zoom)
            set(zoom ${cap})
        endif()
    endif()
    foreach(edge ${attr_width} ${attr_height})
        math(EXPR need "${edge} * ${zoom}")
        math(EXPR room "${CW_ART_LIMIT} * 1000")
        if(need GREATER room)
            math(EXPR zoom "(${room} - 1000) / ${edge}") # a pixel spare for rsvg-convert rounding up
            get_filename_component(stem "${CW_ART_SVG}" NAME)
            message(STATUS "${stem}: zoom lowered to fit the atlas page")
        endif()
    endforeach()
    cw_art_from_milli(${zoom} zoom_text)

    execute_process(COMMAND "${CW_ART_RSVG}" --zoom ${zoom_text} --format png -o "${CW_ART_PNG}" "${CW_ART_SVG}"
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "rsvg-convert failed on ${CW_ART_SVG}: ${err}")
    endif()
    # Anchors and outline pass through to the atlas description as JSON.
    set(json_number "-?[0-9]+(\\.[0-9]+)?")
    set(extras "")
    if(NOT attr_data-anchors STREQUAL "")
        string(REGEX MATCHALL "[A-Za-z_0-9]+:${json_number},${json_number}" anchors "${attr_data-anchors}")
        string(REGEX REPLACE "[ \t\r\n]+" " " given "${attr_data-anchors}")
        string(STRIP "${given}" given)
        string(REPLACE ";" " " matched "${anchors}")
        if(NOT matched STREQUAL given)
            message(FATAL_ERROR "${CW_ART_SVG}: data-anchors needs entries name:x,y separated by spaces, got '${attr_data-anchors}'")
        endif()
        set(items "")
        foreach(a ${anchors})
            string(REGEX REPLACE "^([A-Za-z_0-9]+):(.*)$" "\"\\1\":[\\2]" item "${a}")
            list(APPEND items "${item}")
        endforeach()
        string(REPLACE ";" "," items "${items}")
        string(APPEND extras ",\"anchors\":{${items}}")
    endif()
    if(NOT attr_data-outline STREQUAL "")
        string(REGEX MATCHALL "${json_number},${json_number}" points "${attr_data-outline}")
        list(LENGTH points count)
        if(count LESS 3)
            message(FATAL_ERROR "${CW_ART_SVG}: data-outline needs at least three points x,y")
        endif()
        set(items "")
        foreach(pt ${points})
            list(APPEND items "[${pt}]")
        endforeach()
        string(REPLACE ";" "," items "${items}")
        string(APPEND extras ",\"outline\":[${items}]")
    endif()
    string(REGEX REPLACE "\\.png$" ".meta.json" meta "${CW_ART_PNG}")
    file(WRITE "${meta}" "{\"pivot\":[${pivot}],\"border\":[${border}],\"ppu\":${zoom_text}${extras}}\n")
    return()
endif()

# ------------------------------------------------------------------------------------------------
# Include mode.
# ------------------------------------------------------------------------------------------------
include_guard(GLOBAL)

set(CW_ART_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")
set(CW_ART_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/..")

find_program(CW_RSVG_CONVERT rsvg-convert)
if(NOT CW_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert not found: apt-get install -y librsvg2-bin")
endif()
set(CW_ART_FONT "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc" CACHE FILEPATH "CJK font copied next to the atlas")
if(NOT EXISTS "${CW_ART_FONT}")
    message(FATAL_ERROR "CJK font ${CW_ART_FONT} not found: apt-get install -y fonts-wqy-microhei")
endif()

# atlaspack runs on the build machine. In a cross build (the browser) it is built for the host in a
# nested project; CW_HOST_ATLASPACK may name a ready one instead.
set(CW_HOST_ATLASPACK "" CACHE FILEPATH "Host atlaspack executable to use in a cross build")
if(CMAKE_CROSSCOMPILING)
    if(CW_HOST_ATLASPACK)
        set(CW_ATLASPACK_COMMAND "${CW_HOST_ATLASPACK}")
        set(CW_ATLASPACK_DEPENDS "${CW_HOST_ATLASPACK}")
    else()
        include(ExternalProject)
        set(host_dir "${CMAKE_BINARY_DIR}/atlaspack-host")
        ExternalProject_Add(cw_atlaspack_host
            SOURCE_DIR "${CW_ART_SOURCE_ROOT}/tools/atlaspack"
            BINARY_DIR "${host_dir}"
            CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCW_BUILD_TESTS=OFF
            INSTALL_COMMAND ""
            BUILD_BYPRODUCTS "${host_dir}/atlaspack"
            BUILD_ALWAYS ON)
        set(CW_ATLASPACK_COMMAND "${host_dir}/atlaspack")
        set(CW_ATLASPACK_DEPENDS cw_atlaspack_host)
    endif()
else()
    add_subdirectory("${CW_ART_SOURCE_ROOT}/tools/atlaspack" "${CMAKE_BINARY_DIR}/tools/atlaspack")
    set(CW_ATLASPACK_COMMAND atlaspack)
    set(CW_ATLASPACK_DEPENDS atlaspack)
endif()

function(cw_add_art)
    cmake_parse_arguments(PARSE_ARGV 0 ART "" "TARGET;SVG_DIR;OUTPUT_DIR;SCALE;NAME;MAX_SIZE;PADDING;RAW_MIPS;GROUPS" "")
    foreach(required TARGET SVG_DIR OUTPUT_DIR SCALE)
        if(NOT ART_${required})
            message(FATAL_ERROR "cw_add_art: ${required} is required")
        endif()
    endforeach()
    if(NOT ART_NAME)
        set(ART_NAME atlas)
    endif()
    if(NOT ART_MAX_SIZE)
        set(ART_MAX_SIZE 2048)
    endif()
    if(NOT DEFINED ART_PADDING OR ART_PADDING STREQUAL "")
        set(ART_PADDING 2)
    endif()
    math(EXPR limit "${ART_MAX_SIZE} - 2 * ${ART_PADDING}")

    file(GLOB svgs CONFIGURE_DEPENDS "${ART_SVG_DIR}/*.svg")
    list(SORT svgs)
    if(NOT svgs)
        message(FATAL_ERROR "cw_add_art: no SVG in ${ART_SVG_DIR}")
    endif()

    set(raster_dir "${CMAKE_CURRENT_BINARY_DIR}/${ART_TARGET}_raster")
    file(MAKE_DIRECTORY "${raster_dir}" "${ART_OUTPUT_DIR}")
    set(pngs "")
    foreach(svg IN LISTS svgs)
        get_filename_component(stem "${svg}" NAME_WLE)
        if(NOT stem MATCHES "^[a-z0-9_]+$")
            message(FATAL_ERROR "cw_add_art: sprite file names are lower_snake_case: ${svg}")
        endif()
        set(png "${raster_dir}/${stem}.png")
        add_custom_command(
            OUTPUT "${png}" "${raster_dir}/${stem}.meta.json"
            COMMAND "${CMAKE_COMMAND}" "-DCW_ART_SVG=${svg}" "-DCW_ART_PNG=${png}" "-DCW_ART_SCALE=${ART_SCALE}"
                    "-DCW_ART_LIMIT=${limit}" "-DCW_ART_RSVG=${CW_RSVG_CONVERT}" -P "${CW_ART_SCRIPT}"
            DEPENDS "${svg}" "${CW_ART_SCRIPT}"
            COMMENT "Rasterising ${stem}.svg"
            VERBATIM)
        list(APPEND pngs "${png}")
    endforeach()

    set(raw "")
    if(NOT "${ART_RAW_MIPS}" STREQUAL "")
        set(raw --raw-mips ${ART_RAW_MIPS})
    endif()
    if(NOT ART_GROUPS AND EXISTS "${ART_SVG_DIR}/groups.json")
        set(ART_GROUPS "${ART_SVG_DIR}/groups.json")
    endif()
    set(groups "")
    if(ART_GROUPS)
        set(groups --groups "${ART_GROUPS}")
    endif()
    set(description "${ART_OUTPUT_DIR}/${ART_NAME}.json")
    add_custom_command(
        OUTPUT "${description}" "${ART_OUTPUT_DIR}/${ART_NAME}_0.png"
        COMMAND ${CW_ATLASPACK_COMMAND} --out "${ART_OUTPUT_DIR}" --name "${ART_NAME}" --max-size ${ART_MAX_SIZE}
                --padding ${ART_PADDING} --scale ${ART_SCALE} ${raw} ${groups} ${pngs}
        DEPENDS ${pngs} ${CW_ATLASPACK_DEPENDS} ${ART_GROUPS}
        COMMENT "Packing the ${ART_NAME} atlas"
        VERBATIM)

    set(font "${ART_OUTPUT_DIR}/font.ttc")
    add_custom_command(
        OUTPUT "${font}"
        COMMAND "${CMAKE_COMMAND}" -E copy "${CW_ART_FONT}" "${font}"
        DEPENDS "${CW_ART_FONT}"
        COMMENT "Copying the CJK font"
        VERBATIM)

    add_custom_target(${ART_TARGET} ALL DEPENDS "${description}" "${font}")
endfunction()
