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
import sys
import tempfile
from pathlib import Path
from xml.sax.saxutils import escape

import openpyxl

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "support"))
import libreoffice_fixtures as libreoffice  # noqa: E402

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


RED_STYLE = ('<style:style style:name="Tred" style:family="text">'
             '<style:text-properties fo:color="#c00000" fo:font-weight="bold"/></style:style>')


def red(text):
    return '<text:span text:style-name="Tred">' + escape(text) + "</text:span>"


def fods(path, sheet, rows):
    """rows: lists of cell bodies (text:p content)."""
    cells = [[libreoffice.string_cell(body) for body in row] for row in rows]
    libreoffice.write_flat_ods(path, libreoffice.table(sheet, cells), automatic_styles=RED_STYLE)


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
        libreoffice.convert([rich, faulty], "xlsx", work, profile)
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
