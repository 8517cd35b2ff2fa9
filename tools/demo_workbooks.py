#!/usr/bin/python3
"""Sample workbooks and a translation table for the demo (and the host's
tests over the real plug-in), and a look at what a run made of them.

Usage:
  demo_workbooks.py make OUTDIR [PROFILE]
                                   writes OUTDIR/table/table.xlsx (and
                                   faulty-table.xlsx, which fails the table
                                   check) and the samples into
                                   OUTDIR/samples; the rich-text workbook and
                                   the faulty table go through LibreOffice, with
                                   its profile in PROFILE (kept for the next
                                   run, which then starts faster) or in a
                                   temporary folder
  demo_workbooks.py show WORKDIR   prints, for each workbook of WORKDIR that
                                   has a backup beside it, the cells whose
                                   text the run changed

Workbooks come from openpyxl; those with rich text (which this openpyxl
cannot write) from flat ODS documents converted by LibreOffice.
"""
import io
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path
from xml.sax.saxutils import escape

import openpyxl

# What the table replaces, row by row.
TABLE = [("cat", "dog"), ("colour", "color"), ("Old Street", "New Street")]


def make_table(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Table"
    for row, (find, replace) in enumerate(TABLE, start=1):
        ws.cell(row=row, column=1, value=find)
        ws.cell(row=row, column=2, value=replace)
    wb.save(path)


def make_report(path):
    """Words over two sheets, numbers and a formula that stays a formula."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Summary"
    ws["A1"] = "The cat report"
    ws["A2"] = "Favourite colour: grey"
    ws["A3"] = "Address: 12 Old Street"
    ws["A5"], ws["B5"] = "Cats seen", 3
    ws["A6"], ws["B6"] = "Cats fed", 4
    ws["A7"], ws["B7"] = "Total", "=SUM(B5:B6)"
    notes = wb.create_sheet("Notes")
    notes["A1"] = "Every cat had a colour of its own."
    notes["A2"] = "Nothing to change here."
    wb.save(path)


def make_links(path):
    """A cell with a hyperlink: the text is replaced, the address kept."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Links"
    ws["A1"] = "cat pictures"
    ws["A1"].hyperlink = "https://example.com/cat"
    ws["A2"] = "no pets here"
    wb.save(path)


def make_locked_sheet(path):
    """One sheet protected, one not: only the open one changes."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Open"
    ws["A1"] = "a cat on the open sheet"
    locked = wb.create_sheet("Locked")
    locked["A1"] = "a cat on the locked sheet"
    locked.protection.sheet = True
    wb.save(path)


def make_read_only(path):
    """A workbook the file system will not let anyone change (the demo
    takes away its write bits after copying it)."""
    wb = openpyxl.Workbook()
    wb.active["A1"] = "a cat nobody may change"
    wb.save(path)


FODS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <style:style style:name="Tred" style:family="text"><style:text-properties fo:color="#c00000" fo:font-weight="bold"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet><table:table table:name="{sheet}">{rows}</table:table></office:spreadsheet></office:body>
</office:document>
"""


def red(text):
    return '<text:span text:style-name="Tred">' + escape(text) + "</text:span>"


def fods_cell(body):
    return f'<table:table-cell office:value-type="string"><text:p>{body}</text:p></table:table-cell>'


def fods(path, sheet, rows):
    """rows: lists of cell bodies (text:p content)."""
    xml = "".join("<table:table-row>" + "".join(fods_cell(body) for body in row) + "</table:table-row>"
                  for row in rows)
    Path(path).write_text(FODS.format(sheet=sheet, rows=xml), encoding="utf-8")


def convert_with_libreoffice(sources, outdir, profile):
    """The flat ODS documents as .xlsx workbooks in outdir, by one start of
    LibreOffice."""
    subprocess.run(["soffice", f"-env:UserInstallation={profile.as_uri()}", "--headless",
                    "--convert-to", "xlsx", "--outdir", str(outdir)] + [str(s) for s in sources],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for source in sources:
        if not (Path(outdir) / (source.stem + ".xlsx")).is_file():
            sys.exit(f"demo_workbooks.py: LibreOffice did not convert {source}")


def make_libreoffice_workbooks(samples, tables, profile):
    """A cell whose words carry formats of their own (rich text), and a table
    that fails its check: a find text in two font colours."""
    with tempfile.TemporaryDirectory() as work:
        rich = Path(work) / "rich-text.fods"
        fods(rich, "Story", [[escape("The ") + red("black cat") + escape(" sat in the colour of the night.")],
                             [escape("A plain cat line.")]])
        faulty = Path(work) / "faulty-table.fods"
        fods(faulty, "Table", [[escape("cat"), escape("dog")],
                               [red("red") + escape(" black"), escape("mixed")]])
        profile = Path(profile).resolve() if profile else Path(work) / "profile"
        convert_with_libreoffice([rich, faulty], work, profile)
        shutil.move(Path(work) / "rich-text.xlsx", samples / "rich-text.xlsx")
        shutil.move(Path(work) / "faulty-table.xlsx", tables / "faulty-table.xlsx")


def make(out, profile=None):
    out = Path(out)
    (out / "table").mkdir(parents=True, exist_ok=True)
    samples = out / "samples"
    samples.mkdir(parents=True, exist_ok=True)
    make_table(out / "table" / "table.xlsx")
    make_report(samples / "report.xlsx")
    make_links(samples / "links.xlsx")
    make_locked_sheet(samples / "locked-sheet.xlsx")
    make_read_only(samples / "read-only.xlsx")
    make_libreoffice_workbooks(samples, out / "table", profile)
    (samples / "broken.xlsx").write_text("This file is named like a workbook but is none.\n")
    (samples / "notes.txt").write_text("A cat in a text file: not a workbook, so not supported.\n")


def texts(path):
    """Every cell's text and every hyperlink's address, by sheet and cell."""
    # From memory: openpyxl judges a file by its name and refuses ".bak".
    wb = openpyxl.load_workbook(io.BytesIO(Path(path).read_bytes()))
    found = {}
    for ws in wb.worksheets:
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is not None:
                    found[f"{ws.title}!{cell.coordinate}"] = str(cell.value)
                if cell.hyperlink is not None and cell.hyperlink.target:
                    found[f"{ws.title}!{cell.coordinate} link"] = cell.hyperlink.target
    return found


def show(work):
    for backup in sorted(Path(work).glob("*.bak")):
        output = backup.with_suffix("")
        before, after = texts(backup), texts(output)
        print(f"{output.name} (backup {backup.name}):")
        for place in sorted(set(before) | set(after)):
            if before.get(place) != after.get(place):
                print(f"  {place}: {before.get(place)!r} -> {after.get(place)!r}")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "show":
        show(sys.argv[2])
    elif len(sys.argv) in (3, 4) and sys.argv[1] == "make":
        make(*sys.argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
