#!/usr/bin/env python3
"""Writes the basic-data sheets of a data file for bench/import.sh: classes,
subjects with weekly periods, teacher names and assignments, each in the layout
`karvela-cli import --basic` reads, and a copy of the data file that keeps its
week but has no grades, classes, subjects or teachers.

    import_sheets.py SAMPLE.kvx OUTDIR

Only the standard library: the .xlsx files are written as plain inline-string
sheets. The data file's first 16 bytes (its signature) are swapped for the
SQLite header to read it and put back on the copy.
"""
import os
import shutil
import sqlite3
import sys
import zipfile
from xml.sax.saxutils import escape

SQLITE_HEADER = b"SQLite format 3\x00"


def column_letters(n):
    s = ""
    while n > 0:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s


def write_xlsx(path, cells):
    """cells: {(row, column): str or number}, 1-based."""
    rows = {}
    for (r, c), v in cells.items():
        rows.setdefault(r, []).append((c, v))
    body = []
    for r in sorted(rows):
        parts = []
        for c, v in sorted(rows[r]):
            ref = "%s%d" % (column_letters(c), r)
            if isinstance(v, (int, float)):
                parts.append('<c r="%s"><v>%s</v></c>' % (ref, repr(v)))
            else:
                parts.append('<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, escape(v)))
        body.append('<row r="%d">%s</row>' % (r, "".join(parts)))
    sheet = ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/'
             'spreadsheetml/2006/main"><sheetData>%s</sheetData></worksheet>' % "".join(body))
    ns = "http://schemas.openxmlformats.org"
    files = {
        "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="%s/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.'
        'spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/'
        'vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>' % ns,
        "_rels/.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/officeDocument/2006/relationships/officeDocument" '
        'Target="xl/workbook.xml"/></Relationships>' % (ns, ns),
        "xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%s/spreadsheetml/2006/main" '
        'xmlns:r="%s/officeDocument/2006/relationships"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/>'
        '</sheets></workbook>' % (ns, ns),
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s/package/'
        '2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument/2006/relationships/worksheet" '
        'Target="worksheets/sheet1.xml"/></Relationships>' % (ns, ns),
        "xl/worksheets/sheet1.xml": sheet,
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in files.items():
            z.writestr(name, text)


def tenths_text(t):
    return str(t // 10) if t % 10 == 0 else "%d.%d" % (t // 10, t % 10)


def main():
    sample, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    plain = os.path.join(out, "plain.sqlite")
    shutil.copyfile(sample, plain)
    with open(plain, "r+b") as f:
        signature = f.read(16)
        f.seek(0)
        f.write(SQLITE_HEADER)
    db = sqlite3.connect(plain)
    grades = db.execute("SELECT jiid, jiname FROM jibd ORDER BY jiid").fetchall()
    classes = db.execute("SELECT banid, banname, jiid FROM banbd ORDER BY banid").fetchall()
    subjects = db.execute("SELECT kemuid, kemuname FROM kemubd ORDER BY kemuid").fetchall()
    teachers = db.execute("SELECT teaid, teaname, teaname2 FROM teabd ORDER BY teaid").fetchall()
    weekly = {(k, b): t for k, b, t in db.execute("SELECT kemuid, banid, jieshu FROM kemujieshu")}
    teacher_name = {i: n for i, n, _ in teachers}
    cells = {}
    for gi, (jiid, name) in enumerate(grades):
        cells[(1, gi + 1)] = name
        for ci, (_, ban, _) in enumerate(c for c in classes if c[2] == jiid):
            cells[(ci + 2, gi + 1)] = ban
    write_xlsx(os.path.join(out, "classes.xlsx"), cells)

    cells = {(1, 1): "科目"}
    for gi, (_, name) in enumerate(grades):
        cells[(1, gi + 2)] = name
    for si, (kemuid, name) in enumerate(subjects):
        cells[(si + 2, 1)] = name
        for gi, (jiid, _) in enumerate(grades):
            values = [weekly.get((kemuid, b), 0) for b, _, j in classes if j == jiid]
            if len(set(values)) == 1:
                if values[0]:
                    cells[(si + 2, gi + 2)] = values[0] / 10 if values[0] % 10 else values[0] // 10
            else:
                cells[(si + 2, gi + 2)] = ",".join(tenths_text(v) for v in values)
    write_xlsx(os.path.join(out, "subjects.xlsx"), cells)

    cells = {(1, 1): "姓名", (1, 2): "简称"}
    for ti, (_, name, short) in enumerate(teachers):
        cells[(ti + 2, 1)] = name
        if short:
            cells[(ti + 2, 2)] = short
    write_xlsx(os.path.join(out, "teachers.xlsx"), cells)

    pairs = {}
    for tea, ban, ke, t in db.execute("SELECT teaid, banid, keid, jieshu FROM renkebd ORDER BY difid"):
        pairs.setdefault((ke, ban), []).append("%s,%s" % (teacher_name[tea], tenths_text(t)))
    cells = {(1, 1): "科目"}
    for ci, (_, name, _) in enumerate(classes):
        cells[(1, ci + 2)] = name
    for si, (kemuid, name) in enumerate(subjects):
        cells[(si + 2, 1)] = name
        for ci, (banid, _, _) in enumerate(classes):
            if (kemuid, banid) in pairs:
                cells[(si + 2, ci + 2)] = ",".join(pairs[(kemuid, banid)])
    write_xlsx(os.path.join(out, "assignments.xlsx"), cells)

    # The same week, none of the basic data (what hangs on it goes with it).
    db.execute("PRAGMA foreign_keys=ON")
    for table in ("kechenbd", "renkebd", "kemujieshu", "teabd", "kemubd", "banbd", "jibd"):
        db.execute("DELETE FROM %s" % table)
    db.commit()
    db.execute("VACUUM")
    db.close()
    with open(plain, "r+b") as f:
        f.write(signature)
    os.replace(plain, os.path.join(out, "empty.kvx"))
    print("%d grades, %d classes, %d subjects, %d teachers, %d assignment cells"
          % (len(grades), len(classes), len(subjects), len(teachers), len(pairs)))


if __name__ == "__main__":
    main()
