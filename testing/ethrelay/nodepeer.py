#!/usr/bin/env python3
"""nodepeer.py IFACE PORTFILE [NETNS [USERNS]]: a support-processor node on the wire.

Holds a promiscuous raw socket on IFACE (the other end of the veth pair the
relay sits on), records every frame it receives and sends frames by script.
A test drives it over a TCP control socket on a free loopback port, written
to PORTFILE, one command a line, one answer line each:
  send HEX                    sends the frame; "ok"
  take                        the recorded frames as hex, blank-separated,
                              oldest first, and forgets them
  wait MS                     as take, but with none recorded it answers
                              once one comes, or empty after MS ms
  on OFFSET HEX reply HEX     from now on answers a frame that holds HEX at
                              OFFSET with the reply frame; "ok"
  off                         forgets every answer rule; "ok"
Frames shorter than 14 bytes are not sent; "error ..." answers a bad line.
"""
import os
import select
import socket
import sys
import time

from ethns import PACKET_OUTGOING, raw_socket


def main():
    iface, portfile = sys.argv[1], sys.argv[2]
    net = sys.argv[3] if len(sys.argv) > 3 else None
    user = sys.argv[4] if len(sys.argv) > 4 else None
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    tmp = portfile + ".new"
    with open(tmp, "w") as f:
        f.write("%d\n" % server.getsockname()[1])
    raw = raw_socket(iface, net, user)
    os.replace(tmp, portfile)
    frames = []
    rules = []
    clients = {}
    waiting = {}  # client -> when its wait ends
    while True:
        timeout = None
        if waiting:
            timeout = max(0.0, min(waiting.values()) - time.monotonic())
        ready, _, _ = select.select([raw, server] + list(clients), [], [], timeout)
        for sock in ready:
            if sock is raw:
                data, addr = raw.recvfrom(65535)
                if addr[2] == PACKET_OUTGOING:
                    continue
                frames.append(data)
                for offset, match, reply in rules:
                    if data[offset:offset + len(match)] == match:
                        raw.send(reply)
                        break
            elif sock is server:
                conn, _ = server.accept()
                clients[conn] = b""
            else:
                chunk = sock.recv(65536)
                if not chunk:
                    del clients[sock]
                    waiting.pop(sock, None)
                    sock.close()
                    continue
                clients[sock] += chunk
                while b"\n" in clients[sock]:
                    line, clients[sock] = clients[sock].split(b"\n", 1)
                    words = line.decode().split()
                    if len(words) == 2 and words[0] == "wait" and words[1].isdigit() and not frames:
                        waiting[sock] = time.monotonic() + int(words[1]) / 1000.0
                        continue
                    if words[:1] == ["wait"] and len(words) == 2 and words[1].isdigit():
                        line = b"take"
                    sock.sendall((command(line.decode().strip(), raw, frames, rules) + "\n").encode())
        now = time.monotonic()
        for sock in [c for c, end in waiting.items() if frames or end <= now]:
            del waiting[sock]
            sock.sendall((take(frames) + "\n").encode())


def take(frames):
    taken = " ".join(f.hex() for f in frames)
    frames.clear()
    return taken


def command(line, raw, frames, rules):
    words = line.split()
    try:
        if words[:1] == ["send"] and len(words) == 2:
            frame = bytes.fromhex(words[1])
            if len(frame) < 14:
                return "error short frame"
            raw.send(frame)
            return "ok"
        if words == ["take"]:
            return take(frames)
        if len(words) == 5 and words[0] == "on" and words[3] == "reply":
            rules.append((int(words[1]), bytes.fromhex(words[2]), bytes.fromhex(words[4])))
            return "ok"
        if words == ["off"]:
            rules.clear()
            return "ok"
    except (ValueError, OSError) as error:
        return "error %s" % error
    return "error unknown command"


if __name__ == "__main__":
    main()
