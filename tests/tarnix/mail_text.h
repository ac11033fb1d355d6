// Reading a mail as the scripted server received it.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Removes the extra "." of lines that begin with one.
std::string Unstuff(const std::string& data);
// Lines without their CR LF.
std::vector<std::string> Lines(const std::string& text);
// The value of the first header line with that name ("" when absent).
std::string HeaderValue(const std::string& mail, const std::string& name);
// What follows the headers ("" when there is no empty line).
std::string MailBody(const std::string& mail);
std::string DecodeBase64(const std::string& text);
std::string DecodeQuotedPrintable(const std::string& text);

}  // namespace testsupport
