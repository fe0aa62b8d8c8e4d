#!/usr/bin/python3
"""Writes a copy of a font file under another family name (fontTools).

    rename_font.py SOURCE DESTINATION "Family Name"

The family, full, typographic and PostScript names become the new name (the PostScript name without
spaces); the glyphs are unchanged. The catalogue registers Comic Neue (SIL Open Font License 1.1,
Debian's fonts-comic-neue) this way as "Baby Coffee"; the licence lets a modified copy carry a name of
its own, and Comic Neue reserves none.
"""
import sys

from fontTools.ttLib import TTFont


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, destination, family = sys.argv[1:]
    font = TTFont(source)
    postscript = family.replace(" ", "")
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 4, 16):
            names.setName(family, record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 6:
            names.setName(postscript, 6, record.platformID, record.platEncID, record.langID)
        elif record.nameID in (2, 17):
            names.setName("Regular", record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 3:
            names.setName(postscript + "-Regular", 3, record.platformID, record.platEncID, record.langID)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FullName = family
        top.FamilyName = family
    font.save(destination)


if __name__ == "__main__":
    main()
