#!/usr/bin/env bash
# Adds up every suite's results in DIR: CTest JUnit files (*.xml) and "passed failed [skipped]" files (*.count).
set -u
dir=$1
python3 - "$dir" <<'PY'
import glob, os, sys, xml.etree.ElementTree as ET
d = sys.argv[1]
passed = failed = skipped = 0
for path in sorted(glob.glob(os.path.join(d, "*.xml"))):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError:
        print(f"{os.path.basename(path)}: unreadable results", file=sys.stderr)
        failed += 1
        continue
    for case in root.iter("testcase"):
        status = case.get("status", "run")
        if case.find("failure") is not None or case.find("error") is not None or status == "fail":
            failed += 1
        elif case.find("skipped") is not None or status in ("notrun", "disabled"):
            skipped += 1
        else:
            passed += 1
for path in sorted(glob.glob(os.path.join(d, "*.count"))):
    try:
        fields = open(path).read().split()
        passed += int(fields[0]); failed += int(fields[1])
        # A third figure counts the checks of a suite that could not run here.
        skipped += int(fields[2]) if len(fields) > 2 else 0
    except Exception:
        print(f"{os.path.basename(path)}: unreadable count", file=sys.stderr)
        failed += 1
print(f"{passed} passed, {failed} failed, {skipped} skipped")
sys.exit(1 if failed else 0)
PY
