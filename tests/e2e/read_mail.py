#!/usr/bin/python3
"""Reads a kept mail with the standard email parser and prints what the
end-to-end test checks, one "name=value" line each; the first attachment
is written to OUT.

Usage: read_mail.py MAIL OUT
"""
import email
import email.policy
import email.utils
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        mail = email.message_from_binary_file(f, policy=email.policy.default)
    name, address = email.utils.parseaddr(str(mail["From"]))
    print("envelope_from=" + str(mail["X-Envelope-From"]))
    print("envelope_to=" + str(mail["X-Envelope-To"]))
    print("subject=" + str(mail["Subject"]))
    print("from_name=" + name)
    print("from_address=" + address)
    print("to=" + email.utils.parseaddr(str(mail["To"]))[1])
    body = mail.get_body(preferencelist=("html",))
    print("body_type=" + (body.get_content_type() if body else ""))
    print("body=" + (body.get_content() if body else ""))
    attachments = list(mail.iter_attachments())
    print("attachments=%d" % len(attachments))
    for part in attachments[:1]:
        print("attachment_name=" + str(part.get_filename()))
        with open(sys.argv[2], "wb") as out:
            out.write(part.get_payload(decode=True))


if __name__ == "__main__":
    main()
