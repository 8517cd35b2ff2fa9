#!/usr/bin/python3
"""Writes the workbook of the memory benchmark with openpyxl (write-only).

make_big_workbook.py FOLDER CELLS

FOLDER/table.xlsx: two rows, "alpha" by "omega" and "beta" by "gamma".
FOLDER/big<CELLS>.xlsx: one sheet of CELLS text cells, 20 columns wide,
about 44 % of them distinct strings; half hold "alpha", a quarter "beta",
so that the table replaces three texts in four.
"""
import sys

from openpyxl import Workbook

COLUMNS = 20
WORDS = ["alpha", "beta", "alpha", "plain"]


def write_table(path):
    book = Workbook()
    sheet = book.active
    sheet.append(["alpha", "omega"])
    sheet.append(["beta", "gamma"])
    book.save(path)


def write_big(path, cells):
    distinct = max(1, cells * 44 // 100)
    book = Workbook(write_only=True)
    sheet = book.create_sheet()
    row = []
    for k in range(cells):
        row.append("%s item %d" % (WORDS[k % 4], k % distinct))
        if len(row) == COLUMNS:
            sheet.append(row)
            row = []
    if row:
        sheet.append(row)
    book.save(path)


def main():
    folder, cells = sys.argv[1], int(sys.argv[2])
    write_table(folder + "/table.xlsx")
    write_big("%s/big%d.xlsx" % (folder, cells), cells)


if __name__ == "__main__":
    main()
