#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
"""A desktop portal's Settings on the session bus, holding GNOME's title bar
button layout alone: what xdg-desktop-portal answers a program on a GNOME
desktop whose user has set it. Qt's GNOME frame reads its boxes from there.

settings_portal.py LAYOUT   (e.g. "appmenu:minimize,maximize,close")
It prints "ready" once it owns org.freedesktop.portal.Desktop.
"""

import sys

from gi.repository import Gio, GLib

NAMESPACE, KEY = "org.gnome.desktop.wm.preferences", "button-layout"
INTERFACE = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""


def main():
    layout = GLib.Variant("s", sys.argv[1])
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    loop = GLib.MainLoop()

    def called(connection, sender, path, interface, method, args, invocation):
        if method == "ReadAll":
            # Every namespace is asked for by a pattern ("org.gnome.*") or by name.
            patterns = args.unpack()[0] or [""]
            wanted = any(p in ("", NAMESPACE) or (p.endswith("*") and NAMESPACE.startswith(p[:-1])) for p in patterns)
            invocation.return_value(GLib.Variant("(a{sa{sv}})", ({NAMESPACE: {KEY: layout}} if wanted else {},)))
        elif (args.unpack()[0], args.unpack()[1]) == (NAMESPACE, KEY):
            # Read (version 1) wraps the value once more; ReadOne does not.
            value = GLib.Variant("v", layout) if method == "Read" else layout
            invocation.return_value(GLib.Variant("(v)", (value,)))
        else:
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "Requested setting not found")

    def property_of(connection, sender, path, interface, name):
        return GLib.Variant("u", 2)

    def bus_acquired(connection, name):
        connection.register_object("/org/freedesktop/portal/desktop", info, called, property_of, None)

    def owned(connection, name):
        print("ready", flush=True)

    def lost(connection, name):
        print(f"lost {name}", file=sys.stderr, flush=True)
        loop.quit()
    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                     bus_acquired, owned, lost)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
