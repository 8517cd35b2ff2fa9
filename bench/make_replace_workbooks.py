#!/usr/bin/python3
"""Writes the workbooks of the replace benchmark with openpyxl.

make_replace_workbooks.py FOLDER WORKBOOKS CELLS ROWS

FOLDER/table.xlsx: ROWS rows, column A a word to find, column B its
replacement.  FOLDER/book01.xlsx ...: WORKBOOKS workbooks of CELLS text cells
each (50 columns wide), whose texts mix ordinary words with the words of the
table, so that about one cell in ten changes.  The same seed gives the same
files on every run.
"""
import random
import sys

from openpyxl import Workbook

COLUMNS = 50


def table_words(rows):
    return [("term%03d" % k, "Replaced%03d" % k) for k in range(rows)]


def write_table(path, words):
    book = Workbook()
    sheet = book.active
    for row, (find, replace) in enumerate(words, start=1):
        sheet.cell(row=row, column=1, value=find)
        sheet.cell(row=row, column=2, value=replace)
    book.save(path)


def cell_text(rng, words):
    plain = ["lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit"]
    parts = [rng.choice(plain) for _ in range(rng.randint(2, 6))]
    if rng.random() < 0.1:
        parts.insert(rng.randrange(len(parts) + 1), rng.choice(words)[0])
    return " ".join(parts)


def write_book(path, rng, words, cells):
    book = Workbook()
    sheet = book.active
    for k in range(cells):
        sheet.cell(row=k // COLUMNS + 1, column=k % COLUMNS + 1, value=cell_text(rng, words))
    book.save(path)


def main():
    folder, workbooks, cells, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    rng = random.Random(20101020)
    words = table_words(rows)
    write_table(folder + "/table.xlsx", words)
    for number in range(1, workbooks + 1):
        write_book("%s/book%02d.xlsx" % (folder, number), rng, words, cells)


if __name__ == "__main__":
    main()
