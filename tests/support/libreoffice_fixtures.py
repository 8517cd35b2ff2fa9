#!/usr/bin/python3
"""Flat ODS documents and LibreOffice conversions, for the fixture
generators of the tests and for the demo.

As a module: flat_ods() and write_flat_ods() write a spreadsheet as one XML
document, string_cell() and table() build its body, convert() has
LibreOffice turn documents into another format by one start.

As a program, for the shell generators:
  libreoffice_fixtures.py convert FORMAT OUTDIR PROFILE SOURCE...
converts the sources into OUTDIR (LibreOffice's profile in PROFILE) and
fails when one of them was not converted.
"""
import re
import shutil
import subprocess
import sys
from pathlib import Path
from xml.sax.saxutils import escape, quoteattr

_NAMESPACES = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
    "xlink": "http://www.w3.org/1999/xlink",
    "of": "urn:oasis:names:tc:opendocument:xmlns:of:1.2",
}


def flat_ods(body, automatic_styles="", styles="", font_faces=""):
    """A flat ODS spreadsheet whose office:spreadsheet holds body; the other
    arguments are the content of the sections of those names."""
    declarations = "".join(f"\n xmlns:{prefix}={quoteattr(uri)}" for prefix, uri in _NAMESPACES.items())
    sections = ""
    if font_faces:
        sections += f" <office:font-face-decls>{font_faces}</office:font-face-decls>\n"
    if styles:
        sections += f" <office:styles>{styles}</office:styles>\n"
    if automatic_styles:
        sections += f" <office:automatic-styles>{automatic_styles}</office:automatic-styles>\n"
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f"<office:document{declarations}\n"
            ' office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">\n'
            f"{sections}"
            f" <office:body><office:spreadsheet>{body}</office:spreadsheet></office:body>\n"
            "</office:document>\n")


def write_flat_ods(path, body, **sections):
    Path(path).write_text(flat_ods(body, **sections), encoding="utf-8")


def string_cell(paragraph):
    """A text cell; paragraph is the XML inside its text:p (escape plain text)."""
    return f'<table:table-cell office:value-type="string"><text:p>{paragraph}</text:p></table:table-cell>'


def text_cell(text):
    return string_cell(escape(text))


def table(name, rows, columns=0):
    """rows: lists of cell XML, None for an empty cell; columns > 0 declares
    that many columns."""
    xml = f"<table:table table:name={quoteattr(name)}>"
    if columns:
        xml += f'<table:table-column table:number-columns-repeated="{columns}"/>'
    for row in rows:
        xml += "<table:table-row>"
        xml += "".join(cell if cell is not None else "<table:table-cell/>" for cell in row)
        xml += "</table:table-row>"
    return xml + "</table:table>"


def seed_profile(profile):
    """A profile that has seen this LibreOffice before, which skips the
    graphics self-tests of a first start (they take seconds)."""
    office = Path(shutil.which("soffice") or "/usr/bin/soffice").resolve().parent
    try:
        xcd = (office / ".." / "share" / "registry" / "main.xcd").read_text(encoding="utf-8")
    except OSError:
        return
    match = re.search(r'oor:name="ooSetupVersion">\s*<value>([0-9.]+)</value>', xcd)
    if not match:
        return
    (profile / "user").mkdir(parents=True)
    (profile / "user" / "registrymodifications.xcu").write_text(
        '<?xml version="1.0" encoding="UTF-8"?>\n<oor:items xmlns:oor="http://openoffice.org/2001/registry">'
        '<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse">'
        f"<value>{match.group(1)}</value></prop></item></oor:items>\n", encoding="utf-8")


def convert(sources, target, outdir, profile, timeout=None):
    """The sources converted into outdir as target ("xlsx", "xls", "fods"),
    by one start of LibreOffice with its profile in profile.  Answers the
    converted files; exits naming the first source that was not converted."""
    sources = [Path(source) for source in sources]
    subprocess.run(["soffice", f"-env:UserInstallation={Path(profile).resolve().as_uri()}", "--headless",
                    "--convert-to", target, "--outdir", str(outdir)] + [str(source) for source in sources],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)
    converted = []
    for source in sources:
        made = Path(outdir) / (source.stem + "." + target)
        if not made.is_file() or made.stat().st_size == 0:
            sys.exit(f"LibreOffice did not convert {source} into {made}")
        converted.append(made)
    return converted


def main():
    if len(sys.argv) < 6 or sys.argv[1] != "convert":
        sys.exit(__doc__)
    target, outdir, profile = sys.argv[2], sys.argv[3], sys.argv[4]
    convert(sys.argv[5:], target, outdir, profile)


if __name__ == "__main__":
    main()
