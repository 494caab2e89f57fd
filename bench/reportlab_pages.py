#!/usr/bin/python3
"""Draws the pages of a page dump (`livro-icms print --dump-pages FILE`) with ReportLab's canvas
into a PDF: the same texts in the same TrueType files (found with fontconfig's fc-match, as the
program's pango finds them), at the same places, and the same rules, each page one PDF page.

Prints one line: "pages <n> seconds <drawing and writing> read_seconds <reading the dump>".
The time of reading the dump (JSON) is kept apart: the program does not read one.

Usage: bench/reportlab_pages.py DUMP.jsonl OUT.pdf
"""
import json
import subprocess
import sys
import time

from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

# How the program draws a text page into a PDF: its grid in DejaVu Sans Mono, 8 points a cell's
# height, lines 9.6 points apart, 18 points around the grid; a cell is 1233/2048 of an em wide.
TEXT_FONT, TEXT_SIZE, TEXT_LINE, TEXT_MARGIN = "DejaVu Sans Mono", 8.0, 9.6, 18.0
TEXT_CELL = TEXT_SIZE * 1233.0 / 2048.0

_fonts = {}


def font(family, weight="normal", style="normal"):
    """The ReportLab name of the TrueType file fontconfig gives for the family and style."""
    key = (family, weight, style)
    if key not in _fonts:
        pattern = family
        if weight == "bold":
            pattern += ":weight=bold"
        if style == "italic":
            pattern += ":slant=italic"
        path = subprocess.run(["fc-match", "-f", "%{file}", pattern], check=True,
                              capture_output=True, text=True).stdout.strip()
        name = "F%d" % len(_fonts)
        pdfmetrics.registerFont(TTFont(name, path))
        _fonts[key] = name
    return _fonts[key]


def draw_graphic(c, page):
    height = page["height"]
    c.setPageSize((page["width"], height))
    width = None
    for rule in page["rules"]:
        if rule["line_width"] != width:
            width = rule["line_width"]
            c.setLineWidth(width)
        c.line(rule["x1"], height - rule["y1"], rule["x2"], height - rule["y2"])
    for rect in page["rects"]:
        if rect["line_width"] != width:
            width = rect["line_width"]
            c.setLineWidth(width)
        c.rect(rect["x"], height - rect["y"] - rect["height"], rect["width"], rect["height"])
    current = None
    for text in page["texts"]:
        face = (font(text["family"], text["weight"], text["style"]), text["size"])
        if face != current:
            current = face
            c.setFont(*face)
        base = height - text["baseline"]
        c.drawString(text["x"], base, text["text"])
        if text["underline"]:
            c.rect(text["x"], base - text["size"] * 0.1, text["width"], text["size"] * 0.05,
                   stroke=0, fill=1)


def draw_text(c, page):
    height = 2 * TEXT_MARGIN + page["height"] * TEXT_LINE
    c.setPageSize((2 * TEXT_MARGIN + page["width"] * TEXT_CELL, height))
    name = font(TEXT_FONT)
    c.setFont(name, TEXT_SIZE)
    ascent = pdfmetrics.getAscent(name, TEXT_SIZE)
    for text in page["texts"]:
        # The grid's line i has its top at margin + i line heights, its baseline an ascent lower.
        top = TEXT_MARGIN + text["line"] * TEXT_LINE
        c.drawString(TEXT_MARGIN + text["column"] * TEXT_CELL, height - top - ascent,
                     text["text"])


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    dump, out = sys.argv[1], sys.argv[2]
    c = canvas.Canvas(out)
    c.setLineCap(2)  # square caps, as the program strokes
    pages, reading, start = 0, 0.0, time.perf_counter()
    with open(dump, encoding="utf-8") as lines:
        for line in lines:
            before = time.perf_counter()
            page = json.loads(line)
            reading += time.perf_counter() - before
            c.setLineCap(2)
            (draw_graphic if page["mode"] == "graphic" else draw_text)(c, page)
            c.showPage()
            pages += 1
    c.save()
    total = time.perf_counter() - start
    print("pages %d seconds %.3f read_seconds %.3f" % (pages, total - reading, reading))


if __name__ == "__main__":
    main()
