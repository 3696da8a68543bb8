#!/usr/bin/env bash
# Fails when the engine layer (src/platform, back-ends included) names the game's content: its scenes, its
# clips, its tools and scripts, or its preference keys. The lists come from the game's own sources (the
# scene table, the recipe table, the classes of the tools, director and shell, and the director's tool
# references), so a new level, clip or tool is checked as soon as it exists.
#
#   tools/check-platform-names.sh [DIR]    DIR defaults to src/platform
#   tools/check-platform-names.sh --list   prints the names it looks for
#
# Prints every offending file:line and exits 1; exits 2 when a list cannot be read from its source (a
# moved table must not switch the check off silently).
set -euo pipefail
cd "$(dirname "$0")/.."
list_only=0
if [[ "${1:-}" == "--list" ]]; then
    list_only=1
    shift
fi
target="${1:-src/platform}"

scene_table=src/shell/SavedState.h
recipe_table=src/sound/SoundRecipes.cpp
director=src/director/GameController.h

need() { # need FILE: the source a list is read from
    [[ -f "$1" ]] || { echo "check-platform-names: $1 is missing" >&2; exit 2; }
}
need "$scene_table"
need "$recipe_table"
need "$director"

# Scene names: the level table and every k...Scene constant.
scenes=$( {
    sed -n '/kLevelScenes = {/,/};/p' "$scene_table" | grep -o '"[^"]*"'
    grep -ho 'k[A-Za-z0-9]*Scene[A-Za-z0-9]* = "[^"]*"' "$scene_table" src/scenes/*.h | grep -o '"[^"]*"'
} | tr -d '"' | sort -u)

# Clip names: the first field of every row of the recipe table.
clips=$(sed -n '/kRecipes\[\] = {/,/^};/p' "$recipe_table" | grep -o '^ *{"[a-z0-9_]*"' | grep -o '[a-z0-9_]*' |
    sort -u)

# Tool names: every class the tools and the director declare, the class of every game script, and the
# director's references typed by one of those classes (or named ...Tool).
headers=$(find src/tools src/director src/shell -name '*.h' | sort)
# (Forward declarations of engine classes inside "namespace cw {" are the engine's names, not the game's.)
classes=$(awk '/^namespace cw([ {]|$)/ { cw = 1 } /^}/ { cw = 0 } !cw && /^class [A-Za-z_]/ { print }' $headers |
    sed -E 's/^class ([A-Za-z_][A-Za-z0-9_]*).*/\1/' | sort -u)
class_alt=$(printf '%s\n' "$classes" | paste -sd'|')
tools=$( {
    printf '%s\n' "$classes"
    sed 's://.*$::' "$director" | tr '\n' ' ' | tr ';' '\n' | sed 's/^ *//' |
        grep -E "^(std::vector<)?Ref<($class_alt)>>? |^ObjRef [A-Za-z_]*Tool" | sed -E 's/^[^ ]*> //; s/^ObjRef //' |
        tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -E '^[A-Za-z_][A-Za-z0-9_]*$' || true
} | sort -u)

count() { printf '%s\n' "$1" | grep -c . || true; }
for list in scenes clips tools; do
    if [[ $(count "${!list}") -eq 0 ]]; then
        echo "check-platform-names: found no $list in the game's sources" >&2
        exit 2
    fi
done

if [[ $list_only -eq 1 ]]; then
    printf 'scenes:\n%s\nclips:\n%s\ntools:\n%s\n' "$scenes" "$clips" "$tools" | sed '/:$/!s/^/  /'
    exit 0
fi

found=0
report() { # report LABEL GREP-ARGS... (the last argument is the pattern file)
    local label=$1
    shift
    local hits
    hits=$(grep -rnI "$@" "$target" || true)
    if [[ -n "$hits" ]]; then
        printf '%s\n' "$hits" | sed "s/^/$label: /"
        found=1
    fi
}

patterns=$(mktemp)
trap 'rm -f "$patterns"' EXIT

# The prefix of the level scenes and of the preference keys, anywhere (comments too).
printf '%s\n' ZevOzad zev_ozad > "$patterns"
report "game name" -F -f "$patterns"
# Scene and tool names as whole words, anywhere.
printf '%s\n' "$scenes" > "$patterns"
report "scene name" -wF -f "$patterns"
printf '%s\n' "$tools" > "$patterns"
report "tool name" -wF -f "$patterns"
# Clip names are plain words ("engine", "music"), so only a string literal counts.
printf '%s\n' "$clips" | sed 's/.*/"&"/' > "$patterns"
report "clip name" -F -f "$patterns"

if [[ $found -ne 0 ]]; then
    echo "check-platform-names: $target names the game's content (above); move it to the game" >&2
    exit 1
fi
echo "check-platform-names: $target names none of $(count "$scenes") scenes, $(count "$clips") clips," \
    "$(count "$tools") tools and scripts"
