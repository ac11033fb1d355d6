// SendMail against a scripted server: preconditions, the SMTP dialogue, the
// message on the wire, progress, and clients acting inside events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <regex>

#include "tests/support/not_a_file.h"
#include "tests/support/temp_folder.h"
#include "tests/tarnix/mail_text.h"
#include "tests/tarnix/pelmora_fixture.h"
#include "tests/tarnix/scripted_smtp_server.h"

namespace {

using testsupport::kInvalid;
using testsupport::PelmoraUnderTest;
using testsupport::ScriptedSmtpServer;
using testsupport::SmtpScript;
using Events = std::vector<std::string>;
namespace id = tarnix::dispid;

// The same seed always gives the same bytes; they are returned so a test can compare them with
// what it decodes from the mail. A size of 0 writes an empty file.
std::string WriteFile(const std::filesystem::path& path, std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  std::ofstream(path, std::ios::binary) << bytes;
  return bytes;
}

// Keeps, in order, the lines that start with prefix; an empty prefix keeps them all.
std::vector<std::string> Matching(const std::vector<std::string>& lines,
                                  const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (line.starts_with(prefix)) out.push_back(line);
  }
  return out;
}

// The MessageProgress events as (sent, total, file).
std::vector<std::tuple<long, long, std::string>> Progress(const PelmoraUnderTest& p) {
  std::vector<std::tuple<long, long, std::string>> out;
  const std::regex pattern(R"(MessageProgress\((\d+),(\d+),(.*)\))");
  for (const std::string& event : p.Events()) {
    std::smatch m;
    // The file argument is empty for the body and holds the attachment path for file parts.
    if (std::regex_match(event, m, pattern))
      out.emplace_back(std::stol(m[1]), std::stol(m[2]), m[3]);
  }
  return out;
}

// The lines of an attachment part between its empty line and the next
// boundary line.
std::vector<std::string> PartBody(const std::string& mail, const std::string& fileName) {
  const std::vector<std::string> lines = testsupport::Lines(mail);
  std::vector<std::string> out;
  bool inPart = false;
  bool inBody = false;
  for (const std::string& line : lines) {
    // Finds the part by its filename parameter; if no line names the file, the result is empty.
    if (line.find("filename=\"" + fileName + "\"") != std::string::npos) {
      inPart = true;
      continue;
    }
    if (!inPart) continue;
    if (!inBody) {
      // Header lines of the part are skipped up to the first empty line, which begins the body.
      inBody = line.empty();
      continue;
    }
    // The next boundary starts with "--"; the empty line that ends a part's body is still kept, so
    // callers can check it.
    if (line.starts_with("--")) break;
    out.push_back(line);
  }
  return out;
}

TEST(PelmoraSendMailTest, PreconditionsRaiseAfterClosing) {
  {
    PelmoraUnderTest p;
    // Without a connection SendMail raises its own error and reports nothing.
    EXPECT_EQ(p.CallForError(id::kSendMail), static_cast<std::int32_t>(0x80040004));
    EXPECT_TRUE(p.Events().empty());
  }
  struct Case {
    std::string sender;
    std::string to;
    std::string cc;
    std::uint32_t error;
  };
  // A missing sender is checked first: with recipients or without, it gives the same error; only
  // with a sender does a missing recipient list give the other.
  for (const Case& c : {Case{"", "a@x", "", 0x80040003}, Case{"", "", "", 0x80040003},
                        Case{"me@x", "", "", 0x80040002}}) {
    ScriptedSmtpServer server;
    PelmoraUnderTest p;
    ASSERT_TRUE(p.ConnectTo(server.Port()));
    p.Set(id::kSenderEmailAddress, c.sender);
    p.Set(id::kRecipients, c.to);
    p.Set(id::kRecipientsCC, c.cc);
    EXPECT_EQ(p.CallForError(id::kSendMail), static_cast<std::int32_t>(c.error));
    // These errors first drop the connection without quit: Disconnected and StatusChange(0)
    // follow, but no StatusChange(1), and the server sees no command at all.
    EXPECT_EQ(p.Events(), (Events{"StatusChange(2)", "Connected", "StatusChange(3)", "Disconnected",
                                  "StatusChange(0)"}));
    EXPECT_TRUE(server.Commands().empty());
  }
}

TEST(PelmoraSendMailTest, ASinglePartMailHasTheHeaderAndNoBoundary) {
  ScriptedSmtpServer server;
  PelmoraUnderTest p;
  p.Set(id::kSenderEmailAddress, "watch@cam.example.org");
  p.Set(id::kSenderName, "Orvanta 1.0");
  p.Set(id::kReplyEmailAddress, "reply@example.org");
  p.Set(id::kRecipients, "owner@example.org;second@example.org");
  p.Set(id::kMessageSubject, "Motion at the door");
  p.Set(id::kMessageBody, "Hello");
  ASSERT_TRUE(p.ConnectTo(server.Port()));
  p.Call(id::kSendMail);
  EXPECT_EQ(p.Events().back(), "MailSendComplete");
  // HELO takes the part of the sender after '@'; each semicolon-separated recipient gets its own
  // rcpt to; the message lines after data are not counted as commands.
  EXPECT_EQ(server.Commands(),
            (Events{"HELO cam.example.org", "mail from: watch@cam.example.org",
                    "rcpt to: owner@example.org", "rcpt to: second@example.org", "data"}));
  ASSERT_EQ(server.Messages().size(), 1u);
  const std::string mail = server.Messages()[0];
  const std::vector<std::string> lines = testsupport::Lines(mail);
  // 9 header lines, the empty separator and one body line.
  ASSERT_EQ(lines.size(), 11u) << mail;
  EXPECT_EQ(lines[0], "From: \"Orvanta 1.0\" < watch@cam.example.org > ");
  EXPECT_EQ(lines[1], "Reply-to: reply@example.org");
  EXPECT_EQ(lines[2], "To: <owner@example.org>, <second@example.org>");
  // The Cc header is written even when there are no CC recipients.
  EXPECT_EQ(lines[3], "Cc: ");
  EXPECT_EQ(lines[4], "Subject: Motion at the door");
  EXPECT_TRUE(std::regex_match(
      lines[5], std::regex(R"(Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d (Jan|Feb|Mar|Apr|May|Jun|)"
                           R"(Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d [+-]\d{4})")))
      << lines[5];
  EXPECT_EQ(lines[6], "Mime-Version: 1.0");
  EXPECT_EQ(lines[7], "Content-Type: text/plain; charset=\"iso-8859-1\"");
  EXPECT_EQ(lines[8], "Content-Transfer-Encoding: quoted-printable");
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], "Hello");
  // A mail without attachments has no multipart boundary.
  EXPECT_EQ(mail.find("----=="), std::string::npos);
  // One progress event: 5 bytes of "Hello" sent out of 5, with an empty file argument.
  EXPECT_EQ(Progress(p), (std::vector<std::tuple<long, long, std::string>>{{5, 5, ""}}));
}

TEST(PelmoraSendMailTest, TheBodyTypeDecidesTheEncodingLines) {
  struct Case {
    std::string type;
    std::string body;
    std::vector<std::string> typeLines;
    std::string wireBody;
  };
  const Case cases[] = {
      {"TEXT/HTML",
       "<b>a=b</b>",
       {"Content-Type: TEXT/HTML; charset=\"iso-8859-1\"",
        "Content-Transfer-Encoding: quoted-printable"},
       "<b>a=3Db</b>"},
      {"application/rtf", "{\\rtf a=b}", {"Content-Type: application/rtf"}, "{\\rtf a=b}"},
  };
  for (const Case& c : cases) {
    ScriptedSmtpServer server;
    PelmoraUnderTest p;
    // A sender without '@' is used whole in HELO.
    p.Set(id::kSenderEmailAddress, "nodomain");
    p.Set(id::kMessageMimeType, c.type);
    p.Set(id::kMessageBody, c.body);
    ASSERT_TRUE(p.ConnectTo(server.Port()));
    p.Call(id::kSendMail);
    EXPECT_EQ(server.Commands().front(), "HELO nodomain");
    const std::vector<std::string> lines = testsupport::Lines(server.Messages().at(0));
    const std::vector<std::string> typeLines = Matching(lines, "Content-");
    // Text types get a charset and quoted-printable; any other type gets only its Content-Type,
    // and the body goes unencoded.
    EXPECT_EQ(typeLines, c.typeLines);
    // In quoted-printable "=" is sent as "=3D"; the RTF body keeps its "=".
    EXPECT_EQ(lines.back(), c.wireBody);
  }
}

TEST(PelmoraSendMailTest, ATextBodyGoesInTheCharsetItsHeaderNames) {
  struct Case {
    std::string body;
    std::string charset;
    std::string decoded;
  };
  const Case cases[] = {
      {"Bewegung an der T\xc3\xbcr", "iso-8859-1", "Bewegung an der T\xfcr"},
      {"Kosten 5 \xe2\x82\xac", "utf-8", "Kosten 5 \xe2\x82\xac"},
  };
  for (const Case& c : cases) {
    ScriptedSmtpServer server;
    PelmoraUnderTest p;
    p.Set(id::kMessageBody, c.body);
    ASSERT_TRUE(p.ConnectTo(server.Port()));
    p.Call(id::kSendMail);
    const std::string mail = server.Messages().at(0);
    EXPECT_EQ(testsupport::HeaderValue(mail, "Content-Type"),
              "text/plain; charset=\"" + c.charset + "\"");
    const std::string sentBody = testsupport::MailBody(mail);
    // The body on the wire ends with an added CR LF.
    EXPECT_EQ(testsupport::DecodeQuotedPrintable(sentBody), c.decoded + "\r\n");
  }
}

TEST(PelmoraSendMailTest, BodyLinesThatBeginWithADotCannotEndTheMail) {
  // A lone "." line would end the DATA section early; ".hidden" checks that every line starting
  // with a dot is protected, not only the lone dot.
  const std::string body = "first\r\n.\r\n.hidden\r\nlast";
  for (const char* type : {"application/rtf", "text/plain"}) {
    ScriptedSmtpServer server;
    PelmoraUnderTest p;
    p.Set(id::kMessageMimeType, type);
    p.Set(id::kMessageBody, body);
    ASSERT_TRUE(p.ConnectTo(server.Port()));
    p.Call(id::kSendMail);
    EXPECT_EQ(p.Events().back(), "MailSendComplete");
    ASSERT_EQ(server.Messages().size(), 1u);
    // Unstuff removes the doubled leading dots, so what is left must match the body exactly.
    const std::string mail = testsupport::Unstuff(server.Messages()[0]);
    const std::string sentBody = testsupport::MailBody(mail);
    EXPECT_EQ(testsupport::DecodeQuotedPrintable(sentBody), body + "\r\n") << type;
    // Nothing of the mail was taken for a command.
    EXPECT_EQ(server.Commands().back(), "data");
  }
}

TEST(PelmoraSendMailTest, ALongBodyGoesInPiecesAndArrivesIntact) {
  std::string body;
  // More than 100000 bytes of lines, each with a space before its CR LF, and a last line with no
  // line end.
  for (int i = 0; body.size() < 100000; ++i) {
    body += "Line " + std::to_string(i) + " of the body, with = and trailing blank \r\n";
  }
  body += "no line end at the end";
  for (const char* type : {"text/plain", "application/rtf"}) {
    ScriptedSmtpServer server;
    PelmoraUnderTest p;
    p.Set(id::kMessageMimeType, type);
    p.Set(id::kMessageBody, body);
    ASSERT_TRUE(p.ConnectTo(server.Port()));
    p.Call(id::kSendMail);
    EXPECT_EQ(p.Events().back(), "MailSendComplete");
    const std::string mail = testsupport::Unstuff(server.Messages().at(0));
    std::string sentBody = testsupport::MailBody(mail);
    if (std::string(type) == "text/plain") {
      // Quoted-printable lines on the wire are at most 76 characters.
      for (const std::string& line : testsupport::Lines(sentBody)) EXPECT_LE(line.size(), 76u);
      sentBody = testsupport::DecodeQuotedPrintable(sentBody);
    }
    EXPECT_EQ(sentBody, body + "\r\n") << type;
    const auto progress = Progress(p);
    // A body this long must be sent in more than one piece.
    ASSERT_GT(progress.size(), 1u);
    const long piece = std::get<0>(progress[0]);
    for (std::size_t i = 0; i < progress.size(); ++i) {
      EXPECT_EQ(std::get<1>(progress[i]), static_cast<long>(body.size()));
      if (i + 1 < progress.size()) {
        // Every piece but the last adds the same amount, so event i reports piece × (i + 1) bytes;
        // the total is always the whole body size.
        EXPECT_EQ(std::get<0>(progress[i]), piece * (long(i) + 1));
      }
    }
    EXPECT_EQ(std::get<0>(progress.back()), static_cast<long>(body.size()));
  }
}

TEST(PelmoraSendMailTest, RecipientsRefusedWith550AreSkippedAndTheMailGoesOn) {
  SmtpScript script;
  script.reply = [](const std::string& line) {
    return line == "rcpt to: bad@example.org" ? std::string("550 no such user\r\n")
                                              : testsupport::AcceptingReply(line);
  };
  ScriptedSmtpServer server(script);
  PelmoraUnderTest p;
  p.Set(id::kRecipients, "a@example.org;bad@example.org");
  p.Set(id::kRecipientsCC, "c@example.org");
  ASSERT_TRUE(p.ConnectTo(server.Port()));
  p.Call(id::kSendMail);
  // The third argument, False, is the reset flag the control passes to the handler.
  EXPECT_TRUE(p.Saw("InvalidRecipient(bad@example.org,550 no such user,False)"));
  EXPECT_EQ(p.Events().back(), "MailSendComplete");
  const std::string mail = server.Messages().at(0);
  // The To header still lists the refused recipient; only the envelope skipped it.
  EXPECT_EQ(testsupport::HeaderValue(mail, "To"), "<a@example.org>, <bad@example.org>");
  EXPECT_EQ(testsupport::HeaderValue(mail, "Cc"), "<c@example.org>");
}

TEST(PelmoraSendMailTest, ARecipientAnsweredWith421EndsTheMailWithQuit) {
  SmtpScript script;
  script.reply = [](const std::string& line) {
    return line.starts_with("rcpt") ? std::string("421 closing down\r\n")
                                    : testsupport::AcceptingReply(line);
  };
  ScriptedSmtpServer server(script);
  PelmoraUnderTest p;
  ASSERT_TRUE(p.ConnectTo(server.Port()));
  p.Call(id::kSendMail);
  EXPECT_EQ(server.Commands().back(), "quit");
  const Events& events = p.Events();
  // The last four events: the Error with the 421 reply, then the close that quit causes.
  const Events tail(events.end() - 4, events.end());
  EXPECT_EQ(tail, (Events{"Error(" + kInvalid + ",Invalid Server Response.,421 closing down)",
                          "StatusChange(1)", "Disconnected", "StatusChange(0)"}));
  EXPECT_TRUE(server.Messages().empty());
}

TEST(PelmoraSendMailTest, ResetFromInvalidRecipientGivesTheMailUp) {
  SmtpScript script;
  script.reply = [](const std::string& line) {
    return line == "rcpt to: bad@x" ? std::string("550 no\r\n") : testsupport::AcceptingReply(line);
  };
  ScriptedSmtpServer server(script);
  PelmoraUnderTest p;
  p.Set(id::kRecipients, "bad@x;good@x");
  // Setting the third argument to true asks the control to give the mail up.
  p.OnEvent(tarnix::event::kInvalidRecipient, [](auto args) { args[2] = true; });
  ASSERT_TRUE(p.ConnectTo(server.Port()));
  p.Call(id::kSendMail);
  EXPECT_FALSE(p.Saw("MailSendComplete"));
  // bad@x is offered first, so the mail is abandoned with rset before good@x is ever offered.
  EXPECT_EQ(server.Commands().back(), "rset");
  // The connection is still usable.
  p.Set(id::kRecipients, "good@x");
  p.Call(id::kSendMail);
  EXPECT_EQ(p.Events().back(), "MailSendComplete");
}

TEST(PelmoraSendMailTest, TheEnvelopeTakesAtMost100RecipientsToFirst) {
  struct Case {
    int to;
    int cc;
    int offeredTo;
    int offeredCc;
  };
  // At most 100 recipients go into the envelope, To first: 120 To leave no room for CC; 95 To
  // leave room for 5 of 10 CC; 100 To leave none.
  for (const Case& c : {Case{120, 10, 100, 0}, Case{95, 10, 95, 5}, Case{100, 3, 100, 0}}) {
    std::string to;
    std::string cc;
    for (int i = 0; i < c.to; ++i) to += (i ? ";" : "") + ("to" + std::to_string(i) + "@x");
    for (int i = 0; i < c.cc; ++i) cc += (i ? ";" : "") + ("cc" + std::to_string(i) + "@x");
    ScriptedSmtpServer server;
    PelmoraUnderTest p;
    p.Set(id::kRecipients, to);
    p.Set(id::kRecipientsCC, cc);
    ASSERT_TRUE(p.ConnectTo(server.Port()));
    p.Call(id::kSendMail);
    const auto commands = server.Commands();
    EXPECT_EQ(Matching(commands, "rcpt to: to").size(), static_cast<std::size_t>(c.offeredTo));
    EXPECT_EQ(Matching(commands, "rcpt to: cc").size(), static_cast<std::size_t>(c.offeredCc));
    const std::string ccLine = testsupport::HeaderValue(server.Messages().at(0), "Cc");
    if (c.offeredCc == 0) {
      EXPECT_EQ(ccLine, "");
    } else {
      // The Cc header lists only the CC recipients that were offered, here the first five.
      EXPECT_EQ(ccLine, "<cc0@x>, <cc1@x>, <cc2@x>, <cc3@x>, <cc4@x>");
    }
  }
}

TEST(PelmoraSendMailTest, AttachmentsGoInBlocksOfWholeLinesWithProgress) {
  testsupport::TempFolder folder;
  const std::string small = WriteFile(folder.Path() / "small.bin", 1000, 1);
  const std::string large = WriteFile(folder.Path() / "large.jpg", 100000, 2);
  ScriptedSmtpServer server;
  PelmoraUnderTest p;
  p.Set(id::kMessageBody, "see attached");
  // missing.bin does not exist; the large file gets a MIME type after "|", quotes included.
  p.Set(id::kAttachments, (folder.Path() / "small.bin").string() + ";" +
                              (folder.Path() / "missing.bin").string() + ";" +
                              (folder.Path() / "large.jpg").string() + "|\"image/jpeg\"");
  ASSERT_TRUE(p.ConnectTo(server.Port()));
  p.Call(id::kSendMail);
  ASSERT_EQ(p.Events().back(), "MailSendComplete");
  const std::string mail = server.Messages().at(0);
  const std::string boundary = testsupport::HeaderValue(mail, "Content-Type");
  const std::regex boundaryPattern(
      R"(multipart/mixed; boundary="(----==[A-Za-x]{14}_[A-Za-x]{5}_[A-Za-x]{5}_[A-Za-x]{6})\")");
  std::smatch found;
  ASSERT_TRUE(std::regex_match(boundary, found, boundaryPattern)) << boundary;
  // The mail ends with the closing boundary, "--" both before and after it.
  EXPECT_NE(mail.find("\r\n--" + found[1].str() + "--\r\n"), std::string::npos);
  EXPECT_NE(mail.find("Content-Type: image/jpeg; name=\"large.jpg\""), std::string::npos);
  // An attachment without a given type is sent as application/octet-stream.
  EXPECT_NE(mail.find("Content-Type: application/octet-stream; name=\"small.bin\""),
            std::string::npos);
  // The missing file is skipped without a trace in the mail.
  EXPECT_EQ(mail.find("missing.bin"), std::string::npos);

  const long body = 12;
  // 12 bytes of "see attached", plus both file sizes; the missing file adds nothing.
  const long total = body + 1000 + 100000;
  const auto progress = Progress(p);
  ASSERT_GE(progress.size(), 3u);
  // The first event reports the body alone, with an empty file argument.
  EXPECT_EQ(progress[0], std::make_tuple(body, total, std::string()));
  const std::string smallPath = (folder.Path() / "small.bin").string();
  const std::string largePath = (folder.Path() / "large.jpg").string();
  const auto firstLarge = std::find_if(progress.begin(), progress.end(),
                                       [&](const auto& e) { return std::get<2>(e) == largePath; });
  ASSERT_NE(firstLarge, progress.end());
  // The block size is read from the gap between the first large-file event and the event before
  // it.
  const long block = std::get<0>(*firstLarge) - std::get<0>(*(firstLarge - 1));
  ASSERT_GT(block, 0);
  // 54 bytes encode to exactly one 72-character base64 line, so whole blocks give whole lines.
  EXPECT_EQ(block % 54, 0);
  // The small file fits one block or goes in whole blocks and a rest.
  long expectSent = body;
  std::size_t at = 1;
  // Rebuilds the expected events: each block adds min(left, block). If the block were 5400 bytes,
  // small.bin would give one event at 1012, and large.jpg 18 full blocks and a rest of 2800, 19
  // events.
  for (long left = 1000; left > 0; left -= std::min(left, block), ++at) {
    expectSent += std::min(left, block);
    ASSERT_LT(at, progress.size());
    EXPECT_EQ(progress[at], std::make_tuple(expectSent, total, smallPath));
  }
  for (long left = 100000; left > 0; left -= std::min(left, block), ++at) {
    expectSent += std::min(left, block);
    ASSERT_LT(at, progress.size());
    EXPECT_EQ(progress[at], std::make_tuple(expectSent, total, largePath));
  }
  // No event beyond those expected, for either file.
  EXPECT_EQ(at, progress.size());

  for (const auto& [name, bytes] :
       {std::pair{std::string("small.bin"), small}, std::pair{std::string("large.jpg"), large}}) {
    std::vector<std::string> lines = PartBody(mail, name);
    ASSERT_FALSE(lines.empty());
    // Each part ends with an empty line unless it is whole blocks of a
    // longer file.
    const bool wholeBlocks = bytes.size() > static_cast<std::size_t>(block) &&
                             bytes.size() % static_cast<std::size_t>(block) == 0;
    // For example, 5400-byte blocks would leave a rest on both files, so both parts would end with
    // an empty line.
    EXPECT_EQ(lines.back().empty(), !wholeBlocks) << name;
    if (lines.back().empty()) lines.pop_back();
    std::string encoded;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i + 1 < lines.size()) {
        // Blocks are whole lines, so only the very last line is short.
        EXPECT_EQ(lines[i].size(), 72u) << name << " line " << i;
      }
      encoded += lines[i];
    }
    EXPECT_EQ(testsupport::DecodeBase64(encoded), bytes) << name;
  }
  // 1000 bytes: 1336 base64 characters, 18 full lines and one of 40 ending "==".
  const std::vector<std::string> smallLines = PartBody(mail, "small.bin");
  // 19 base64 lines plus the closing empty line make 20.
  ASSERT_EQ(smallLines.size(), 20u);
  EXPECT_EQ(smallLines[18].size(), 40u);
  EXPECT_TRUE(smallLines[18].ends_with("=="));
}

TEST(PelmoraSendMailTest, WhatIsNoRegularFileIsSkippedAsAMissingOne) {
  testsupport::TempFolder folder;
  const std::string bytes = WriteFile(folder.Path() / "a.bin", 10, 6);
  std::string attachments = (folder.Path() / "a.bin").string();
  for (const testsupport::NotAFile kind : testsupport::kNotAFileKinds) {
    const std::string name = testsupport::NameOf(kind);
    // Each entry is something at the path that is not a regular file.
    testsupport::MakeNotAFile(folder.Path() / name, kind);
    attachments += ";" + (folder.Path() / name).string();
  }
  ScriptedSmtpServer server;
  PelmoraUnderTest p;
  p.Set(id::kMessageBody, "body");
  p.Set(id::kAttachments, attachments);
  ASSERT_TRUE(p.ConnectTo(server.Port()));
  p.Call(id::kSendMail);
  ASSERT_EQ(p.Events().back(), "MailSendComplete");
  const std::string mail = server.Messages().at(0);
  for (const testsupport::NotAFile kind : testsupport::kNotAFileKinds)
    EXPECT_EQ(mail.find(testsupport::NameOf(kind)), std::string::npos) << mail;
  EXPECT_EQ(testsupport::DecodeBase64(PartBody(mail, "a.bin").at(0)), bytes);
  // The total counts only "body" (4 bytes) and the 10 bytes of a.bin.
  EXPECT_EQ(std::get<1>(Progress(p).back()), 4 + 10);
}

TEST(PelmoraSendMailTest, AnAttachmentOverTheLimitFailsTheMailBeforeItBegins) {
  testsupport::TempFolder folder;
  const std::filesystem::path huge = folder.Path() / "huge.bin";
  // One byte over 64 MiB (67108865 bytes); sparse, so it takes almost no disk space.
  testsupport::MakeSparseFile(huge, (std::uint64_t{64} << 20) + 1);
  ScriptedSmtpServer server;
  PelmoraUnderTest p;
  p.Set(id::kAttachments, huge.string());
  ASSERT_TRUE(p.ConnectTo(server.Port()));
  // 75: the automation error for a file that cannot be read.
  EXPECT_EQ(p.CallForError(id::kSendMail), 75);
  // The size check comes before the mail starts, so no mail from: is ever sent.
  EXPECT_TRUE(Matching(server.Commands(), "mail from:").empty());
  EXPECT_TRUE(server.Messages().empty());
}

TEST(PelmoraSendMailTest, EmptyAttachmentsAloneMakeNoMultipartMail) {
  testsupport::TempFolder folder;
  WriteFile(folder.Path() / "empty.txt", 0, 0);
  const std::string bytes = WriteFile(folder.Path() / "a.bin", 10, 5);
  const std::string empty = (folder.Path() / "empty.txt").string();
  struct Case {
    std::string attachments;
    bool multipart;
  };
  for (const Case& c :
       {Case{empty, false}, Case{empty + ";" + (folder.Path() / "a.bin").string(), true}}) {
    ScriptedSmtpServer server;
    PelmoraUnderTest p;
    p.Set(id::kAttachments, c.attachments);
    ASSERT_TRUE(p.ConnectTo(server.Port()));
    p.Call(id::kSendMail);
    EXPECT_EQ(p.Events().back(), "MailSendComplete");
    const std::string mail = server.Messages().at(0);
    // An empty attachment alone gives a single-part mail; next to a non-empty one it gets its own
    // part.
    EXPECT_EQ(mail.find("----==") != std::string::npos, c.multipart) << c.attachments;
    if (c.multipart) {
      // The empty file's part holds no base64 line, only the closing empty line.
      EXPECT_EQ(PartBody(mail, "empty.txt"), (std::vector<std::string>{""}));
      std::vector<std::string> lines = PartBody(mail, "a.bin");
      EXPECT_EQ(testsupport::DecodeBase64(lines.at(0)), bytes);
    }
  }
}

TEST(PelmoraSendMailTest, ASecondMailOnTheSameConnectionSkipsHeloAndTakesANewBoundary) {
  testsupport::TempFolder folder;
  WriteFile(folder.Path() / "a.bin", 10, 3);
  ScriptedSmtpServer server;
  PelmoraUnderTest p;
  p.Set(id::kAttachments, (folder.Path() / "a.bin").string());
  ASSERT_TRUE(p.ConnectTo(server.Port()));
  p.Call(id::kSendMail);
  p.Call(id::kSendMail);
  // Both mails go over the one connection.
  EXPECT_EQ(Matching(p.Events(), "MailSendComplete").size(), 2u);
  // HELO is sent only for the first mail on a connection.
  EXPECT_EQ(Matching(server.Commands(), "HELO").size(), 1u);
  EXPECT_EQ(Matching(server.Commands(), "mail from:").size(), 2u);
  const auto messages = server.Messages();
  ASSERT_EQ(messages.size(), 2u);
  // Each mail gets a fresh boundary, so the two Content-Type headers differ.
  EXPECT_NE(testsupport::HeaderValue(messages[0], "Content-Type"),
            testsupport::HeaderValue(messages[1], "Content-Type"));
}

TEST(PelmoraSendMailTest, RepliesOfSeveralLinesAreReadToTheirEnd) {
  SmtpScript script;
  script.reply = [](const std::string& line) {
    // Both replies come in several lines; the control must read each to its final line before
    // sending the next command.
    if (line.starts_with("HELO")) return std::string("250-hello\r\n\f250-more\r\n\f250 done\r\n");
    if (line.starts_with("data")) return std::string("354-go\r\n\f354 ahead\r\n");
    return testsupport::AcceptingReply(line);
  };
  ScriptedSmtpServer server(script);
  PelmoraUnderTest p;
  ASSERT_TRUE(p.ConnectTo(server.Port()));
  p.Call(id::kSendMail);
  EXPECT_EQ(p.Events().back(), "MailSendComplete");
  p.Call(id::kDisconnect);
  // Exactly one command per step shows that no continuation line was taken as the reply to a later
  // command.
  EXPECT_EQ(server.Commands(), (Events{"HELO example.org", "mail from: watch@example.org",
                                       "rcpt to: owner@example.org", "data", "quit"}));
}

TEST(PelmoraSendMailTest, DisconnectFromInsideProgressEndsTheMailQuietly) {
  testsupport::TempFolder folder;
  WriteFile(folder.Path() / "a.bin", 50000, 4);
  ScriptedSmtpServer server;
  PelmoraUnderTest p;
  p.Set(id::kAttachments, (folder.Path() / "a.bin").string());
  p.OnEvent(tarnix::event::kMessageProgress, [&](auto args) {
    // Only the body's progress event has an empty file argument, so Disconnect runs at the first
    // event, before any of the file is sent.
    if (args[2].ToString().empty()) p.Call(id::kDisconnect);
  });
  ASSERT_TRUE(p.ConnectTo(server.Port()));
  // A mail cut short this way ends without raising.
  EXPECT_EQ(p.CallForError(id::kSendMail), 0);
  const Events& events = p.Events();
  EXPECT_EQ(Events(events.end() - 3, events.end()),
            (Events{"MessageProgress(0,50000,)", "Disconnected", "StatusChange(0)"}));
  EXPECT_TRUE(server.Messages().empty());
  // Connect starts afresh.
  EXPECT_TRUE(p.ConnectTo(server.Port()));
  // The hook is replaced with one that does nothing; otherwise it would cut the second mail short
  // too.
  p.OnEvent(tarnix::event::kMessageProgress, [](auto) {});
  p.Call(id::kSendMail);
  EXPECT_EQ(p.Events().back(), "MailSendComplete");
}

TEST(PelmoraSendMailTest, AClientThatSendsAndDisconnectsInsideConnectedSeesItAll) {
  ScriptedSmtpServer server;
  PelmoraUnderTest p;
  p.OnEvent(tarnix::event::kConnected, [&](auto) {
    p.Call(id::kSendMail);
    p.Call(id::kDisconnect);
  });
  p.ConnectTo(server.Port());
  // Everything happens inside the Connected handler, and StatusChange(0) marks the end of it.
  ASSERT_TRUE(p.PumpUntil([&] { return p.Saw("StatusChange(0)"); }));
  // Unlike a plain connect, no StatusChange(3) follows Connected, because the handler has already
  // disconnected; an empty body and no attachments give MessageProgress(0,0,).
  EXPECT_EQ(p.Events(),
            (Events{"StatusChange(2)", "Connected", "MessageProgress(0,0,)", "MailSendComplete",
                    "StatusChange(1)", "Disconnected", "StatusChange(0)"}));
  EXPECT_EQ(server.Messages().size(), 1u);
}

}  // namespace
