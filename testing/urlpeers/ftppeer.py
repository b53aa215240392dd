#!/usr/bin/env python3
"""An FTP server for the script plug-in's URL tests and the file tool's copies.

ftppeer.py PORTFILE ROOT USER PASSWORD [USER2 PASSWORD2]: serves ROOT (read
and write) to USER on a free loopback port, written to PORTFILE once
listening. Passive data connections use loopback too; active ones connect
back to the client. USER2 gets the same folder as an exchange's file
transfer mediator serves it: a change to ".." at its root is refused.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class Handler(FTPHandler):
    # The users whose ".." at the root is refused.
    refusing = set()

    def pre_process_command(self, line, cmd, arg):
        if (self.authenticated and self.username in self.refusing and self.fs.cwd == "/"
                and cmd.upper() in ("CWD", "XCWD", "CDUP", "XCUP")
                and (cmd.upper() in ("CDUP", "XCUP") or arg.strip().rstrip("/") == "..")):
            self.logline("<- %s" % line)
            self.respond("550 Already at the root of the mediator.")
            return
        return FTPHandler.pre_process_command(self, line, cmd, arg)


def main():
    port_file, root, user, password = sys.argv[1:5]
    # Every command and answer goes to the log: which data connections the
    # client asked for (PORT or PASV) shows there.
    logging.basicConfig(level=logging.DEBUG, stream=sys.stderr)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmw")
    if len(sys.argv) > 6:
        authorizer.add_user(sys.argv[5], sys.argv[6], root, perm="elradfmw")
        Handler.refusing.add(sys.argv[5])
    handler = Handler
    handler.authorizer = authorizer
    handler.masquerade_address = "127.0.0.1"
    handler.permit_privileged_ports = True
    server = FTPServer(("127.0.0.1", 0), handler)
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.address[1]))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
