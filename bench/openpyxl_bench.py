#!/usr/bin/python3
"""openpyxl beside the spreadsheet application: loads the benchmark
workbook and saves a copy, and reports the best of a few runs in
milliseconds.

Usage: openpyxl_bench.py WORKBOOK [RUNS]
"""
import sys
import tempfile
import time
from pathlib import Path

import openpyxl


def main(path, runs):
    with tempfile.TemporaryDirectory() as folder:
        copy = Path(folder) / "copy.xlsx"
        loads, saves = [], []
        for _ in range(runs):
            start = time.perf_counter()
            workbook = openpyxl.load_workbook(path)
            loaded = time.perf_counter()
            workbook.save(copy)
            saved = time.perf_counter()
            loads.append(loaded - start)
            saves.append(saved - loaded)
    print(f"openpyxl load       {min(loads) * 1000:9.1f} ms")
    print(f"openpyxl save       {min(saves) * 1000:9.1f} ms")
    print(f"openpyxl load+save  {min(l + s for l, s in zip(loads, saves)) * 1000:9.1f} ms")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 3)
