#!/usr/bin/python3
"""Reads the application's window the way a screen reader does (AT-SPI) and acts on it the way a
person does (xdotool: the pointer and the keyboard). Nothing here calls into the application.

  window_driver.py find NAME [ROLE]         centre "x y" of the control of that name on screen
  window_driver.py click NAME [ROLE]        moves the pointer there and clicks
  window_driver.py point NAME [ROLE]        moves the pointer there (for a timed click after it)
  window_driver.py box NAME [ROLE]          its box on screen: "x y width height"
  window_driver.py wait TEXT [SECONDS]      until a showing control's name or text contains TEXT
  window_driver.py gone TEXT [SECONDS]      until no showing control's name or text contains TEXT
  window_driver.py alerts                   the notices and banners on screen
  window_driver.py names TEXT               every showing name or text that contains TEXT
  window_driver.py dump                     every showing control: role | name | text | box

NAME matches a control's accessible name exactly; TEXT is a case-sensitive substring. Exit 0 on
success, 1 when not found in time, 2 when the application is not on the accessibility bus.
"""
import subprocess
import sys
import time

import pyatspi

APP_NAME = "orvo_vpn"


def application():
    # The application joins the bus a moment after its window shows.
    end = time.monotonic() + 15
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == APP_NAME:
                return app
        if time.monotonic() > end:
            return None
        time.sleep(0.3)


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None and showing(child):
            yield from walk(child, depth + 1)


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        return ""


def box(node):
    try:
        ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return ext.x, ext.y, ext.width, ext.height
    except Exception:
        return None


def controls():
    app = application()
    if app is None:
        sys.exit(2)
    return [n for n in walk(app) if n is not app]


def on_screen(b, window):
    x, y, w, h = b
    wx, wy, ww, wh = window
    return w > 0 and h > 0 and x >= wx and y >= wy and x + w <= wx + ww and y + h <= wy + wh


def find(name, role=None):
    """The last match in the tree's order: a dialog's buttons come after the page under it."""
    nodes = controls()
    window = box(nodes[0]) if nodes else None
    found = None
    for node in nodes:
        if node.name != name or (role and node.getRoleName() != role):
            continue
        b = box(node)
        if b and window and on_screen(b, window):
            found = b
    return found


def matches(text):
    for node in controls():
        if text in (node.name or "") or text in text_of(node):
            return True
    return False


def until(test, seconds):
    end = time.monotonic() + seconds
    while True:
        if test():
            return True
        if time.monotonic() > end:
            return False
        time.sleep(0.2)


def point_at(x, y):
    # xdotool's --sync waits for the pointer to move: asked to stay where it is, it stalls for 15 s.
    where = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True).stdout
    fields = dict(line.split("=", 1) for line in where.split() if "=" in line)
    if (fields.get("X"), fields.get("Y")) != (str(x), str(y)):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)


def main(argv):
    command = argv[1]
    if command == "box":
        found = []
        if not until(lambda: found.append(find(argv[2], argv[3] if len(argv) > 3 else None)) or found[-1] is not None, 10):
            return 1
        print(*found[-1])
        return 0
    if command in ("find", "click", "point"):
        name, role = argv[2], (argv[3] if len(argv) > 3 else None)
        found = []
        if not until(lambda: found.append(find(name, role)) or found[-1] is not None, 10):
            print(f"no showing control named {name!r}", file=sys.stderr)
            return 1
        x, y, w, h = found[-1]
        cx, cy = x + w // 2, y + h // 2
        if command in ("click", "point"):
            point_at(cx, cy)
        if command == "click":
            subprocess.run(["xdotool", "click", "1"], check=True)
        print(cx, cy)
        return 0
    if command in ("wait", "gone"):
        text, seconds = argv[2], float(argv[3]) if len(argv) > 3 else 15
        want = command == "wait"
        if until(lambda: matches(text) == want, seconds):
            return 0
        print(f"{'never saw' if want else 'still see'} {text!r}", file=sys.stderr)
        return 1
    if command == "alerts":
        # Notices and banners: what the window announces to a screen reader.
        for node in controls():
            if node.getRoleName() == "alert":
                print(node.name or text_of(node) or "(an alert without a name)")
        return 0
    if command == "names":
        for node in controls():
            for value in (node.name or "", text_of(node)):
                if argv[2] in value:
                    print(value)
        return 0
    if command == "dump":
        for node in controls():
            print(f"{node.getRoleName()} | {node.name} | {text_of(node)[:60]!r} | {box(node)}")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
