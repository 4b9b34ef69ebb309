#!/usr/bin/env bash
# Adds up every suite's results in DIR: CTest JUnit files (*.xml), "passed failed" files (*.count) and
# suites that could not run here (*.skipped, holding the reason).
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
        p, f = open(path).read().split()[:2]
        passed += int(p); failed += int(f)
    except Exception:
        print(f"{os.path.basename(path)}: unreadable count", file=sys.stderr)
        failed += 1
for path in sorted(glob.glob(os.path.join(d, "*.skipped"))):
    name = os.path.basename(path)[: -len(".skipped")]
    try:
        reason = open(path).read().strip() or "no reason given"
    except OSError:
        reason = "no reason given"
    print(f"{name}: skipped: {reason}")
    skipped += 1
line = f"{passed} passed, {failed} failed"
if skipped:
    line += f", {skipped} skipped"
print(line)
sys.exit(1 if failed else 0)
PY
