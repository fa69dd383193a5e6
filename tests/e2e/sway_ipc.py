#!/usr/bin/env python3
"""One message to sway's IPC and its answer, with no time limit of its own.

    sway_ipc.py [-s SOCKET] [-t TYPE] [--timeout SECONDS] [--nudge OUTER] [MESSAGE...]

As swaymsg does: TYPE is command (the default), get_outputs, get_tree and
so on; the words of MESSAGE are joined with blanks; the answer, JSON, goes
to standard output; the status is 1 when a command in it did not succeed,
2 when sway could not be reached or closed the connection, 3 when it gave
no answer within --timeout. swaymsg gives sway 3 s
to answer and then closes the connection, and sway drops a command whose
connection has closed before it read it: a busy sway then never carries it
out. This waits for the answer however long sway takes (the test's own time
limit bounds it), or up to --timeout.

--nudge OUTER is for a sway on the Wayland backend, whose outputs are
windows of the sway at socket OUTER. Sway 1.7 can block reading from that
outer sway after a command that waits on it (create_output): the events it
waits for were already taken by that command's own round trip, and it then
waits for more with none to come, until the outer sway sends it anything.
While no answer has come, each second the outer sway takes the focus from
its windows and gives it back, which sends them a configure and nothing
else: the inner sway wakes and carries on.
"""
import json
import os
import select
import socket
import struct
import sys

TYPES = {"command": 0, "get_workspaces": 1, "subscribe": 2, "get_outputs": 3,
         "get_tree": 4, "get_marks": 5, "get_bar_config": 6, "get_version": 7,
         "get_binding_modes": 8, "get_config": 9, "send_tick": 10, "sync": 11,
         "get_binding_state": 12, "get_inputs": 100, "get_seats": 101}
MAGIC = b"i3-ipc"


def read_exactly(conn, count):
    data = b""
    while len(data) < count:
        chunk = conn.recv(count - len(data))
        if not chunk:
            raise ConnectionError("sway closed the connection")
        data += chunk
    return data


def request(conn, kind, payload):
    conn.sendall(MAGIC + struct.pack("=II", len(payload), TYPES[kind]) + payload)


def answer_of(conn):
    header = read_exactly(conn, len(MAGIC) + 8)
    length, _ = struct.unpack("=II", header[len(MAGIC):])
    return read_exactly(conn, length).decode()


def nudge(outer):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as conn:
        conn.settimeout(10)
        conn.connect(outer)
        for command in (b"focus parent", b"focus child"):
            request(conn, "command", command)
            answer_of(conn)


def wait_readable(conn, timeout, outer):
    """Waits up to `timeout` seconds (None: for ever) for the answer to begin."""
    if outer is None:
        return
    waited = 0.0
    while timeout is None or waited < timeout:
        if select.select([conn], [], [], 1.0)[0]:
            return
        if waited == 0.0:
            print("sway_ipc.py: no answer after 1 s: nudging %s" % outer, file=sys.stderr)
        waited += 1.0
        nudge(outer)
    raise socket.timeout()


def main(argv):
    path, kind, words, timeout = os.environ.get("SWAYSOCK"), "command", [], None
    outer = None
    args = iter(argv)
    for arg in args:
        if arg == "-s":
            path = next(args)
        elif arg == "-t":
            kind = next(args)
        elif arg == "--timeout":
            timeout = float(next(args))
        elif arg == "--nudge":
            outer = next(args)
        elif arg in ("-q", "-r"):
            pass
        else:
            words.append(arg)
    if not path or kind not in TYPES:
        print("sway_ipc.py: no socket (SWAYSOCK or -s) or an unknown type", file=sys.stderr)
        return 2
    payload = " ".join(words).encode()
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as conn:
            conn.settimeout(timeout)
            conn.connect(path)
            request(conn, kind, payload)
            wait_readable(conn, timeout, outer)
            answer = answer_of(conn)
    except socket.timeout:
        print("sway_ipc.py: %s: no answer within %g s" % (path, timeout), file=sys.stderr)
        return 3
    except (OSError, ConnectionError) as error:
        print("sway_ipc.py: %s: %s" % (path, error), file=sys.stderr)
        return 2
    print(answer)
    if kind == "command":
        results = json.loads(answer)
        failed = [r.get("error", "failed") for r in results if not r.get("success")]
        if failed:
            print("sway_ipc.py: %s" % "; ".join(failed), file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
