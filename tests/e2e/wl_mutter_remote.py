#!/usr/bin/python3
"""Types keys into mutter and takes pictures of its monitors, through its
RemoteDesktop and ScreenCast D-Bus services, from one connection on the
session bus (mutter ends a session when the connection that made it closes).

    wl_mutter_remote.py CONNECTOR...

Records each monitor into a PipeWire stream read by GStreamer, starts the
session, types Shift so that the seat has its keyboard, and prints "ready". Then
reads commands a line at a time and answers "ok" (or "error: ...") to each:

    keys CODE...        presses the evdev key codes in order, then releases
                        them in the opposite order (a chord: 56 62 is Alt+F4)
    shot CONNECTOR FILE writes the first picture of that monitor delivered
                        after the command, as a binary PPM
"""
import sys
import threading

import gi

gi.require_version("Gst", "1.0")
from gi.repository import Gio, GLib, Gst  # noqa: E402

BUS_RD = "org.gnome.Mutter.RemoteDesktop"
BUS_SC = "org.gnome.Mutter.ScreenCast"


def call(connection, name, path, interface, method, args, reply="()"):
    return connection.call_sync(name, path, interface, method, args,
                                GLib.VariantType(reply), Gio.DBusCallFlags.NONE,
                                -1, None).unpack()


class Stream:
    """The newest picture of one monitor and how many have come."""

    def __init__(self, node):
        self.node = node
        self.lock = threading.Lock()
        self.count = 0
        self.frame = None
        self.pipeline = Gst.parse_launch(
            "pipewiresrc path=%d always-copy=true ! videoconvert ! "
            "video/x-raw,format=RGB ! appsink name=sink emit-signals=true "
            "max-buffers=1 drop=true sync=false" % node)
        self.pipeline.get_by_name("sink").connect("new-sample", self.on_sample)
        self.errors = 0
        self.restart_pending = False
        bus = self.pipeline.get_bus()
        bus.add_signal_watch()
        bus.connect("message::error", self.on_error)
        self.pipeline.set_state(Gst.State.PLAYING)

    def on_error(self, _bus, message):
        # Reported, and the stream read again from the start, for as long as
        # the test runs (its own patience bounds a picture that never comes):
        # a stream connected before PipeWire's session manager had the node
        # fails, and on a loaded machine pipewiresrc can give up waiting for
        # mutter's format ("not-negotiated") again and again. Errors that
        # come in a burst make one restart, after the pipeline has stopped.
        error, debug = message.parse_error()
        self.errors += 1
        print("stream %d: %s (%s), error %d" % (self.node, error.message, debug, self.errors),
              file=sys.stderr, flush=True)
        if not self.restart_pending:
            self.restart_pending = True
            GLib.timeout_add(100, self.restart)

    def restart(self):
        self.restart_pending = False
        self.pipeline.set_state(Gst.State.NULL)
        self.pipeline.set_state(Gst.State.PLAYING)
        return False

    def on_sample(self, sink):
        sample = sink.emit("pull-sample")
        caps = sample.get_caps().get_structure(0)
        width, height = caps.get_value("width"), caps.get_value("height")
        buffer = sample.get_buffer()
        ok, info = buffer.map(Gst.MapFlags.READ)
        if ok:
            data = bytes(info.data)
            buffer.unmap(info)
            stride = len(data) // height
            rows = b"".join(data[y * stride:y * stride + width * 3] for y in range(height))
            with self.lock:
                self.frame = (width, height, rows)
                self.count += 1
        return Gst.FlowReturn.OK


def main():
    Gst.init(None)
    connectors = sys.argv[1:]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    (rd_path,) = call(bus, BUS_RD, "/org/gnome/Mutter/RemoteDesktop", BUS_RD,
                      "CreateSession", None, "(o)")
    session_id = call(bus, BUS_RD, rd_path, "org.freedesktop.DBus.Properties", "Get",
                      GLib.Variant("(ss)", (BUS_RD + ".Session", "SessionId")), "(v)")[0]
    (sc_path,) = call(bus, BUS_SC, "/org/gnome/Mutter/ScreenCast", BUS_SC, "CreateSession",
                      GLib.Variant("(a{sv})", ({
                          "remote-desktop-session-id": GLib.Variant("s", session_id)},)),
                      "(o)")
    nodes = {}
    loop = GLib.MainLoop()
    for connector in connectors:
        (stream_path,) = call(bus, BUS_SC, sc_path, BUS_SC + ".Session", "RecordMonitor",
                              GLib.Variant("(sa{sv})", (connector, {})), "(o)")

        def added(_c, _s, _p, _i, _sig, params, connector=connector):
            nodes[connector] = params.unpack()[0]
            if len(nodes) == len(connectors):
                loop.quit()

        bus.signal_subscribe(BUS_SC, BUS_SC + ".Stream", "PipeWireStreamAdded", stream_path,
                             None, Gio.DBusSignalFlags.NONE, added)
    call(bus, BUS_RD, rd_path, BUS_RD + ".Session", "Start", None)
    # Mutter adds the session's keyboard to its seat at the first key: a
    # Shift typed now makes it part of the seat before any client starts,
    # so that no key the test types goes to a keyboard that has just come.
    for state in (True, False):
        call(bus, BUS_RD, rd_path, BUS_RD + ".Session", "NotifyKeyboardKeycode",
             GLib.Variant("(ub)", (42, state)))
    loop.run()
    streams = {connector: Stream(node) for connector, node in nodes.items()}

    print("ready", flush=True)

    def answer(text):
        print(text, flush=True)

    def command(channel, _condition):
        line = channel.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        try:
            if words and words[0] == "keys":
                codes = [int(word) for word in words[1:]]
                for code in codes:
                    call(bus, BUS_RD, rd_path, BUS_RD + ".Session", "NotifyKeyboardKeycode",
                         GLib.Variant("(ub)", (code, True)))
                for code in reversed(codes):
                    call(bus, BUS_RD, rd_path, BUS_RD + ".Session", "NotifyKeyboardKeycode",
                         GLib.Variant("(ub)", (code, False)))
                answer("ok")
            elif len(words) == 3 and words[0] == "shot" and words[1] in streams:
                stream, path = streams[words[1]], words[2]
                with stream.lock:
                    seen = stream.count

                def write():
                    with stream.lock:
                        if stream.count == seen:
                            return True
                        width, height, rows = stream.frame
                    try:
                        with open(path, "wb") as out:
                            out.write(b"P6\n%d %d\n255\n" % (width, height))
                            out.write(rows)
                        answer("ok")
                    except OSError as error:
                        answer("error: %s" % error)
                    return False

                GLib.timeout_add(10, write)
            else:
                answer("error: " + line.strip())
        except GLib.Error as error:
            answer("error: " + error.message)
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP,
                      command)
    loop.run()
    for stream in streams.values():
        stream.pipeline.set_state(Gst.State.NULL)


if __name__ == "__main__":
    main()
