#!/usr/bin/python3
"""Prints what openpyxl, a reader of its own, finds in a workbook: the sheet,
the frozen pane, the filter, each column's width, each cell's kind (s a string,
n a number, f a formula), type, value and format; a text over 100 characters
as its length and last character. With --layout: the page setup and each
cell's alignment instead of the cells."""
import sys

import openpyxl

ws = openpyxl.load_workbook(sys.argv[1]).active
print("sheet", ws.title)
print("freeze", ws.freeze_panes)
print("filter", ws.auto_filter.ref)
for letter, dim in sorted(ws.column_dimensions.items()):
    print("width", letter, int(dim.width))
if "--layout" in sys.argv:
    setup = ws.page_setup
    print("orientation", setup.orientation, "paper", setup.paperSize)
    # A width or height left out is 1, the schema's default.
    print("fit", ws.sheet_properties.pageSetUpPr.fitToPage, setup.fitToWidth or 1,
          setup.fitToHeight if setup.fitToHeight is not None else 1)
    print("titles", ws.print_title_rows)
    print("grid lines", ws.print_options.gridLines)
    for row in ws.iter_rows():
        for cell in row:
            if cell.value is not None:
                print(cell.coordinate, cell.alignment.horizontal, cell.alignment.indent)
    sys.exit(0)
for row in ws.iter_rows():
    for cell in row:
        value = cell.value
        if isinstance(value, str) and len(value) > 100:
            value = f"<{len(value)} ending {value[-1]}>"
        if value is not None:
            print(cell.coordinate, cell.data_type, type(cell.value).__name__, value,
                  cell.number_format)
