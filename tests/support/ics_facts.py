#!/usr/bin/env python3
"""Reads the calendars of a published site with independent readers and prints
what they find as one JSON object.

usage: ics_facts.py SITE FROM TO ZONE

Each ics/*.ics file is parsed by python3-icalendar; every event's weekly rule is
expanded by python3-dateutil in ZONE (the system's zoneinfo) and compared with
every date from FROM to TO on the event's weekday; the file's VTIMEZONE must give
the same offsets as zoneinfo at every occurrence. Problems are listed, never
fixed. Exit status 3 when icalendar or dateutil is missing.
"""
import datetime
import glob
import json
import os
import sys

try:
    import icalendar
    from dateutil import rrule
    from zoneinfo import ZoneInfo
except ImportError as missing:
    print(json.dumps({"missing": str(missing)}))
    sys.exit(3)


def main():
    site, first, last, zone = sys.argv[1:5]
    first = datetime.date.fromisoformat(first)
    last = datetime.date.fromisoformat(last)
    zi = ZoneInfo(zone)
    problems = []
    files = {}
    for path in sorted(glob.glob(os.path.join(site, "ics", "*.ics"))):
        name = os.path.basename(path)
        raw = open(path, "rb").read()
        if not raw.endswith(b"\r\n"):
            problems.append(f"{name}: does not end with CRLF")
        for number, line in enumerate(raw.split(b"\r\n")[:-1], 1):
            if len(line) > 75:
                problems.append(f"{name}:{number}: {len(line)} octets")
            if b"\n" in line or b"\r" in line:
                problems.append(f"{name}:{number}: a bare line break")
            try:
                line.decode("utf-8")
            except UnicodeDecodeError:
                problems.append(f"{name}:{number}: a character split by folding")
        cal = icalendar.Calendar.from_ical(raw)
        zones = cal.walk("VTIMEZONE")
        if len(zones) != 1 or str(zones[0]["TZID"]) != zone:
            problems.append(f"{name}: VTIMEZONE is not exactly one for {zone}")
            continue
        vtz = zones[0].to_tz()
        events = []
        uids = set()
        for ev in cal.walk("VEVENT"):
            uid = str(ev["UID"])
            if uid in uids:
                problems.append(f"{name}: UID {uid} twice")
            uids.add(uid)
            for needed in ("DTSTAMP", "DTSTART", "DTEND", "RRULE", "SUMMARY"):
                if needed not in ev:
                    problems.append(f"{name}: {uid} has no {needed}")
            if ev["DTSTART"].params.get("TZID") != zone:
                problems.append(f"{name}: {uid} DTSTART not in {zone}")
            start = ev.decoded("DTSTART").replace(tzinfo=None)
            end = ev.decoded("DTEND").replace(tzinfo=None)
            if end.date() != start.date() or end <= start:
                problems.append(f"{name}: {uid} ends {end} after starting {start}")
            until = ev["RRULE"]["UNTIL"][0]
            if until.utcoffset() != datetime.timedelta(0):
                problems.append(f"{name}: {uid} UNTIL not in UTC")
            if until.astimezone(zi).replace(tzinfo=None) != datetime.datetime.combine(last, datetime.time(23, 59, 59)):
                problems.append(f"{name}: {uid} UNTIL {until} is not the end of {last} in {zone}")
            rule = ev["RRULE"].to_ical().decode()
            occurrences = list(rrule.rrulestr(rule, dtstart=start.replace(tzinfo=zi)))
            wanted = [first + datetime.timedelta(days=n) for n in range((last - first).days + 1)]
            wanted = [d for d in wanted if d.isoweekday() == start.isoweekday()]
            if [o.date() for o in occurrences] != wanted:
                problems.append(f"{name}: {uid} falls on {[str(o.date()) for o in occurrences]}, not {list(map(str, wanted))}")
            for o in occurrences:
                if o.time() != start.time():
                    problems.append(f"{name}: {uid} at {o.time()} on {o.date()}")
                if vtz.localize(o.replace(tzinfo=None)).utcoffset() != o.utcoffset():
                    problems.append(f"{name}: {uid} VTIMEZONE offset differs from zoneinfo on {o.date()}")
            events.append({
                "weekday": start.isoweekday(),
                "start": start.strftime("%H:%M"),
                "end": end.strftime("%H:%M"),
                "summary": str(ev["SUMMARY"]),
                "location": str(ev.get("LOCATION", "")),
                "count": len(occurrences),
            })
        files[name] = {"name": str(cal.get("X-WR-CALNAME", "")), "events": events}
    print(json.dumps({"files": files, "problems": problems}, ensure_ascii=False))


main()
