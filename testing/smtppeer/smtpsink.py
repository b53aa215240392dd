#!/usr/bin/env python3
"""Two mail sinks for the monitor's mail actions: a mail server and an
SMTP-to-GSM gateway, each on a free loopback port.

smtpsink.py PORTFILE DIR: once both listen, PORTFILE holds "MAIL GATEWAY".
Every message a sink takes is written to DIR as NAME-N.txt, N counting from
1 per sink: a "HELO", "FROM" and one "TO" line per recipient, an empty line,
then the data as it came. A message is written to a temporary name first and
renamed, so a reader never sees half of one.
"""
import os
import socket
import sys
import time

from aiosmtpd.controller import Controller


class Sink:
    def __init__(self, name, folder):
        self.name = name
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        head = "HELO %s\r\nFROM %s\r\n" % (session.host_name, envelope.mail_from)
        head += "".join("TO %s\r\n" % to for to in envelope.rcpt_tos)
        data = envelope.original_content or envelope.content
        if isinstance(data, str):
            data = data.encode("utf-8", "replace")
        path = os.path.join(self.folder, "%s-%d.txt" % (self.name, self.count))
        with open(path + ".part", "wb") as out:
            out.write(head.encode() + b"\r\n" + data)
        os.replace(path + ".part", path)
        return "250 OK"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def main():
    port_file, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    controllers = []
    for name in ("mail", "gateway"):
        # A port taken between the probe and the bind: try another.
        for _ in range(20):
            controller = Controller(Sink(name, folder), hostname="127.0.0.1", port=free_port())
            try:
                controller.start()
                break
            except Exception:
                continue
        else:
            sys.exit("smtpsink: no port for the %s sink" % name)
        controllers.append(controller)
    with open(port_file + ".part", "w") as out:
        out.write("%d %d\n" % (controllers[0].port, controllers[1].port))
    os.replace(port_file + ".part", port_file)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        pass
    finally:
        for controller in controllers:
            controller.stop()


if __name__ == "__main__":
    main()
