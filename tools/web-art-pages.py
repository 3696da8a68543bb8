#!/usr/bin/env python3
"""Writes the browser build's later atlas pages as the SVG art they were made from.

    web-art-pages.py ATLAS_JSON SVG_DIR OUT_DIR PAGE...

For each PAGE (a file name of the atlas description, "atlas_3.png"), OUT_DIR/atlas_3.json holds

    {"size": [page width, page height],
     "sprites": [[x, y, w, h, draw width, draw height, "<svg ...>"], ...]}

x, y, w, h being the sprite's place on the page (as in the description) and the draw size the SVG
scaled by the sprite's pixels per unit. The page (index.html's art code) draws each SVG where the
packer put its picture, then repeats the edges and bleeds the colour into the transparent pixels as
atlaspack does, and hands the page to the game as a PNG. A page of flat-shaded vector art is a few
kilobytes this way, against a hundred or more as pixels.
"""
import json
import re
import sys


def minify(svg_text):
    text = re.sub(r"<\?xml[^>]*\?>", "", svg_text)
    text = re.sub(r"<!--.*?-->", "", text, flags=re.S)
    # The build's own attributes (pivot, border, anchors, outline) mean nothing to a browser.
    root = re.search(r"<svg\b[^>]*>", text)
    if not root:
        raise SystemExit("web-art-pages: no <svg> root")
    bare = re.sub(r'\s+data-[a-z-]+="[^"]*"', "", root.group(0))
    text = text[: root.start()] + bare + text[root.end():]
    text = re.sub(r">\s+<", "><", text)
    text = re.sub(r"\s+", " ", text)
    return text.strip()


def main(argv):
    if len(argv) < 4:
        raise SystemExit(__doc__)
    atlas_json, svg_dir, out_dir, pages = argv[0], argv[1], argv[2], argv[3:]
    with open(atlas_json, encoding="utf-8") as f:
        description = json.load(f)
    names = description["pages"]
    sizes = description.get("pageSizes", [])
    for page_file in pages:
        index = names.index(page_file)
        sprites = []
        for name, s in sorted(description["sprites"].items()):
            if s["page"] != index:
                continue
            with open(f"{svg_dir}/{name}.svg", encoding="utf-8") as f:
                svg = minify(f.read())
            root = re.search(r"<svg\b[^>]*>", svg).group(0)
            width = float(re.search(r'\swidth="([0-9.]+)"', root).group(1))
            height = float(re.search(r'\sheight="([0-9.]+)"', root).group(1))
            ppu = s["ppu"]
            sprites.append([s["x"], s["y"], s["w"], s["h"], round(width * ppu, 3), round(height * ppu, 3), svg])
        stem = page_file.rsplit(".", 1)[0]
        with open(f"{out_dir}/{stem}.json", "w", encoding="utf-8") as f:
            json.dump({"size": sizes[index] if index < len(sizes) else None, "sprites": sprites}, f,
                      separators=(",", ":"), ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1:])
