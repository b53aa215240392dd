#!/usr/bin/env python3
"""relay.py IFACE PORTFILE [NETNS [USERNS]]: the far side of the project's packet32.dll.

Holds a promiscuous raw socket on IFACE (one end of a veth pair in the test
network namespace) and a UDP socket on a free loopback port, written to
PORTFILE. A datagram of the DLL that is a frame (14 bytes or more) goes out
on IFACE as it stands and comes back to the DLL, as a promiscuous adapter
hands back its own frames; every frame IFACE receives goes to the DLL that
last said "open". Shorter datagrams are the DLL's words: "open", "close".
"""
import os
import select
import socket
import sys

from ethns import PACKET_OUTGOING, raw_socket


def main():
    iface, portfile = sys.argv[1], sys.argv[2]
    net = sys.argv[3] if len(sys.argv) > 3 else None
    user = sys.argv[4] if len(sys.argv) > 4 else None
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
    udp.bind(("127.0.0.1", 0))
    tmp = portfile + ".new"
    with open(tmp, "w") as f:
        f.write("%d\n" % udp.getsockname()[1])
    raw = raw_socket(iface, net, user)
    os.replace(tmp, portfile)
    client = None
    while True:
        ready, _, _ = select.select([raw, udp], [], [])
        if udp in ready:
            data, addr = udp.recvfrom(65535)
            if len(data) >= 14:
                try:
                    raw.send(data)
                except OSError as error:
                    print("relay: send of %d bytes: %s" % (len(data), error), file=sys.stderr, flush=True)
                    continue
                # A promiscuous adapter hands its own sent frames back as
                # well; a raw socket does not see what it sent itself.
                if client is not None:
                    udp.sendto(data, client)
            elif data == b"open":
                client = addr
            elif data == b"close" and addr == client:
                client = None
        if raw in ready:
            data, addr = raw.recvfrom(65535)
            if addr[2] == PACKET_OUTGOING or client is None:
                continue
            try:
                udp.sendto(data, client)
            except OSError:
                client = None


if __name__ == "__main__":
    main()
