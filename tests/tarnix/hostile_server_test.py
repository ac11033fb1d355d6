#!/usr/bin/python3
"""pelmora-send against servers that never finish a reply: one that sends an
endless reply and one that sends a 10 MB line. The mail fails and the client
ends with exit code 1, also when socket notifications are still queued as it
ends (they once ran into the unloaded mail library: a segmentation fault).

Usage: hostile_server_test.py PELMORA_SEND
"""
import os
import socket
import subprocess
import sys
import tempfile
import threading

RUNS = 3


def serve(listener, kind):
    while True:
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        threading.Thread(target=talk, args=(conn, kind), daemon=True).start()


def talk(conn, kind):
    try:
        if kind == "endless":
            conn.sendall(b"220-hello\r\n")
            chunk = b"220-more of the same greeting, never the last line\r\n" * 200
            while True:
                conn.sendall(chunk)
        else:
            conn.sendall(b"220 " + b"x" * (10 * 1024 * 1024) + b"\r\n")
            while conn.recv(4096):
                pass
    except OSError:
        pass
    finally:
        conn.close()


def main():
    pelmora_send = sys.argv[1]
    body = os.path.join(tempfile.mkdtemp(), "body.txt")
    with open(body, "w") as f:
        f.write("hello\n")
    failed = False
    for kind in ("endless", "long-line"):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        port = listener.getsockname()[1]
        threading.Thread(target=serve, args=(listener, kind), daemon=True).start()
        for run in range(RUNS):
            result = subprocess.run(
                [pelmora_send, "--server", "127.0.0.1", "--port", str(port), "--from",
                 "watch@example.org", "--to", "owner@example.org", "--subject", "x",
                 "--body", body, "--timeout", "3"],
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            tail = result.stdout.decode(errors="replace")[-300:]
            if result.returncode != 1:
                print(f"FAIL: {kind} run {run}: exit {result.returncode}, expected 1\n{tail}")
                failed = True
            elif "Error" not in tail:
                print(f"FAIL: {kind} run {run}: no Error event\n{tail}")
                failed = True
        listener.close()
    if failed:
        sys.exit(1)
    print("ok: every run failed the mail and exited 1")


if __name__ == "__main__":
    main()
