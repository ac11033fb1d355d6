// The mail's wire formats on their own: base64, boundary, quoted-printable,
// dot-stuffing, the date line, reply ends, lists and the header block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tarnix/mime/base64.h"
#include "tarnix/mime/body_charset.h"
#include "tarnix/mime/boundary.h"
#include "tarnix/mime/date_header.h"
#include "tarnix/mime/dot_stuffer.h"
#include "tarnix/mime/message_layout.h"
#include "tarnix/mime/quoted_printable.h"
#include "tarnix/mime/smtp_reply.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_locale.h"

namespace tarnix {
namespace {

using Strings = std::vector<std::string>;

// One byte gives two characters and "==", two bytes give three and "=", three give four and no
// padding.
TEST(Base64Test, EncodesWithPaddingAndFoldsAt72) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [bytes, encoded] : cases) EXPECT_EQ(EncodeBase64Run(bytes), encoded);
  EXPECT_EQ(EncodeBase64(""), "");
  const std::string line(72, 'A');
  // Each line of 72 characters ends with CR LF, the last one included.
  EXPECT_EQ(FoldBase64(line), line + "\r\n");
  EXPECT_EQ(FoldBase64(line + "BB"), line + "\r\nBB\r\n");
  // 54 bytes are exactly one line.
  EXPECT_EQ(EncodeBase64(std::string(108, 'x')).size(), 2 * 74u);
}

TEST(BoundaryTest, HasItsShapeAndDiffersEachTime) {
  for (int i = 0; i < 200; ++i) {
    // 200 draws check the shape: length kBoundaryLength, a "----==" prefix, underscores at 20, 26
    // and 32, and letters A to Z or a to x elsewhere.
    const std::string b = MakeBoundary();
    ASSERT_EQ(b.size(), kBoundaryLength);
    EXPECT_TRUE(b.starts_with("----=="));
    for (std::size_t at : {20u, 26u, 32u}) EXPECT_EQ(b[at], '_') << b;
    for (std::size_t at = 6; at < b.size(); ++at) {
      if (at == 20 || at == 26 || at == 32) continue;
      const char c = b[at];
      EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'x')) << b;
    }
  }
  // Two draws in a row must differ.
  EXPECT_NE(MakeBoundary(), MakeBoundary());
}

TEST(QuotedPrintableTest, EncodesWhatMustBeEncoded) {
  // Only what needs it is encoded: "=", a blank or tab before a line end or at the end, a lone CR,
  // and bytes above 127. A bare LF becomes CR LF, and a leading dot is left alone.
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"},
      {"a=b", "a=3Db"},
      {"line\r\nnext", "line\r\nnext"},
      {"bare\nlf", "bare\r\nlf"},
      {"blank at end \r\nx", "blank at end=20\r\nx"},
      {"tab\t", "tab=09"},
      {"caf\xc3\xa9", "caf=C3=A9"},
      {"lone\rcr", "lone=0Dcr"},
      {".dot", ".dot"},
  };
  for (const auto& [text, encoded] : cases) {
    QuotedPrintableEncoder encoder;
    std::string out = encoder.Encode(text);
    // Finish returns whatever the encoder still holds; the output is both parts together.
    out += encoder.Finish();
    EXPECT_EQ(out, encoded) << text;
  }
}

TEST(QuotedPrintableTest, LongLinesGetSoftBreaksAndPiecesDoNotMatter) {
  // 200 letters force soft breaks; the blank before CR LF and 100 "=" signs, each growing to three
  // characters, must also be encoded.
  const std::string text = std::string(200, 'x') + " \r\n" + std::string(100, '=');
  QuotedPrintableEncoder whole;
  std::string once = whole.Encode(text);
  once += whole.Finish();
  std::size_t start = 0;
  for (std::size_t end = once.find("\r\n"); start < once.size();
       start = end + 2, end = once.find("\r\n", start)) {
    if (end == std::string::npos) end = once.size();
    // No line, its soft break included, may pass 76 characters.
    EXPECT_LE(end - start, 76u);
  }
  // Feeding the text in pieces of 1, 2, 7 or 76 bytes must give the same output, so whatever the
  // encoder holds between calls cannot change the result.
  for (std::size_t piece : {1u, 2u, 7u, 76u}) {
    QuotedPrintableEncoder encoder;
    std::string pieces;
    for (std::size_t at = 0; at < text.size(); at += piece)
      pieces += encoder.Encode(text.substr(at, piece));
    pieces += encoder.Finish();
    EXPECT_EQ(pieces, once) << piece;
  }
}

TEST(BodyCharsetTest, LatinWhenItFitsUtf8WhenNot) {
  struct Case {
    std::string text;
    std::string bytes;
    std::string charset;
  };
  // UTF-8 text whose characters all fit Latin-1 is converted, "\xc3\xbc" becoming the single byte
  // "\xfc". A euro sign forces UTF-8 and leaves the bytes alone. Text that is not valid UTF-8,
  // overlong or cut short, is taken as Latin-1 unchanged.
  const Case cases[] = {
      {"plain", "plain", kLatin1},
      {"T\xc3\xbcr", "T\xfcr", kLatin1},
      {"5 \xe2\x82\xac", "5 \xe2\x82\xac", kUtf8},
      {"T\xfcr", "T\xfcr", kLatin1},      // not UTF-8: Latin-1 already
      {"\xc0\xaf", "\xc0\xaf", kLatin1},  // an overlong form is not UTF-8
      {"cut \xc3", "cut \xc3", kLatin1},
  };
  for (const Case& c : cases) {
    const BodyText body = ToBodyCharset(c.text);
    EXPECT_EQ(body.bytes, c.bytes) << c.text;
    EXPECT_EQ(body.charset, c.charset) << c.text;
  }
}

TEST(DotStufferTest, DoublesLeadingDotsAcrossPieces) {
  DotStuffer stuffer;
  EXPECT_EQ(stuffer.Stuff(".start\r\nmid.dle\r\n"), "..start\r\nmid.dle\r\n");
  // The stuffer keeps line state across calls, so a dot sent alone at a line start is still
  // doubled.
  EXPECT_EQ(stuffer.Stuff(".") + stuffer.Stuff("\r\n"), "..\r\n");
  EXPECT_EQ(stuffer.Stuff("x\r"), "x\r");
  // A CR LF split between two pieces still makes the next dot a line start.
  EXPECT_EQ(stuffer.Stuff("\n.y"), "\n..y");
}

TEST(DateHeaderTest, OffsetsToTheMinute) {
  const std::pair<long, std::string> cases[] = {
      {3600, "+0100"},  {-18000, "-0500"}, {0, "+0000"},
      {19800, "+0530"}, {-12600, "-0330"}, {50400, "+1400"},
  };
  // Seconds east of UTC become sign, hours and minutes: 19800 s is 5 h 30 min, "+0530", and -12600
  // s is "-0330".
  for (const auto& [seconds, text] : cases) EXPECT_EQ(TimeZoneOffset(seconds), text);
}

// Under a German locale, whose names differ from the English ones in March,
// May, October and December and on every day.
TEST(DateHeaderTest, UsesEnglishNamesAndTheOffsetInForceThen) {
  const testsupport::ScopedLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.Applied()) << "de_DE.UTF-8 is missing (scripts/setup.sh makes it)";
  const std::pair<std::time_t, const char*> cases[] = {
      // 2026-07-01 10:00:00 UTC is summer time; 2026-01-15 10:00:00 UTC is not.
      {1782900000, "Wed, 01 Jul 2026 12:00:00 +0200"},
      {1768471200, "Thu, 15 Jan 2026 11:00:00 +0100"},
      {1773136800, "Tue, 10 Mar 2026 11:00:00 +0100"},
      {1779271200, "Wed, 20 May 2026 12:00:00 +0200"},
      {1792836000, "Sat, 24 Oct 2026 12:00:00 +0200"},
      {1796475789, "Sat, 05 Dec 2026 14:03:09 +0100"},
  };
  {
    // TZ is set only within this block; tzset makes the C library read it.
    testsupport::ScopedEnv zone("TZ", "Europe/Berlin");
    tzset();
    // Each text carries the offset the zone uses at that instant: +0200 in summer, +0100 in
    // winter.
    for (const auto& [when, text] : cases) EXPECT_EQ(DateHeaderText(when), text);
  }
  // Called again after ScopedEnv put TZ back, so later tests see the old zone.
  tzset();
}

TEST(SmtpReplyTest, AReplyEndsWithALineThatDoesNotContinue) {
  // A reply is complete once its last line ends in CR LF and has no "-" after the code; a bare
  // "250\r\n" counts, and text cut before its CR LF does not.
  const std::pair<std::string, bool> cases[] = {
      {"250 ok\r\n", true},          {"250 ok", false},
      {"250-a\r\n", false},          {"250-a\r\n250 b\r\n", true},
      {"250-a\r\n250-b\r\n", false}, {"250\r\n", true},
      {"220-a\r\n220 b", false},     {"", false},
  };
  for (const auto& [text, complete] : cases) EXPECT_EQ(IsCompleteReply(text), complete) << text;
  EXPECT_EQ(ReplyCode("250 ok"), "250");
  // A text shorter than three characters has no code.
  EXPECT_EQ(ReplyCode("25"), "");
}

TEST(MessageLayoutTest, ListsSplitUntrimmedAtEverySemicolon) {
  EXPECT_EQ(SplitList(""), Strings{});
  EXPECT_EQ(SplitList("a@x"), Strings{"a@x"});
  // Blanks stay and each semicolon splits, even a last one: three semicolons give four items,
  // while an empty text gives none.
  EXPECT_EQ(SplitList("a@x; b@x;;"), (Strings{"a@x", " b@x", "", ""}));
}

TEST(MessageLayoutTest, AttachmentEntriesAndTheirTypes) {
  struct Case {
    std::string entry;
    std::string path;
    std::string type;
  };
  // An entry is a path with an optional type after "|". Both are trimmed and quotes around the
  // type dropped. An empty type means application/octet-stream, and fields after the second are
  // ignored.
  const Case cases[] = {
      {"/tmp/a.jpg", "/tmp/a.jpg", "application/octet-stream"},
      {" /tmp/a.jpg | image/jpeg ", "/tmp/a.jpg", "image/jpeg"},
      {"/tmp/a.jpg|\"image/jpeg\"", "/tmp/a.jpg", "image/jpeg"},
      {"/tmp/a.jpg|", "/tmp/a.jpg", "application/octet-stream"},
      {"/tmp/a.jpg|text/plain|ignored", "/tmp/a.jpg", "text/plain"},
  };
  for (const Case& c : cases) {
    const AttachmentEntry entry = ParseAttachmentEntry(c.entry);
    EXPECT_EQ(entry.path, c.path) << c.entry;
    EXPECT_EQ(entry.type, c.type) << c.entry;
  }
  // The header names only the file, not its folder, and an empty type falls back to
  // application/octet-stream.
  EXPECT_EQ(AttachmentHeader("/var/v/StillShot.jpg", "", "B"),
            "--B\r\nContent-Type: application/octet-stream; name=\"StillShot.jpg\"\r\n"
            "Content-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"StillShot.jpg\"\r\n\r\n");
}

TEST(MessageLayoutTest, PieceAndBlockSizes) {
  // In these cases the piece is a third of the chunk rounded down, but at least 1: 4096 gives
  // 1365, and 2 gives 1.
  const std::tuple<std::size_t, std::size_t, std::size_t> cases[] = {
      {4096, 1365, 648}, {16384, 5461, 2700}, {300, 100, 100}, {324, 108, 54}, {2, 1, 1},
  };
  for (const auto& [chunk, piece, block] : cases) {
    EXPECT_EQ(BodyPieceSize(chunk), piece) << chunk;
    EXPECT_EQ(AttachmentBlockSize(chunk), block) << chunk;
  }
}

TEST(MessageLayoutTest, HeaderValuesCannotAddLines) {
  HeaderFields fields;
  fields.senderAddress = "me@x";
  fields.subject = "hi\r\nBcc: victim@x";
  fields.to = {"a@x\r\n.\r\n"};
  fields.date = "D";
  fields.mimeType = "text/plain";
  const std::string block = HeaderBlock(fields);
  // Each CR and each LF turns into a blank, so the Bcc text stays on the Subject line with two
  // blanks where the break was.
  EXPECT_NE(block.find("Subject: hi  Bcc: victim@x\r\n"), std::string::npos) << block;
  // The recipient is wrapped in angle brackets with its breaks blanked the same way, so the "."
  // cannot stand on a line of its own.
  EXPECT_NE(block.find("To: <a@x  .  >\r\n"), std::string::npos) << block;
  // No header line may start with Bcc.
  EXPECT_EQ(block.find("\r\nBcc"), std::string::npos);
}

}  // namespace
}  // namespace tarnix
