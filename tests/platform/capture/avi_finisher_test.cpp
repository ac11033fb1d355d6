/*
 * Builds a cut-off AVI byte by byte and checks, byte for byte, what FinishPartialAvi makes of it.
 * The expected result has these changes: the RIFF and movi sizes are set, the frame counts in the
 * avih and strh headers are set, and an idx1 index with one 16-byte entry per whole frame is
 * appended. A second run must change nothing. Inputs that are not such an AVI, or a missing file,
 * must give -1 and stay as they were. Le32, Le32At and Chunk are the little-endian helpers that
 * both the builder and the checks use.
 */
#include "platform/capture/avi_finisher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_folder.h"

namespace platform::capture {
namespace {

namespace fs = std::filesystem;

// Lowest byte first, so 48 becomes the bytes 30 00 00 00.
std::string Le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

// Reads the four bytes from the highest down, shifting each earlier one up by 8 bits, so the bytes
// 30 00 00 00 give 48.
std::uint32_t Le32At(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
  return v;
}

// The size field holds the unpadded data length, and an odd length gets one zero pad byte: 101
// bytes of data give the size field 101 followed by 102 bytes.
std::string Chunk(const std::string& id, const std::string& data) {
  return id + Le32(static_cast<std::uint32_t>(data.size())) + data +
         (data.size() % 2 ? std::string(1, '\0') : "");
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// As a muxer leaves a file it never finished: header sizes from its start,
// then whole frames and one frame cut off.
struct PartialAvi {
  std::string bytes;
  std::size_t avih = 0, strh = 0, movi = 0, end = 0;

  PartialAvi() {
    const std::string avih56(56, '\0');
    std::string strh56 = "vidsMJPG" + std::string(48, '\0');
    const std::string strl = "strl" + Chunk("strh", strh56) + Chunk("strf", std::string(40, 'f'));
    const std::string hdrl = "hdrl" + Chunk("avih", avih56) + Chunk("LIST", strl);
    bytes = "RIFF" + Le32(0) + "AVI " + Chunk("LIST", hdrl);
    // RIFF header (12) plus the hdrl LIST header (12) plus the avih chunk header (8) gives 32, the
    // first byte of the avih data.
    avih = 12 + 12 + 8;
    // Past the 56 avih bytes, the strl LIST header (12) and the strh chunk header (8): 32 + 76 =
    // 108, the first byte of the strh data.
    strh = avih + 56 + 12 + 8;
    bytes += Chunk("JUNK", std::string(20, '\0'));
    movi = bytes.size();
    // A movi list whose size covers only its own "movi" tag, as an unfinished muxer leaves it.
    bytes += "LIST" + Le32(4) + "movi";
    bytes += Chunk("00dc", std::string(101, 'a')) + Chunk("00dc", std::string(200, 'b')) +
             Chunk("00dc", std::string(150, 'c'));
    // The file ends here if only the three whole frames count; the chunk below claims 500 bytes
    // but carries only 40.
    end = bytes.size();
    bytes += "00dc" + Le32(500) + std::string(40, 'd');
  }
};

TEST(AviFinisher, CutOffFileGetsItsSizesAndAnIndex) {
  testsupport::TempFolder temp;
  const fs::path file = temp.Path() / "partial.avi";
  const PartialAvi avi;
  std::ofstream(file, std::ios::binary) << avi.bytes;

  EXPECT_EQ(FinishPartialAvi(file.string()), 3);
  const std::string done = ReadAll(file);
  // The 48 bytes of the cut-off frame are dropped, and the idx1 header (8) plus three entries of
  // 16 bytes are added.
  ASSERT_EQ(done.size(), avi.end + 8 + 3 * 16);
  // Only four fields may differ: the RIFF size (file size minus 8), the avih total-frames field at
  // data offset 16, the strh length field at offset 32, and the movi list size; every byte between
  // them must be unchanged.
  EXPECT_EQ(
      done.substr(0, avi.end),
      avi.bytes.substr(0, 4) + Le32(done.size() - 8) + avi.bytes.substr(8, avi.avih + 16 - 8) +
          Le32(3) + avi.bytes.substr(avi.avih + 20, avi.strh + 32 - avi.avih - 20) + Le32(3) +
          avi.bytes.substr(avi.strh + 36, avi.movi + 4 - avi.strh - 36) +
          Le32(avi.end - avi.movi - 8) + avi.bytes.substr(avi.movi + 8, avi.end - avi.movi - 8));
  EXPECT_EQ(done.substr(avi.end, 4), "idx1");
  EXPECT_EQ(Le32At(done, avi.end + 4), 48u);
  // Offsets count from the "movi" tag: the first chunk sits at 4, the second 8 + 102 later (101
  // bytes padded to 102), and the third 8 + 200 after that. The sizes stay unpadded, and 0x10 is
  // the keyframe flag.
  const std::uint32_t offsets[] = {4, 4 + 8 + 102, 4 + 8 + 102 + 8 + 200};
  const std::uint32_t sizes[] = {101, 200, 150};
  for (int i = 0; i < 3; ++i) {
    const std::size_t entry = avi.end + 8 + 16 * i;
    EXPECT_EQ(done.substr(entry, 4), "00dc");
    EXPECT_EQ(Le32At(done, entry + 4), 0x10u);
    EXPECT_EQ(Le32At(done, entry + 8), offsets[i]);
    EXPECT_EQ(Le32At(done, entry + 12), sizes[i]);
  }
  // Finishing a finished file changes nothing.
  EXPECT_EQ(FinishPartialAvi(file.string()), 3);
  // Running the finisher again on the finished file gives the same count and the same bytes.
  EXPECT_EQ(ReadAll(file), done);
}

TEST(AviFinisher, WhatIsNoAviIsLeftAlone) {
  testsupport::TempFolder temp;
  // An empty file, a RIFF file of another form, and an AVI that stops right after its first LIST
  // tag.
  for (const std::string& bytes : {std::string(), std::string("RIFF\0\0\0\0WAVE", 12),
                                   std::string("RIFF\0\0\0\0AVI LIST", 16)}) {
    const fs::path file = temp.Path() / "other.avi";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(FinishPartialAvi(file.string()), -1);
    EXPECT_EQ(ReadAll(file), bytes);
  }
  // A path that does not exist is refused the same way, with -1.
  EXPECT_EQ(FinishPartialAvi((temp.Path() / "missing.avi").string()), -1);
}

}  // namespace
}  // namespace platform::capture
