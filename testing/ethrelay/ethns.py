"""What the relay and the node peer share: a promiscuous raw socket on a
device of the test network namespace, opened after the caller's loopback
socket was made in the run's own namespace (Wine makes a program's sockets
in the wineserver, which stays outside)."""
import ctypes
import os
import socket
import struct

ETH_P_ALL = 0x0003
SOL_PACKET = 263
PACKET_ADD_MEMBERSHIP = 1
PACKET_MR_PROMISC = 1
PACKET_OUTGOING = 4
CLONE_NEWNET = 0x40000000
CLONE_NEWUSER = 0x10000000


def enter_namespace(net, user):
    libc = ctypes.CDLL(None, use_errno=True)
    for path, kind in ((user, CLONE_NEWUSER), (net, CLONE_NEWNET)):
        if not path:
            continue
        fd = os.open(path, os.O_RDONLY)
        if libc.setns(fd, kind) != 0:
            raise OSError(ctypes.get_errno(), "setns " + path)
        os.close(fd)


def raw_socket(iface, net, user):
    """Enters the namespace (paths from argv, may be None) and opens a
    promiscuous raw socket on iface there."""
    enter_namespace(net, user)
    raw = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
    raw.bind((iface, 0))
    index = socket.if_nametoindex(iface)
    raw.setsockopt(SOL_PACKET, PACKET_ADD_MEMBERSHIP, struct.pack("iHH8s", index, PACKET_MR_PROMISC, 0, b""))
    return raw
