#!/usr/bin/env python3
"""What the program's Wayland log (WAYLAND_DEBUG=client) says of the frames
of its full-screen surfaces, each named by the output it asked to cover
(xdg_toplevel.set_fullscreen, the output named by xdg-output):

  wl_frames.py waiting LOG OUTPUT...
      status 0 when the last frame committed on each named output's surface
      asked for a frame callback that has not come (the surface takes no new
      frame until it does); prints the number of log lines read
  wl_frames.py commits LOG FROM TO OUTPUT
      prints how many wl_surface.attach and wl_surface.commit requests went
      to that output's surface in log lines FROM+1 to TO (TO 0: to the end)
  wl_frames.py shown LOG OUTPUT...
      status 0 when a frame callback has come for each named output's
      surface: the compositor has shown a frame of it there

Objects are followed in the order of the log, so a number the compositor
gives again after a destruction names the new object from then on.
"""
import re
import sys

LINE = re.compile(r"^\[\s*[\d.]+\]\s+(?:\{[^}]*\}\s*)?(->\s+)?(\w+)@(\d+)\.(\w+)\((.*)\)\s*$")
OBJECT = re.compile(r"(\w+)@(\d+)")


class Log:
    def __init__(self):
        self.xdg_surface_of = {}  # xdg_surface id -> wl_surface id
        self.surface_of_toplevel = {}  # xdg_toplevel id -> wl_surface id
        self.output_of_surface = {}  # wl_surface id -> wl_output id
        self.xdg_output_of = {}  # zxdg_output_v1 id -> wl_output id
        self.name_of_output = {}  # wl_output id -> name
        self.pending = {}  # wl_surface id -> the wl_callback id of its frame
        self.asked = set()  # wl_surface ids that asked for a frame at all
        self.shown = set()  # wl_surface ids whose frame callback came

    def output_name(self, surface):
        output = self.output_of_surface.get(surface)
        return self.name_of_output.get(output) if output is not None else None

    def surfaces_on(self, name):
        return [s for s in self.output_of_surface if self.output_name(s) == name]

    def read(self, line):
        """Follows one line; returns (surface id, request) for a request to a
        full-screen surface, else None."""
        m = LINE.match(line)
        if not m:
            return None
        request, interface, number, message, args = m.groups()
        objects = OBJECT.findall(args)
        if request:
            if interface == "xdg_wm_base" and message == "get_xdg_surface" and len(objects) == 2:
                self.xdg_surface_of[objects[0][1]] = objects[1][1]
            elif interface == "xdg_surface" and message == "get_toplevel" and objects:
                surface = self.xdg_surface_of.get(number)
                if surface is not None:
                    self.surface_of_toplevel[objects[0][1]] = surface
            elif interface == "xdg_toplevel" and message == "set_fullscreen" and objects:
                surface = self.surface_of_toplevel.get(number)
                if surface is not None:
                    self.output_of_surface[surface] = objects[0][1]
            elif interface == "zxdg_output_manager_v1" and message == "get_xdg_output":
                if len(objects) == 2:
                    self.xdg_output_of[objects[0][1]] = objects[1][1]
            elif interface == "wl_surface":
                if message == "frame" and objects:
                    self.pending[number] = objects[0][1]
                    self.asked.add(number)
                elif message == "destroy":
                    self.pending.pop(number, None)
                    self.output_of_surface.pop(number, None)
                if number in self.output_of_surface:
                    return number, message
        else:
            if interface == "zxdg_output_v1" and message == "name":
                output = self.xdg_output_of.get(number)
                if output is not None:
                    self.name_of_output[output] = args.strip().strip('"')
            elif interface == "wl_callback" and message == "done":
                for surface, callback in list(self.pending.items()):
                    if callback == number:
                        del self.pending[surface]
                        self.shown.add(surface)
        return None


def lines_of(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    # A line still being written is not read.
    return text.split("\n")[:-1]


def waiting(path, outputs):
    log = Log()
    lines = lines_of(path)
    for line in lines:
        log.read(line)
    print(len(lines))
    for name in outputs:
        surfaces = log.surfaces_on(name)
        if not surfaces:
            return 1
        if not all(s in log.asked and s in log.pending for s in surfaces):
            return 1
    return 0


def shown(path, outputs):
    log = Log()
    for line in lines_of(path):
        log.read(line)
    for name in outputs:
        surfaces = log.surfaces_on(name)
        if not surfaces or not any(s in log.shown for s in surfaces):
            return 1
    return 0


def commits(path, first, last, output):
    log = Log()
    count = 0
    for number, line in enumerate(lines_of(path), start=1):
        if last and number > last:
            break
        request = log.read(line)
        if request is None or number <= first:
            continue
        surface, message = request
        if message in ("attach", "commit") and log.output_name(surface) == output:
            count += 1
    print(count)
    return 0


def main(argv):
    if len(argv) >= 4 and argv[1] == "waiting":
        return waiting(argv[2], argv[3:])
    if len(argv) >= 4 and argv[1] == "shown":
        return shown(argv[2], argv[3:])
    if len(argv) == 6 and argv[1] == "commits":
        return commits(argv[2], int(argv[3]), int(argv[4]), argv[5])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
