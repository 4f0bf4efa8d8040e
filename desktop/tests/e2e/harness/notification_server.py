# A stand-in for the desktop's notification server on the test's private
# session bus: owns org.freedesktop.Notifications, answers as a server does,
# and writes each notification it is asked to show as one JSON line.
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = 'org.freedesktop.Notifications'
DBusGMainLoop(set_as_default=True)
log = open(sys.argv[1], 'a', buffering=1)


class Server(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, '/org/freedesktop/Notifications')
        self.next_id = 1

    @dbus.service.method(NAME, in_signature='susssasa{sv}i', out_signature='u')
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        log.write(json.dumps({
            'app_name': str(app_name), 'app_icon': str(app_icon), 'summary': str(summary),
            'body': str(body), 'hints': {str(k): str(v) for k, v in hints.items()},
        }) + '\n')
        self.next_id += 1
        return self.next_id - 1

    @dbus.service.method(NAME, in_signature='', out_signature='as')
    def GetCapabilities(self):
        return ['body']

    @dbus.service.method(NAME, in_signature='', out_signature='ssss')
    def GetServerInformation(self):
        return ('larkspin-e2e', 'larkspin', '1', '1.2')

    @dbus.service.method(NAME, in_signature='u', out_signature='')
    def CloseNotification(self, notification_id):
        pass


bus = dbus.SessionBus()
server = Server(bus)
owned = dbus.service.BusName(NAME, bus)
GLib.MainLoop().run()
