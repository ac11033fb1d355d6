#!/usr/bin/python3
"""An SMTP server that never finishes its greeting: a line "connected" on
standard output for each client, then an endless multi-line 220 reply.

Usage: endless_smtp.py PORT
"""
import socket
import sys
import threading


def talk(conn):
    try:
        conn.sendall(b"220-hello\r\n")
        chunk = b"220-more of the same greeting, never the last line\r\n" * 200
        while True:
            conn.sendall(chunk)
    except OSError:
        pass


def main():
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", int(sys.argv[1])))
    listener.listen(8)
    print("listening", flush=True)
    while True:
        conn, _ = listener.accept()
        print("connected", flush=True)
        threading.Thread(target=talk, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
