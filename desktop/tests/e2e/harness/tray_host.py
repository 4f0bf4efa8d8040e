#!/usr/bin/python3
"""A desktop's tray host for the tests: owns org.kde.StatusNotifierWatcher on
the session bus, records the items that register and the launcher-entry
signals it sees, and answers requests on stdin, one JSON object a line:

  {"id": 1, "op": "items"}                      registered items
  {"id": 2, "op": "properties", "item": 0}      all properties of an item
  {"id": 3, "op": "layout", "item": 0}          the item's dbusmenu tree
  {"id": 4, "op": "click", "item": 0, "entry": 5}
  {"id": 5, "op": "badges"}                     launcher-entry updates so far
  {"id": 6, "op": "signals"}                    the items' change signals so far

Each answer is one line: {"id": …, "result": …} or {"id": …, "error": "…"}.
"""
import json
import os
import sys

from gi.repository import Gio, GLib

WATCHER = 'org.kde.StatusNotifierWatcher'
INTROSPECTION = '''<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>'''

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
items = []    # {"bus": name, "path": object path}
badges = []   # {"uri": …, "properties": {…}}
signals = []  # {"member": …, "args": […]}: what tells a panel to read an item again


def jsonable(value):
    if isinstance(value, (bytes, bytearray)):
        return list(value)
    if isinstance(value, dict):
        return {k: jsonable(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [jsonable(v) for v in value]
    return value


def on_watcher_call(connection, sender, path, interface, method, params, invocation):
    if method == 'RegisterStatusNotifierItem':
        (service,) = params.unpack()
        # A path alone names an object of the caller's own connection.
        item = {'bus': sender, 'path': service} if service.startswith('/') else \
            {'bus': service, 'path': '/StatusNotifierItem'}
        items.append(item)
        connection.emit_signal(None, '/StatusNotifierWatcher', WATCHER, 'StatusNotifierItemRegistered',
                               GLib.Variant('(s)', (item['bus'] + item['path'],)))
    invocation.return_value(None)


def on_watcher_property(connection, sender, path, interface, name):
    if name == 'RegisteredStatusNotifierItems':
        return GLib.Variant('as', [i['bus'] + i['path'] for i in items])
    if name == 'IsStatusNotifierHostRegistered':
        return GLib.Variant('b', True)
    return GLib.Variant('i', 0)


def on_launcher_update(connection, sender, path, interface, signal, params):
    uri, properties = params.unpack()
    badges.append({'uri': uri, 'properties': properties})


def on_item_signal(connection, sender, path, interface, signal, params):
    signals.append({'member': signal, 'args': params.unpack()})


def call(name, path, interface, method, params, reply_type):
    reply = bus.call_sync(name, path, interface, method, params, GLib.VariantType(reply_type),
                          Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()


def layout_node(node):
    ident, properties, children = node
    return {'id': ident, 'properties': properties, 'children': [layout_node(c) for c in children]}


def answer(request):
    op = request['op']
    if op == 'items':
        return items
    if op == 'badges':
        return badges
    if op == 'signals':
        return signals
    item = items[request['item']]
    properties = 'org.freedesktop.DBus.Properties'
    if op == 'properties':
        return call(item['bus'], item['path'], properties, 'GetAll',
                    GLib.Variant('(s)', ('org.kde.StatusNotifierItem',)), '(a{sv})')[0]
    menu = call(item['bus'], item['path'], properties, 'Get',
                GLib.Variant('(ss)', ('org.kde.StatusNotifierItem', 'Menu')), '(v)')[0]
    if op == 'layout':
        return layout_node(call(item['bus'], menu, 'com.canonical.dbusmenu', 'GetLayout',
                                GLib.Variant('(iias)', (0, -1, [])), '(u(ia{sv}av))')[1])
    if op == 'click':
        call(item['bus'], menu, 'com.canonical.dbusmenu', 'Event',
             GLib.Variant('(isvu)', (request['entry'], 'clicked', GLib.Variant('i', 0), 0)), '()')
        return None
    raise ValueError(f'unknown op {op}')


pending = b''


def on_stdin(fd, condition):
    global pending
    chunk = os.read(fd, 65536)
    if not chunk:
        loop.quit()
        return False
    pending += chunk
    while b'\n' in pending:
        line, pending = pending.split(b'\n', 1)
        request = json.loads(line)
        try:
            reply = {'id': request['id'], 'result': jsonable(answer(request))}
        except Exception as error:  # the test reads the text
            reply = {'id': request['id'], 'error': str(error)}
        print(json.dumps(reply), flush=True)
    return True


node = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
bus.register_object('/StatusNotifierWatcher', node.interfaces[0], on_watcher_call, on_watcher_property, None)
bus.signal_subscribe(None, 'com.canonical.Unity.LauncherEntry', 'Update', None, None,
                     Gio.DBusSignalFlags.NONE, on_launcher_update)
bus.signal_subscribe(None, 'org.kde.StatusNotifierItem', None, None, None,
                     Gio.DBusSignalFlags.NONE, on_item_signal)
Gio.bus_own_name_on_connection(bus, WATCHER, Gio.BusNameOwnerFlags.NONE,
                               lambda *_: print(json.dumps({'ready': True}), flush=True), None)

loop = GLib.MainLoop()
GLib.unix_fd_add_full(GLib.PRIORITY_DEFAULT, sys.stdin.fileno(), GLib.IOCondition.IN | GLib.IOCondition.HUP, on_stdin)
loop.run()
