#!/usr/bin/python3
# Reads an .xlsx file with openpyxl, a reader independent of ours, and prints
# what it finds as one fact per line ("<sheet>!<cell> <property> <value>"), so
# the C++ tests can check that a written workbook says what was asked.
# Line breaks inside values are written as "\n". Widths are as stored in the
# file (the characters asked for plus the cell padding). Exit status 3 when
# openpyxl is not installed.
import sys
import zipfile
import re

try:
    import openpyxl
except ImportError:
    sys.exit(3)


def color(c):
    if c is None or c.type != "rgb" or c.rgb is None:
        return None
    return str(c.rgb)[-6:].upper()


def fmt(x):
    if isinstance(x, float):
        x = round(x, 6)
        if x.is_integer():
            return str(int(x))
    if hasattr(x, "isoformat"):
        return x.isoformat(sep=" ") if hasattr(x, "date") else x.isoformat()
    return str(x).replace("\n", "\\n")


def main(path):
    out = []
    book = openpyxl.load_workbook(path)
    values = openpyxl.load_workbook(path, data_only=True)
    out.append("book sheets %d" % len(book.worksheets))
    for i, ws in enumerate(book.worksheets):
        s = "S%d" % i
        cached = values.worksheets[i]
        out.append("%s name %s" % (s, ws.title))
        out.append("%s gridlines %s" % (s, ws.sheet_view.showGridLines is not False))
        out.append("%s zoom %s" % (s, ws.sheet_view.zoomScale or 100))
        for m in ws.merged_cells.ranges:
            out.append("%s merge %s" % (s, m.coord))
        for r, dim in ws.row_dimensions.items():
            if dim.ht is not None:
                out.append("%s!%d height %s" % (s, r, fmt(dim.ht)))
        for c, dim in ws.column_dimensions.items():
            if dim.width is not None and dim.customWidth:
                out.append("%s!%s width %s" % (s, c, fmt(round(dim.width, 2))))
        for row in ws.iter_rows():
            for cell in row:
                ref = "%s!%s" % (s, cell.coordinate)
                if cell.value is not None:
                    out.append("%s value %s %s" % (ref, cell.data_type, fmt(cell.value)))
                    if cell.data_type == "f":
                        out.append("%s cached %s" % (ref, fmt(cached[cell.coordinate].value)))
                f = cell.font
                if f.name:
                    out.append("%s font %s" % (ref, f.name))
                if f.sz is not None:
                    out.append("%s size %s" % (ref, fmt(float(f.sz))))
                if f.b:
                    out.append("%s bold" % ref)
                if f.i:
                    out.append("%s italic" % ref)
                if color(f.color):
                    out.append("%s color %s" % (ref, color(f.color)))
                if cell.fill is not None and cell.fill.fill_type == "solid":
                    out.append("%s fill %s" % (ref, color(cell.fill.fgColor)))
                a = cell.alignment
                if a.horizontal:
                    out.append("%s halign %s" % (ref, a.horizontal))
                if a.vertical:
                    out.append("%s valign %s" % (ref, a.vertical))
                if a.wrap_text:
                    out.append("%s wrap" % ref)
                if a.shrink_to_fit:
                    out.append("%s shrink" % ref)
                if a.text_rotation:
                    out.append("%s rotation %s" % (ref, a.text_rotation))
                if cell.number_format and cell.number_format != "General":
                    out.append("%s numfmt %s" % (ref, cell.number_format))
                b = cell.border
                for side in ("left", "right", "top", "bottom"):
                    line = getattr(b, side)
                    if line is not None and line.style:
                        out.append("%s border.%s %s %s" % (ref, side, line.style, color(line.color) or "auto"))
                if b.diagonalDown and b.diagonal is not None and b.diagonal.style:
                    out.append("%s diagonalDown %s" % (ref, b.diagonal.style))
        ps = ws.page_setup
        out.append("%s paper %s" % (s, ps.paperSize))
        out.append("%s orientation %s" % (s, ps.orientation))
        out.append("%s fitToPage %s" % (s, bool(ws.sheet_properties.pageSetUpPr and
                                                 ws.sheet_properties.pageSetUpPr.fitToPage)))
        # 1 is the file format's default for both and may be left out.
        out.append("%s fit %s %s" % (s, 1 if ps.fitToWidth is None else ps.fitToWidth,
                                     1 if ps.fitToHeight is None else ps.fitToHeight))
        m = ws.page_margins
        out.append("%s margins %s %s %s %s %s %s" % (s, fmt(m.left), fmt(m.right), fmt(m.top), fmt(m.bottom),
                                                    fmt(m.header), fmt(m.footer)))
        out.append("%s centered %s %s" % (s, bool(ws.print_options.horizontalCentered),
                                          bool(ws.print_options.verticalCentered)))
    # Pictures: their anchor cell and size in points (1 point = 12700 EMU), from
    # the drawing parts, which openpyxl only reads with an imaging library.
    with zipfile.ZipFile(path) as z:
        for name in sorted(z.namelist()):
            if re.match(r"xl/drawings/drawing\d+\.xml$", name):
                xml = z.read(name).decode("utf-8")
                for anchor in re.findall(r"<xdr:(?:one|two)CellAnchor.*?</xdr:(?:one|two)CellAnchor>", xml, re.S):
                    col = int(re.search(r"<xdr:from><xdr:col>(\d+)", anchor).group(1))
                    row = int(re.search(r"<xdr:row>(\d+)", anchor).group(1))
                    ext = re.search(r'<a:ext cx="(\d+)" cy="(\d+)"', anchor)
                    out.append("%s picture %s %d %.2f %.2f" % (
                        name, openpyxl.utils.get_column_letter(col + 1), row + 1,
                        int(ext.group(1)) / 12700.0, int(ext.group(2)) / 12700.0))
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
