#!/usr/bin/python3
"""Reads what krt-n56-cli inventory wrote, with readers of its own.
  json FILE: each line as a JSON object, printed again with sorted keys;
             a line that is no JSON object fails.
  xlsx FILE: each sheet of the workbook (openpyxl): its print settings, then
             each cell's coordinate, kind (s a string, n a number), value and
             format."""
import json
import sys

mode, path = sys.argv[1], sys.argv[2]
if mode == "json":
    with open(path, encoding="utf-8") as f:
        for line in f:
            obj = json.loads(line)
            assert isinstance(obj, dict), line
            print(json.dumps(obj, ensure_ascii=False, sort_keys=True))
else:
    import openpyxl

    for ws in openpyxl.load_workbook(path).worksheets:
        setup = ws.page_setup
        print("sheet", ws.title, "freeze", ws.freeze_panes, "filter", ws.auto_filter.ref)
        print("print", setup.orientation, "fit", ws.sheet_properties.pageSetUpPr.fitToPage,
              setup.fitToWidth, setup.fitToHeight, "titles", ws.print_title_rows,
              "grid", ws.print_options.gridLines)
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is not None:
                    print(cell.coordinate, cell.data_type, cell.value, cell.number_format)
