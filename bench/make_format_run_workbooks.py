#!/usr/bin/python3
"""Writes the workbooks of the format-run benchmark with openpyxl.

make_format_run_workbooks.py FOLDER MATCHES...

FOLDER/table.xlsx: one row, "cat" to find and "dog" in its place, the
replace-with cell bold, italic, single underlined, red, 14 pt Courier New on
a yellow fill.  FOLDER/cats<N>.xlsx for each N of MATCHES: one cell holding
"cat " N times.
"""
import sys

from openpyxl import Workbook
from openpyxl.styles import Font, PatternFill


def write_table(path):
    book = Workbook()
    sheet = book.active
    sheet["A1"] = "cat"
    sheet["B1"] = "dog"
    sheet["B1"].font = Font(name="Courier New", size=14, bold=True, italic=True, underline="single",
                            color="FFFF0000")
    sheet["B1"].fill = PatternFill(fill_type="solid", start_color="FFFFFF00", end_color="FFFFFF00")
    book.save(path)


def write_document(path, matches):
    book = Workbook()
    book.active["A1"] = "cat " * matches
    book.save(path)


def main():
    folder = sys.argv[1]
    write_table(folder + "/table.xlsx")
    for matches in sys.argv[2:]:
        write_document("%s/cats%s.xlsx" % (folder, matches), int(matches))


if __name__ == "__main__":
    main()
