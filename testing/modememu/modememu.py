#!/usr/bin/env python3
"""modememu: a Hayes modem on the far end of a pseudo-terminal, the test peer
of the modem driver. It answers AT commands, and on ATD connects the call to
a TCP port on 127.0.0.1 and relays until either end hangs up.

The number dialled chooses what happens (digits after the prefix are the
port on 127.0.0.1):
  <port>    CONNECT, then relay; NO CARRIER when the port refuses
  *1...     BUSY
  *2...     NO ANSWER
  *3...     NO CARRIER
  *4...     NO DIALTONE
  *5<port>  as <port>, and after the hang-up the far end calls back:
            RING until ATA, then CONNECT and relay to the port again
In data mode "+++" between two guard times of silence returns to command
mode (the call stays up until ATH); the far end closing the TCP connection
gives NO CARRIER.

Usage: modememu.py PTY [LOGFILE]
"""
import os
import select
import socket
import sys
import termios
import time
import tty

GUARD = 0.8  # seconds of silence around "+++"


class Modem:
    def __init__(self, path, log):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        attrs = termios.tcgetattr(self.fd)
        attrs[3] &= ~termios.ECHO
        termios.tcsetattr(self.fd, termios.TCSANOW, attrs)
        self.log = log
        self.line = b""
        self.sock = None
        self.online = False      # data mode
        self.callback = None     # port to call back after the hang-up
        self.ringing = None      # port of a call-back that rings
        self.next_ring = 0.0
        self.last_rx = time.monotonic()
        self.plus = b""
        self.plus_at = 0.0

    def trace(self, text):
        if self.log:
            self.log.write("%.3f %s\n" % (time.monotonic(), text))
            self.log.flush()

    def send(self, data):
        while data:
            n = os.write(self.fd, data)
            data = data[n:]

    def result(self, text):
        self.trace("-> " + text)
        self.send(b"\r\n" + text.encode() + b"\r\n")

    def hang_up(self):
        if self.sock:
            try:
                self.sock.close()
            except OSError:
                pass
        self.sock = None
        self.online = False

    def connect(self, port):
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=30)
        except OSError as e:
            self.trace("connect to %d failed: %s" % (port, e))
            self.result("NO CARRIER")
            return
        s.setblocking(False)
        self.sock = s
        self.online = True
        self.result("CONNECT 9600")

    def command(self, text):
        self.trace("<- " + text)
        upper = text.upper()
        if not upper.startswith("AT"):
            return
        body = upper[2:]
        if body.startswith("D"):
            number = body[1:].lstrip("TP")
            self.dial(number)
        elif body.startswith("A"):
            if self.ringing is not None:
                port, self.ringing = self.ringing, None
                self.connect(port)
            else:
                self.result("NO CARRIER")
        elif body.startswith("H"):
            was_up = self.sock is not None
            self.hang_up()
            self.result("OK")
            if was_up and self.callback is not None:
                self.ringing, self.callback = self.callback, None
                self.next_ring = time.monotonic() + 1.0
        elif body.startswith("O") and self.sock is not None:
            self.online = True
            self.result("CONNECT 9600")
        else:
            self.result("OK")

    def dial(self, number):
        simple = {"*1": "BUSY", "*2": "NO ANSWER", "*3": "NO CARRIER", "*4": "NO DIALTONE"}
        if number[:2] in simple:
            self.result(simple[number[:2]])
            return
        callback = number.startswith("*5")
        digits = "".join(c for c in (number[2:] if callback else number) if c.isdigit())
        if not digits or int(digits) > 65535:
            self.result("NO CARRIER")
            return
        if callback:
            self.callback = int(digits)
        self.connect(int(digits))

    def from_dte(self, data):
        now = time.monotonic()
        if self.online:
            # "+++" alone after a guard time: held back until the guard after.
            if self.plus or (data.startswith(b"+") and now - self.last_rx >= GUARD):
                candidate = self.plus + data
                if b"+++".startswith(candidate) or candidate == b"+++":
                    self.plus = candidate
                    self.plus_at = now
                    self.last_rx = now
                    return
                data, self.plus = candidate, b""
            self.last_rx = now
            try:
                self.sock.sendall(data)
            except OSError:
                pass
            return
        self.last_rx = now
        for byte in data:
            c = bytes([byte])
            if c in (b"\r", b"\n"):
                if self.line:
                    self.command(self.line.decode("latin-1"))
                self.line = b""
            elif c == b"\x08":
                self.line = self.line[:-1]
            else:
                self.line += c

    def tick(self):
        now = time.monotonic()
        if self.online and self.plus == b"+++" and now - self.plus_at >= GUARD:
            self.plus = b""
            self.online = False
            self.trace("escape")
            self.result("OK")
        elif self.plus and self.plus != b"+++" and now - self.plus_at >= GUARD:
            data, self.plus = self.plus, b""
            if self.sock:
                try:
                    self.sock.sendall(data)
                except OSError:
                    pass
        if self.ringing is not None and now >= self.next_ring:
            self.result("RING")
            self.next_ring = now + 2.0

    def run(self):
        while True:
            fds = [self.fd] + ([self.sock] if self.sock is not None and self.online else [])
            readable, _, _ = select.select(fds, [], [], 0.1)
            if self.fd in readable:
                try:
                    data = os.read(self.fd, 4096)
                except OSError:
                    data = b""
                if data:
                    self.from_dte(data)
            if self.sock is not None and self.sock in readable:
                try:
                    data = self.sock.recv(65536)
                except BlockingIOError:
                    data = None
                except OSError:
                    data = b""
                if data:
                    self.send(data)
                elif data is not None:
                    self.trace("far end closed")
                    self.hang_up()
                    self.callback = None
                    self.result("NO CARRIER")
            self.tick()


def main():
    if len(sys.argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    log = open(sys.argv[2], "a") if len(sys.argv) > 2 else None
    Modem(sys.argv[1], log).run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
