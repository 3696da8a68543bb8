#!/usr/bin/env bash
# The include rules of src/, checked over every #include line (CI runs this before the build):
#
#   game code      (src/ outside platform/ and app/: shell, director, tools, ads, scenes, sound, ...)
#                  never includes a back-end header (platform/backend/...);
#   engine layer   (src/platform outside backend/) never includes game code (anything outside src/platform)
#                  nor a back-end header;
#   back-ends      (src/platform/backend/<name>/) never include game code, nor each other, except the two
#                  shared folders: gl (the GL ES 3 renderer of the desktop and the browser) and common
#                  (helpers any back-end may use, e.g. the SQLite preferences store: no window, no device,
#                  no frame loop). gl and common themselves include no other back-end folder;
#   libraries      only back-ends include the headers of SDL, GL, EGL, emscripten, SQLite or curl;
#   src/app        (main, the command line, the browser entry) is the composition root and may include
#                  anything.
#
# Quoted includes are resolved against src/ first, then against the including file's folder. Prints
# every broken rule as FILE:LINE and exits 1 if there is one.
#
# Usage: tools/check-includes.sh [SRC_DIR]   (default: the repository's src/)
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
exec python3 - "$src" <<'EOF'
import os
import re
import sys

src = os.path.realpath(sys.argv[1])
shared_backends = {"gl", "common"}
include_re = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
library_re = re.compile(r"^(SDL[^/]*\.h|SDL2/|GLES\d*/|GL/|EGL/|KHR/|emscripten(\.h|/)|sqlite3\.h|curl/)")


def zone(rel):
    """('app'|'engine'|'backend'|'game', backend name or None) for a path relative to src/."""
    parts = rel.split("/")
    if parts[0] == "app":
        return "app", None
    if parts[0] == "platform":
        if len(parts) > 3 and parts[1] == "backend":
            return "backend", parts[2]
        return "engine", None
    return "game", None


def resolve(path, including_dir):
    """The included file relative to src/, or None when it is not under src/."""
    for base in (src, including_dir):
        full = os.path.realpath(os.path.join(base, path))
        if os.path.isfile(full) and full.startswith(src + os.sep):
            return os.path.relpath(full, src).replace(os.sep, "/")
    # Not there (yet): judge it by the path as written, if it names a folder of src/.
    first = path.split("/")[0]
    if "/" in path and os.path.isdir(os.path.join(src, first)):
        return path
    return None


def check(rel, target, library):
    """The rule `rel` breaks by including `target` (relative to src/) or a back-end `library`, or None."""
    kind, name = zone(rel)
    if kind == "app":
        return None
    if library and kind != "backend":
        return "only back-ends include SDL, GL, EGL, emscripten, SQLite or curl headers"
    if target is None:
        return None
    tkind, tname = zone(target)
    if kind == "game":
        if tkind == "backend":
            return "game code never includes a back-end header (platform/backend/...)"
        return None
    if tkind in ("game", "app"):
        if kind == "engine":
            return "the engine layer (src/platform outside backend/) never includes game code"
        return "a back-end never includes game code"
    if kind == "engine":
        if tkind == "backend":
            return "the engine layer (src/platform outside backend/) never includes a back-end header"
        return None
    # A back-end.
    if tkind != "backend" or tname == name:
        return None
    if name in shared_backends:
        return f"the shared back-end folder backend/{name} includes no other back-end folder (backend/{tname})"
    if tname not in shared_backends:
        return (f"back-ends never include each other (backend/{name} includes backend/{tname}); "
                "only backend/gl and backend/common are shared")
    return None


failures = 0
for root, dirs, files in os.walk(src):
    dirs.sort()
    for f in sorted(files):
        if not f.endswith((".h", ".hpp", ".cpp", ".cc", ".inl")):
            continue
        full = os.path.join(root, f)
        rel = os.path.relpath(full, src).replace(os.sep, "/")
        with open(full, encoding="utf-8", errors="replace") as fh:
            for number, line in enumerate(fh, 1):
                m = include_re.match(line)
                if not m:
                    continue
                quote, path = m.groups()
                library = bool(library_re.match(path))
                target = resolve(path, root) if quote == '"' else None
                rule = check(rel, target, library)
                if rule:
                    failures += 1
                    print(f"src/{rel}:{number}: {line.strip()}: {rule}")

if failures:
    print(f"check-includes: {failures} include(s) break the rules above (see tools/check-includes.sh)")
    sys.exit(1)
print("check-includes: every include of src/ keeps to the rules")
EOF
