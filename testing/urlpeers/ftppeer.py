#!/usr/bin/env python3
"""An FTP server for the script plug-in's URL tests.

ftppeer.py PORTFILE ROOT USER PASSWORD: serves ROOT (read and write) to
USER on a free loopback port, written to PORTFILE once listening. Passive
data connections use loopback too; active ones connect back to the client.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    port_file, root, user, password = sys.argv[1:5]
    # Every command and answer goes to the log: which data connections the
    # client asked for (PORT or PASV) shows there.
    logging.basicConfig(level=logging.DEBUG, stream=sys.stderr)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmw")
    handler = FTPHandler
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
