"""Handler for Debian's aiosmtpd that keeps every mail it receives as a
file in a folder: 1.eml, 2.eml, ... (written under another name and
renamed, so a reader never sees half a mail).

    PYTHONPATH=tests/e2e python3 -m aiosmtpd -n -l 127.0.0.1:PORT \\
        -c mail_keeper.KeepMail FOLDER
"""
import os


class KeepMail:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    @classmethod
    def from_cli(cls, parser, *args):
        if len(args) != 1:
            parser.error("KeepMail takes one argument: the folder")
        return cls(args[0])

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        path = os.path.join(self.folder, "%d.eml" % self.count)
        with open(path + ".part", "wb") as f:
            f.write(b"X-Envelope-From: %s\r\n" % envelope.mail_from.encode())
            f.write(b"X-Envelope-To: %s\r\n" % ",".join(envelope.rcpt_tos).encode())
            f.write(envelope.original_content)
        os.rename(path + ".part", path)
        return "250 OK"
