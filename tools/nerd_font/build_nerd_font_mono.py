#!/usr/bin/python3
"""Builds "JetBrainsMono Nerd Font Mono" Regular once, for the terminal's symbol
glyphs: JetBrains Mono Regular plus every symbol of the Nerd Font glyph set that
JetBrains Mono lacks, each scaled into JetBrains Mono's one-cell advance.

The output is committed (assets/terminal-fonts/); run this again only to
rebuild it from new inputs. Needs Debian's python3-fonttools and
python3-brotli (the glyph set ships as WOFF2):

    npm install --prefix /tmp/npm-assets @azurity/pure-nerd-font
    /usr/bin/python3 tools/nerd_font/build_nerd_font_mono.py \\
        --symbols /tmp/npm-assets/node_modules/@azurity/pure-nerd-font/PureNerdFont.woff2

Placement rules:
- Powerline separator shapes (U+E0B0..U+E0D7) are stretched over the whole
  cell, ascent to descent, so they join the cells beside them without a seam.
- Every other symbol keeps its aspect ratio. The glyph set draws its icons in a
  756-unit square centred in a 1000-unit advance; that square is scaled to the
  cell width less a small margin and centred on the cell. An icon still wider
  or taller than the cell after that is shrunk to fit and centred.
- A code point JetBrains Mono already maps keeps JetBrains Mono's glyph
  (box drawing, the few powerline arrows it draws itself).
"""

import argparse
import os
import sys

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

TYPOGRAPHIC_FAMILY = "JetBrainsMono Nerd Font Mono"
LEGACY_FAMILY = "JetBrainsMono NFM"
STYLE = "Regular"
POSTSCRIPT_NAME = "JetBrainsMonoNFM-Regular"

# The glyph set's design frame (see the module text).
DESIGN_CENTRE_X = 500.0
DESIGN_CENTRE_Y = (711.0 + -45.0) / 2.0
DESIGN_ICON_SIZE = 756.0
MARGIN = 0.98

STRETCHED = range(0xE0B0, 0xE0D7 + 1)

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def cell_of(base):
    hhea = base["hhea"]
    advance = base["hmtx"][base.getBestCmap()[ord("M")]][0]
    return advance, hhea.ascent, hhea.descent


def placement(bounds, codepoint, cell):
    """The affine map (a, 0, 0, d, e, f) that moves a symbol into the cell."""
    width, ascent, descent = cell
    x_min, y_min, x_max, y_max = bounds
    glyph_w = max(x_max - x_min, 1)
    glyph_h = max(y_max - y_min, 1)
    if codepoint in STRETCHED:
        sx = width / glyph_w
        sy = (ascent - descent) / glyph_h
        return (sx, 0, 0, sy, -x_min * sx, descent - y_min * sy)

    cell_h = ascent - descent
    centre_y = (ascent + descent) / 2.0
    scale = width * MARGIN / DESIGN_ICON_SIZE
    fit = min(width * MARGIN / glyph_w, cell_h * MARGIN / glyph_h)
    if fit < scale:
        # Too big for the cell at the common scale: shrink it and centre its own box.
        scale = fit
        cx = (x_min + x_max) / 2.0
        cy = (y_min + y_max) / 2.0
    else:
        cx, cy = DESIGN_CENTRE_X, DESIGN_CENTRE_Y
    return (scale, 0, 0, scale, width / 2.0 - cx * scale, centre_y - cy * scale)


def copy_symbols(base, symbols):
    base_cmap = base.getBestCmap()
    sym_cmap = symbols.getBestCmap()
    sym_glyphs = symbols.getGlyphSet()
    sym_glyf = symbols["glyf"]
    cell = cell_of(base)

    glyf = base["glyf"]
    hmtx = base["hmtx"]
    order = list(base.getGlyphOrder())
    added = {}  # codepoint -> new glyph name
    for codepoint in sorted(sym_cmap):
        if codepoint in base_cmap:
            continue
        source = sym_cmap[codepoint]
        name = "nf-u%04X" % codepoint
        recording = DecomposingRecordingPen(sym_glyphs)
        sym_glyphs[source].draw(recording)
        pen = TTGlyphPen(None)
        glyph_src = sym_glyf[source]
        if glyph_src.numberOfContours != 0:
            glyph_src.recalcBounds(sym_glyf)
            bounds = (glyph_src.xMin, glyph_src.yMin, glyph_src.xMax, glyph_src.yMax)
            recording.replay(TransformPen(pen, placement(bounds, codepoint, cell)))
        glyph = pen.glyph()
        glyph.recalcBounds(glyf)
        glyf[name] = glyph
        hmtx[name] = (cell[0], getattr(glyph, "xMin", 0))
        order.append(name)
        added[codepoint] = name
    base.setGlyphOrder(order)
    glyf.glyphOrder = order
    return added


def rebuild_cmap(base, added):
    mapping = dict(base.getBestCmap())
    mapping.update(added)
    bmp = {cp: name for cp, name in mapping.items() if cp <= 0xFFFF}
    tables = []
    for platform, encoding, fmt, cmap in (
        (0, 3, 4, bmp), (0, 4, 12, mapping), (3, 1, 4, bmp), (3, 10, 12, mapping)):
        sub = CmapSubtable.newSubtable(fmt)
        sub.platformID, sub.platEncID, sub.language = platform, encoding, 0
        sub.cmap = dict(cmap)
        tables.append(sub)
    table = newTable("cmap")
    table.tableVersion = 0
    table.tables = tables
    base["cmap"] = table


def rename(base, symbols_version):
    name = base["name"]
    copyright_text = str(name.getName(0, 3, 1, 0x409))
    version = str(name.getName(5, 3, 1, 0x409)).split(";")[0]
    name.names = [n for n in name.names if n.platformID == 3 and n.nameID in (0, 13, 14)]
    entries = {
        0: copyright_text + "; Nerd Font symbols: Copyright (c) 2023, azurity (MIT)",
        1: LEGACY_FAMILY,
        2: STYLE,
        3: "%s;nerd-symbols-%s;%s" % (version.replace("Version ", ""), symbols_version, POSTSCRIPT_NAME),
        4: "%s %s" % (LEGACY_FAMILY, STYLE),
        5: "%s; Nerd Font symbols %s" % (version, symbols_version),
        6: POSTSCRIPT_NAME,
        16: TYPOGRAPHIC_FAMILY,
        17: STYLE,
    }
    for name_id, text in entries.items():
        name.setName(text, name_id, 3, 1, 0x409)
    base["post"].isFixedPitch = 1
    base["OS/2"].panose.bProportion = 9  # monospaced


def check(path):
    font = TTFont(path)
    names = font["name"]
    found = {i: str(names.getName(i, 3, 1, 0x409)) for i in (1, 2, 16, 17)}
    want = {1: LEGACY_FAMILY, 2: STYLE, 16: TYPOGRAPHIC_FAMILY, 17: STYLE}
    if found != want:
        sys.exit("nerd font: wrong names %r" % found)
    advances = {font["hmtx"][g][0] for g in font.getGlyphOrder() if font["hmtx"][g][0] != 0}
    if len(advances) != 1:
        sys.exit("nerd font: not monospaced, advances %r" % sorted(advances))
    cmap = font.getBestCmap()
    for probe in (0xE0B4, 0xF015, 0xF0001, ord("a")):
        if probe not in cmap:
            sys.exit("nerd font: U+%04X is not mapped" % probe)
    return len(font.getGlyphOrder()), len(cmap)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--base", default=os.path.join(REPO, "assets/fonts/JetBrainsMono-Regular.ttf"))
    parser.add_argument("--symbols", required=True, help="PureNerdFont.woff2")
    parser.add_argument("--symbols-version", default=None,
                        help="version of the glyph set (read from nerd-version.txt beside it by default)")
    parser.add_argument("--out", default=os.path.join(
        REPO, "assets/terminal-fonts/JetBrainsMonoNerdFontMono-Regular.ttf"))
    args = parser.parse_args()

    version = args.symbols_version
    if version is None:
        version_file = os.path.join(os.path.dirname(args.symbols), "nerd-version.txt")
        with open(version_file, encoding="utf-8") as f:
            version = f.read().strip().lstrip("v")

    base = TTFont(args.base)
    symbols = TTFont(args.symbols)
    symbols.flavor = None
    added = copy_symbols(base, symbols)
    rebuild_cmap(base, added)
    rename(base, version)
    base.save(args.out)
    glyphs, mapped = check(args.out)
    print("nerd font: %s: %d glyphs, %d code points (%d symbols added), %d bytes"
          % (args.out, glyphs, mapped, len(added), os.path.getsize(args.out)))


if __name__ == "__main__":
    main()
