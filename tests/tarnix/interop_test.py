#!/usr/bin/python3
"""pelmora-send mails an HTML body and two attachments to a real SMTP server
(aiosmtpd) on 127.0.0.1; the standard email parser must read the mail back:
the body decodes to the text sent, each attachment to its file's bytes.

Usage: interop_test.py PELMORA_SEND
"""
import email
import email.policy
import email.utils
import os
import random
import socket
import subprocess
import sys
import tempfile

from aiosmtpd.controller import Controller


class Keep:
    def __init__(self):
        self.mails = []

    async def handle_DATA(self, server, session, envelope):
        self.mails.append((envelope.mail_from, list(envelope.rcpt_tos), envelope.content))
        return "250 OK"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def main():
    pelmora_send = sys.argv[1]
    work = tempfile.mkdtemp()
    body = ("<html><body><h1>Motion at the T\u00fcr</h1>\r\n"
            ".a line that starts with a dot\r\n"
            ".\r\n"
            "a=b, trailing blank \r\n"
            + "long line " * 30 + "\r\n"
            "</body></html>")
    body_path = os.path.join(work, "body.html")
    with open(body_path, "w", newline="", encoding="utf-8") as f:
        f.write(body)
    rnd = random.Random(7)
    files = {
        "StillShot.jpg": bytes(rnd.getrandbits(8) for _ in range(150000)),
        "notes.txt": b"first line\r\n.second line with a dot\r\n",
    }
    for name, data in files.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)

    handler = Keep()
    port = free_port()
    controller = Controller(handler, hostname="127.0.0.1", port=port)
    controller.start()
    try:
        attach = "%s|image/jpeg;%s|text/plain" % (os.path.join(work, "StillShot.jpg"),
                                                 os.path.join(work, "notes.txt"))
        run = subprocess.run(
            [pelmora_send, "--server", "127.0.0.1", "--port", str(port),
             "--from", "watch@cam.example.org", "--name", "Orvanta 1.0",
             "--to", "owner@example.org;second@example.org", "--cc", "copy@example.org",
             "--subject", "Motion detected", "--mime", "text/html", "--body", body_path,
             "--attach", attach, "--timeout", "10"],
            capture_output=True, text=True, timeout=120)
    finally:
        controller.stop()
    print(run.stdout, end="")
    if run.returncode != 0:
        fail("pelmora-send exited with %d: %s" % (run.returncode, run.stderr))
    if "MailSendComplete" not in run.stdout:
        fail("no MailSendComplete")
    if len(handler.mails) != 1:
        fail("the server received %d mails" % len(handler.mails))
    sender, recipients, content = handler.mails[0]
    if sender != "watch@cam.example.org":
        fail("envelope sender " + sender)
    if recipients != ["owner@example.org", "second@example.org", "copy@example.org"]:
        fail("envelope recipients %r" % recipients)

    message = email.message_from_bytes(content, policy=email.policy.default)
    if message["Subject"] != "Motion detected":
        fail("subject %r" % message["Subject"])
    if email.utils.parsedate_to_datetime(message["Date"]) is None:
        fail("date %r does not parse" % message["Date"])
    if not message.is_multipart():
        fail("not multipart")
    parts = list(message.iter_parts())
    if len(parts) != 3:
        fail("%d parts" % len(parts))
    html = parts[0]
    if html.get_content_type() != "text/html":
        fail("body type " + html.get_content_type())
    # Decoded in the charset the header names.
    decoded = html.get_content()
    # The line break before the boundary belongs to the boundary.
    if decoded.replace("\r\n", "\n") != (body + "\r\n").replace("\r\n", "\n"):
        fail("body decodes to %r" % decoded)
    for part, (name, data) in zip(parts[1:], files.items()):
        if part.get_filename() != name:
            fail("attachment name %r" % part.get_filename())
        if part.get_payload(decode=True) != data:
            fail("attachment %s differs" % name)
    print("interop: mail parsed, body and %d attachments intact" % len(files))

    # The exit status tells a script what happened.
    for bad in (["--server", "127.0.0.1"],
                ["--server", "h", "--from", "a", "--to", "b", "--subject", "s", "--body",
                 body_path, "--port", "25x"],
                ["--server", "h", "--from", "a", "--to", "b", "--subject", "s", "--body",
                 body_path, "--bogus", "1"]):
        usage = subprocess.run([pelmora_send] + bad, capture_output=True, text=True)
        if usage.returncode != 2 or "usage:" not in usage.stderr:
            fail("%r gave %d: %s" % (bad, usage.returncode, usage.stderr))
    # A body that is no regular file is refused at once, not waited on.
    fifo = os.path.join(work, "fifo")
    os.mkfifo(fifo)
    for odd in (fifo, work, "/dev/zero"):
        usage = subprocess.run(
            [pelmora_send, "--server", "h", "--from", "a", "--to", "b", "--subject", "s",
             "--body", odd], capture_output=True, text=True, timeout=60)
        if usage.returncode != 2 or "cannot read %s: not a regular file" % odd not in usage.stderr:
            fail("--body %s gave %d: %s" % (odd, usage.returncode, usage.stderr))
    refused = subprocess.run(
        [pelmora_send, "--server", "127.0.0.1", "--port", str(free_port()), "--from", "a@b",
         "--to", "c@d", "--subject", "s", "--body", body_path],
        capture_output=True, text=True, timeout=60)
    if refused.returncode != 1 or "Error 10061 Connection refused." not in refused.stdout:
        fail("a refused connection gave %d: %s" % (refused.returncode, refused.stdout))


if __name__ == "__main__":
    main()
