// Quoted-printable encoding of a text fed in pieces: lines of at most 76
// characters with soft breaks, CR LF (or a bare LF) kept as a line break,
// "=", control and 8-bit bytes and blanks before a line end encoded.
#pragma once

#include <string>
#include <string_view>

namespace tarnix {

class QuotedPrintableEncoder {
 public:
  // The encoded text of this piece; may hold back a blank or a CR until it
  // knows what follows.
  std::string Encode(std::string_view piece);
  // What was held back, encoded; the encoder starts afresh.
  std::string Finish();

 private:
  void Put(std::string& out, std::string_view token);
  void PutEncoded(std::string& out, unsigned char byte);
  void LineBreak(std::string& out);

  std::size_t lineLength_ = 0;
  char pendingBlank_ = 0;
  bool pendingCr_ = false;
};

}  // namespace tarnix
