#!/usr/bin/python3
"""Prints what openpyxl, a reader of its own, finds in a workbook: the sheet,
the frozen pane, the filter, each column's width, each cell's kind (s a string,
n a number, f a formula), type, value and format."""
import sys

import openpyxl

ws = openpyxl.load_workbook(sys.argv[1]).active
print("sheet", ws.title)
print("freeze", ws.freeze_panes)
print("filter", ws.auto_filter.ref)
for letter, dim in sorted(ws.column_dimensions.items()):
    print("width", letter, int(dim.width))
for row in ws.iter_rows():
    for cell in row:
        if cell.value is not None:
            print(cell.coordinate, cell.data_type, type(cell.value).__name__, cell.value,
                  cell.number_format)
