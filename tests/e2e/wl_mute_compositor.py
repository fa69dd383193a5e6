#!/usr/bin/python3
"""A Unix socket where a Wayland compositor would be, that never answers as
one: the program's start-up must not wait on it for ever.

    wl_mute_compositor.py MODE SOCKET NOTES

MODE silent: accepts each connection, reads what comes and answers nothing.
     noise:  accepts each connection, sends it 4096 bytes of noise (the same
             each run), then reads and answers nothing.
     deaf:   listens and never accepts (a connect still succeeds: the kernel
             queues it).
SOCKET is a path, or @NAME for NAME in the abstract namespace (where Xlib
looks for an X server first). NOTES, a folder: "ready" appears there once
the socket listens, "heard" once a client's first bytes have come (silent,
noise). Runs until killed; ends with status 1 when SOCKET is taken.
"""
import os
import random
import selectors
import signal
import socket
import sys


def note(folder, name):
    path = os.path.join(folder, name)
    with open(path + ".tmp", "w") as f:
        f.write(name + "\n")
    os.replace(path + ".tmp", path)


def main():
    mode, path, folder = sys.argv[1:4]
    if mode not in ("silent", "noise", "deaf"):
        sys.exit(f"unknown mode {mode}")
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        listener.bind("\0" + path[1:] if path.startswith("@") else path)
    except OSError as error:
        sys.exit(f"{path}: {error}")
    listener.listen(8)
    note(folder, "ready")
    if mode == "deaf":
        while True:
            signal.pause()
    noise = random.Random(7).randbytes(4096)
    selector = selectors.DefaultSelector()
    selector.register(listener, selectors.EVENT_READ)
    heard = False
    while True:
        for key, _ in selector.select():
            if key.fileobj is listener:
                client, _ = listener.accept()
                if mode == "noise":
                    client.sendall(noise)
                selector.register(client, selectors.EVENT_READ)
                continue
            data = key.fileobj.recv(65536)
            if not data:
                selector.unregister(key.fileobj)
                key.fileobj.close()
            elif not heard:
                heard = True
                note(folder, "heard")


if __name__ == "__main__":
    main()
