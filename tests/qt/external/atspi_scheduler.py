#!/usr/bin/python3
"""The scheduler as a screen reader reads it.

Starts the scheduler on a fresh store under an X server of its own (Xvfb), with a private
session bus and accessibility bus (at-spi2-core), and reads its window through AT-SPI with
pyatspi, the library screen readers use: every appointment the day view shows is there by
name with its time (checked against the store itself), the arrow keys move the focus from
cell to cell and the focused cell's name follows, an appointment moved by keys (Ctrl+M) is
told where it would go at each step, and an appointment's "open details" action opens its
details. Everything started is stopped by its process id.

Usage: atspi_scheduler.py PATH-TO-kirva-scheduler
Exit code 77 (skipped) when a program it needs is missing, 1 under KIRVA_REQUIRE_EXTERNAL=1.
"""

import datetime
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

SKIP = 77
REQUIRE = os.environ.get("KIRVA_REQUIRE_EXTERNAL") == "1"
TIMEOUT = 30.0


def unavailable(what):
    print(f"not run: {what}")
    sys.exit(1 if REQUIRE else SKIP)


def fail(message):
    print(f"FAILED: {message}")
    raise SystemExit(1)


def program(name, extra=()):
    for folder in os.environ.get("PATH", "").split(os.pathsep) + list(extra):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and os.access(path, os.X_OK):
            return path
    return None


def children_of(pid):
    """Every descendant of pid, read from /proc before pid is stopped."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            parents.setdefault(int(fields[1]), []).append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    found, todo = [], [pid]
    while todo:
        for child in parents.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


class Processes:
    """Programs started in the background, stopped in reverse order by their ids (and what
    they started, by theirs)."""

    def __init__(self):
        self.started = []

    def start(self, args, **kwargs):
        proc = subprocess.Popen(args, **kwargs)
        self.started.append(proc)
        return proc

    def stop(self):
        for proc in reversed(self.started):
            descendants = children_of(proc.pid)
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
            for pid in descendants:
                try:
                    os.kill(pid, signal.SIGTERM)
                except OSError:
                    pass


def main():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        print(__doc__)
        return 2
    scheduler = sys.argv[1]
    xvfb = program("Xvfb")
    dbus = program("dbus-daemon")
    launcher = program("at-spi-bus-launcher", ["/usr/libexec", "/usr/lib/at-spi2-core"])
    xdotool = program("xdotool")
    for name, path in [("Xvfb", xvfb), ("dbus-daemon", dbus), ("at-spi2-core", launcher),
                       ("xdotool", xdotool)]:
        if not path:
            unavailable(f"{name} is not installed")
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import GLib  # noqa: F401
        import pyatspi  # noqa: F401  (connects on first use, after the buses below exist)
    except (ImportError, ValueError) as e:
        unavailable(f"python3-pyatspi is not installed ({e})")

    folder = tempfile.mkdtemp(prefix="kirva-atspi-")
    os.chmod(folder, 0o700)
    procs = Processes()
    try:
        return run(procs, folder, scheduler, xvfb, dbus, xdotool)
    finally:
        procs.stop()
        shutil.rmtree(folder, ignore_errors=True)


def run(procs, folder, scheduler, xvfb, dbus, xdotool):
    # An X server on a free display (it writes the number it took), a session bus.
    read, write = os.pipe()
    procs.start([xvfb, "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten",
                 "tcp"], pass_fds=[write], stdout=subprocess.DEVNULL,
                stderr=open(os.path.join(folder, "xvfb.log"), "w"))
    os.close(write)
    with os.fdopen(read) as f:
        display = f.readline().strip()
    if not display:
        unavailable("Xvfb did not start")
    log = open(os.path.join(folder, "programs.log"), "w")
    bus = procs.start([dbus, "--session", "--nofork", "--print-address=1",
                       f"--address=unix:path={folder}/bus"], stdout=subprocess.PIPE, stderr=log,
                      text=True)
    address = bus.stdout.readline().strip()
    if not address:
        unavailable("dbus-daemon did not start")
    env = dict(os.environ)
    env.update({
        "DISPLAY": f":{display}",
        "DBUS_SESSION_BUS_ADDRESS": address,
        "XDG_RUNTIME_DIR": folder,
        "HOME": folder,
        "LANG": "C.UTF-8",
        "LC_ALL": "C.UTF-8",
        "QT_QPA_PLATFORM": "xcb",
        "QT_ACCESSIBILITY": "1",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
    })
    os.environ.update(env)
    # The accessibility bus (at-spi-bus-launcher, its bus and registry) is started by the
    # session bus when the scheduler or pyatspi first asks for it, as on a desktop; it is a
    # child of that bus and stopped with it.
    store = os.path.join(folder, "store.db")
    app_pid = procs.start([scheduler, "--db", store], env=env, stdout=log, stderr=log).pid

    import pyatspi
    from gi.repository import GLib

    context = GLib.MainContext.default()

    def wait_for(condition, what):
        """Runs the event loop (AT-SPI events arrive through it) until condition() holds."""
        deadline = time.monotonic() + TIMEOUT
        tick = GLib.timeout_add(50, lambda: True)  # wakes the loop to look again
        try:
            while True:
                value = condition()
                if value:
                    return value
                if time.monotonic() > deadline:
                    desktop = pyatspi.Registry.getDesktop(0)
                    print("applications on the bus:",
                          [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)])
                    log.flush()
                    with open(os.path.join(folder, "programs.log")) as f:
                        print(f.read()[-3000:])
                    fail(f"timed out waiting for {what}")
                context.iteration(True)
        finally:
            GLib.source_remove(tick)

    def descendants(acc, role=None, limit=5000):
        out, todo = [], [acc]
        while todo and len(out) < limit:
            node = todo.pop(0)
            try:
                count = node.childCount
            except Exception:
                continue
            for i in range(count):
                child = node.getChildAtIndex(i)
                if child is None:
                    continue
                if role is None or child.getRoleName() == role:
                    out.append(child)
                # The table's own children are its cells and items: not searched further.
                if child.getRoleName() != "table":
                    todo.append(child)
        return out

    def the_app():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == app_pid:
                return app
        return None

    def the_table():
        app = the_app()
        if not app:
            return None
        tables = [t for t in descendants(app, "table") if t.name == "Day view"]
        return tables[0] if tables else None

    table = wait_for(the_table, "the scheduler's day view on the accessibility bus")
    grid = table.queryTable()
    rows, cols = grid.nRows, grid.nColumns
    if rows < 2 or cols < 1:
        fail(f"the day view's table has {rows} rows and {cols} columns")

    # ---- every appointment shown, by name with its time, against the store
    def minutes(text):
        m = re.match(r"\s*(\d{1,2}):(\d{2})", text)
        if not m:
            fail(f"no time in the header {text!r}")
        return int(m.group(1)) * 60 + int(m.group(2))

    first = minutes(grid.getRowDescription(0))
    step = minutes(grid.getRowDescription(1)) - first
    last = minutes(grid.getRowDescription(rows - 1)) + step
    shown = [grid.getColumnDescription(c) for c in range(cols)]
    day = (datetime.date.today() - datetime.date(1899, 12, 30)).days
    db = sqlite3.connect(store)
    expected = []
    for desc, start_day, start, end_day, end, resource in db.execute(
            "SELECT a.description, a.start_day, a.start_time, a.end_day, a.end_time, s.name "
            "FROM appointments a JOIN appointment_schedules s ON s.appt_key = a.id_key"):
        # A column's title names its resource (after the date, in the scheduler's layout).
        if not any(t == resource or t.endswith(" " + resource) for t in shown):
            continue
        if not (start_day <= day <= end_day):
            continue
        s = round(start * 1440) if start_day == day else 0
        e = round(end * 1440) if end_day == day else 1440
        if s < last and e > first:
            expected.append((" ".join(desc.split()), s if start_day == day else None))
    if not expected:
        fail(f"the store shows no appointment in the rows shown ({first}..{last} min, columns {shown}, day {day}): nothing to look for")
    items = [c for c in (table.getChildAtIndex(i) for i in range(table.childCount))
             if c is not None and c.getRoleName() == "push button"]
    found = sorted(i.name for i in items)
    if found != sorted(name for name, _ in expected):
        fail(f"the appointments read {found}, the store holds {sorted(n for n, _ in expected)}")
    for name, start in expected:
        if start is None:
            continue
        pattern = r"(^|\D)0?%d:%02d" % (start // 60, start % 60)
        if not any(i.name == name and re.search(pattern, i.description) for i in items):
            fail(f"{name!r} is not read with its start time {start // 60}:{start % 60:02d}")
    print(f"{len(items)} appointments read by name with their times")

    # ---- the focus, moved by the arrow keys
    focused = []

    def on_focus(event):
        if event.detail1 == 1 and event.source is not None:
            focused.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    free = None
    for c in range(cols):
        for r in range(rows - 1):
            if (grid.getAccessibleAt(r, c).description == "free" and
                    grid.getAccessibleAt(r + 1, c).description == "free"):
                free = (r, c)
                break
        if free:
            break
    if not free:
        fail("no two free cells one above the other to move the focus across")
    cell = grid.getAccessibleAt(*free)
    below = grid.getAccessibleAt(free[0] + 1, free[1]).name
    box = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run([xdotool, "mousemove", "--sync", str(box.x + box.width // 2),
                    str(box.y + box.height // 2), "click", "1"], env=env, check=True)
    wait_for(lambda: cell.name in focused, f"the focus on {cell.name!r} after a click")
    subprocess.run([xdotool, "key", "Down"], env=env, check=True)
    wait_for(lambda: focused and focused[-1] == below, f"the focus on {below!r} after Down")
    print(f"the focus moved from {cell.name!r} to {below!r}")

    # ---- an appointment moved by keys: the place it would go has the focus, and each step
    # changes its name
    names = []

    def on_name(event):
        if event.source is not None:
            names.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
    item_names = {i.name for i in items}
    subprocess.run([xdotool, "key", "alt+Down"], env=env, check=True)
    wait_for(lambda: focused and focused[-1] in item_names,
             "the focus on an appointment after Alt+Down")
    subprocess.run([xdotool, "key", "ctrl+m"], env=env, check=True)
    wait_for(lambda: focused and focused[-1].startswith("Moving: "),
             "the focus on the place of the move after Ctrl+M")
    before = focused[-1]
    subprocess.run([xdotool, "key", "Down"], env=env, check=True)
    after = wait_for(lambda: next((n for n in reversed(names + focused)
                                   if n.startswith("Moving: ") and n != before), None),
                     "the place of the move told again after Down")

    def start_of(place):
        m = re.match(r"Moving: (\d{1,2}):(\d{2})\s*([AaPp][Mm])?", place)
        if not m:
            fail(f"no start time in {place!r}")
        hour = int(m.group(1)) % 12 if m.group(3) else int(m.group(1))
        if m.group(3) and m.group(3).lower() == "pm":
            hour += 12
        return hour * 60 + int(m.group(2))

    if start_of(after) != start_of(before) + step:
        fail(f"Down moved {before!r} to {after!r}, not one row ({step} min) later")
    subprocess.run([xdotool, "key", "Escape"], env=env, check=True)
    pyatspi.Registry.deregisterEventListener(on_name, "object:property-change:accessible-name")
    print(f"moving by keys was told: {before!r}, then {after!r}")

    # ---- an appointment's details, through its action
    items = [c for c in (table.getChildAtIndex(i) for i in range(table.childCount))
             if c is not None and c.getRoleName() == "push button"]
    item = items[0]
    action = item.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "open details" not in names:
        fail(f"{item.name!r} offers {names}, not 'open details'")
    action.doAction(names.index("open details"))

    def details():
        for dialog in descendants(the_app(), "dialog"):
            for text in descendants(dialog, "text"):
                content = text.queryText()
                if " ".join(content.getText(0, content.characterCount).split()) == item.name:
                    return dialog
        return None

    wait_for(details, f"the details of {item.name!r}")
    print(f"'open details' opened the details of {item.name!r}")
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    return 0


if __name__ == "__main__":
    sys.exit(main())
