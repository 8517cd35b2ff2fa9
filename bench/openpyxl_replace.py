#!/usr/bin/python3
"""The replace run as a user would write it with openpyxl: the peer that the
benchmark compares the engine with.

openpyxl_replace.py TABLE WORKBOOK...

Reads the table (column A the text to find, column B the replacement, from
row 1 to the first empty cell of column A) from the active sheet of TABLE,
then replaces every find text in the text cells of every unprotected sheet of
each WORKBOOK, ignoring case, and saves each workbook in place when a cell
changed.  Find texts are taken literally.  Prints the number of replacements.
"""
import re
import sys

from openpyxl import load_workbook


def read_table(path):
    sheet = load_workbook(path).active
    rules = []
    for find, replace in sheet.iter_rows(min_col=1, max_col=2, values_only=True):
        if find is None or find == "":
            break
        pattern = re.compile(re.escape(str(find)), re.IGNORECASE)
        text = "" if replace is None else str(replace)
        rules.append((pattern, text))
    return rules


def replace_in_book(path, rules):
    book = load_workbook(path)
    count = 0
    for sheet in book.worksheets:
        if sheet.protection.sheet:
            continue
        for row in sheet.iter_rows():
            for cell in row:
                value = cell.value
                if not isinstance(value, str):
                    continue
                text = value
                for pattern, replace in rules:
                    text, found = pattern.subn(lambda _match, r=replace: r, text)
                    count += found
                if text != value:
                    cell.value = text
    if count:
        book.save(path)
    return count


def main():
    rules = read_table(sys.argv[1])
    total = sum(replace_in_book(path, rules) for path in sys.argv[2:])
    print(total)


if __name__ == "__main__":
    main()
