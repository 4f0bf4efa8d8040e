#!/usr/bin/python3
"""Prints, as JSON, the titles of the menu bars that the accessibility bus
shows in the application named on the command line: [[title, …], …]."""
import json
import sys

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi  # noqa: E402

# A menu bar sits near the top of its window; the page's own tree is not searched.
DEPTH = 4


def menu_bars(node, depth):
    if node.get_role() == Atspi.Role.MENU_BAR:
        return [[node.get_child_at_index(i).get_name() for i in range(node.get_child_count())]]
    if depth == 0 or node.get_role() == Atspi.Role.DOCUMENT_WEB:
        return []
    found = []
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            found += menu_bars(child, depth - 1)
    return found


desktop = Atspi.get_desktop(0)
bars = []
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is not None and app.get_name() == sys.argv[1]:
        bars += menu_bars(app, DEPTH)
print(json.dumps(bars))
