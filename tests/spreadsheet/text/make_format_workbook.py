#!/usr/bin/python3
"""Writes a workbook whose column A holds one number per row, each in its own
number format, for LibreOffice to show as text.

Usage: make_format_workbook.py CASES.tsv OUT.xlsx [--1904]
CASES.tsv: one case a line, the value and the format code separated by a tab.
"""
import sys

import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904


def main(argv):
    cases_path, out_path = argv[1], argv[2]
    workbook = openpyxl.Workbook()
    if "--1904" in argv[3:]:
        workbook.epoch = CALENDAR_MAC_1904
    sheet = workbook.active
    with open(cases_path, encoding="utf-8") as cases:
        for row, line in enumerate(cases, start=1):
            value, code = line.rstrip("\n").split("\t", 1)
            cell = sheet.cell(row=row, column=1, value=float(value))
            cell.number_format = code
    workbook.save(out_path)


if __name__ == "__main__":
    main(sys.argv)
