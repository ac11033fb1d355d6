/*
 * Repairs an AVI in place. The whole file is read into memory, and the top-level RIFF chunks are
 * walked to find the header list (its "avih" and the first video "strh") and the "movi" list.
 * Whole chunks in "movi" are collected and video ones counted. Then the movi size and both
 * frame-count fields are patched. When no "idx1" follows, the file is cut after the last whole
 * chunk and an index built from the collected chunks is appended before the RIFF size is set. All
 * header patches overwrite bytes that already exist.
 */
#include "platform/capture/avi_finisher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/system/unique_fd.h"

namespace platform::capture {

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  // p[3] is widened before the shift: p[3] << 24 on a plain int would overflow for bytes of 0x80
  // and above.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool Is(const std::uint8_t* p, const char* fourcc) { return std::memcmp(p, fourcc, 4) == 0; }

bool WriteAt(int fd, const void* data, std::size_t size, off_t at) {
  return ::pwrite(fd, data, size, at) == static_cast<ssize_t>(size);
}

struct Chunk {
  std::uint8_t id[4];
  std::uint32_t offset;  // from the start of "movi"'s type field
  std::uint32_t size;
};

}  // namespace

std::int64_t FinishPartialAvi(const std::string& path) {
  platform::system::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  struct stat info {};
  // Under 12 bytes there is no room for the RIFF header, and above 0xffffffff the 32-bit sizes and
  // offsets cannot describe the file.
  if (!fd.IsOpen() || ::fstat(fd.Get(), &info) != 0 || info.st_size < 12 ||
      info.st_size > 0xffffffffLL)
    return -1;
  std::vector<std::uint8_t> file(static_cast<std::size_t>(info.st_size));
  if (::pread(fd.Get(), file.data(), file.size(), 0) != static_cast<ssize_t>(file.size()))
    return -1;
  if (!Is(&file[0], "RIFF") || !Is(&file[8], "AVI ")) return -1;

  // The top-level lists: the header list and the frames ("movi").
  std::size_t avih = 0, strh = 0, movi = 0;
  // Chunks start at even offsets: a size of 5 advances 8 + 6 = 14 bytes. The walk stops once
  // "movi" is found.
  for (std::size_t at = 12; at + 12 <= file.size() && !movi;) {
    const std::uint32_t size = Le32(&file[at + 4]);
    if (Is(&file[at], "LIST") && Is(&file[at + 8], "movi")) {
      movi = at;
    } else if (Is(&file[at], "LIST") && Is(&file[at + 8], "hdrl")) {
      // The inner walk is bounded by both the end of the file and the end of the "hdrl" list (at +
      // 8 + size).
      for (std::size_t in = at + 12; in + 8 <= std::min(file.size(), at + 8 + size);) {
        if (Is(&file[in], "avih")) avih = in + 8;
        if (Is(&file[in], "LIST")) {
          in += 12;  // into "strl"
          continue;
        }
        // Only the first stream header of type "vids" is kept; audio stream headers keep their own
        // length.
        if (Is(&file[in], "strh") && !strh && in + 12 <= file.size() && Is(&file[in + 8], "vids"))
          strh = in + 8;
        in += 8 + ((Le32(&file[in + 4]) + 1) & ~1u);
      }
    }
    at += 8 + ((size + 1) & ~1u);
  }
  if (!movi) return -1;

  // Whole chunks only; a frame cut off by the failure is dropped.
  std::vector<Chunk> chunks;
  // Skips the list header and its "movi" type field to reach the first chunk.
  std::size_t end = movi + 12;
  std::int64_t frames = 0;
  while (end + 8 <= file.size()) {
    if (Is(&file[end], "idx1")) break;
    const std::uint32_t size = Le32(&file[end + 4]);
    const std::size_t next = end + 8 + ((size + 1) & ~1u);
    // A chunk whose padded end lies past the file is the cut-off frame; an all-zero id is taken as
    // the end of the written data.
    if (next > file.size() || std::memcmp(&file[end], "\0\0\0\0", 4) == 0) break;
    Chunk chunk{};
    std::memcpy(chunk.id, &file[end], 4);
    // Offsets count from the "movi" type field, as "idx1" entries expect.
    chunk.offset = static_cast<std::uint32_t>(end - (movi + 8));
    chunk.size = size;
    chunks.push_back(chunk);
    // The third character of the id tells the kind: "00dc" and "00db" count as video, while "01wb"
    // audio does not.
    if (file[end + 2] == 'd') ++frames;  // "00dc", "00db": video
    end = next;
  }
  const bool hasIndex = end + 8 <= file.size() && Is(&file[end], "idx1");

  std::uint8_t word[4];
  PutLe32(word, static_cast<std::uint32_t>(end - (movi + 8)));
  // The movi size, the total frames in "avih" (offset 16) and the stream length in "strh" (offset
  // 32) are written before any truncation.
  bool ok = WriteAt(fd.Get(), word, 4, static_cast<off_t>(movi + 4));
  PutLe32(word, static_cast<std::uint32_t>(frames));
  if (avih) ok = ok && WriteAt(fd.Get(), word, 4, static_cast<off_t>(avih + 16));
  if (strh) ok = ok && WriteAt(fd.Get(), word, 4, static_cast<off_t>(strh + 32));
  if (!ok) return -1;
  // The RIFF size and the existing index are left as they are.
  if (hasIndex) return frames;  // the writer finished after all

  // Cuts the partial chunk and anything after it before the index is appended.
  if (::ftruncate(fd.Get(), static_cast<off_t>(end)) != 0) return -1;
  std::vector<std::uint8_t> index(8 + 16 * chunks.size());
  std::memcpy(index.data(), "idx1", 4);
  PutLe32(&index[4], static_cast<std::uint32_t>(16 * chunks.size()));
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    std::uint8_t* entry = &index[8 + 16 * i];
    std::memcpy(entry, chunks[i].id, 4);
    PutLe32(entry + 4, 0x10);  // key frame: every JPEG frame is one
    PutLe32(entry + 8, chunks[i].offset);
    PutLe32(entry + 12, chunks[i].size);
  }
  std::size_t riffEnd = end;
  if (WriteAt(fd.Get(), index.data(), index.size(), static_cast<off_t>(end))) {
    riffEnd += index.size();
  } else if (::ftruncate(fd.Get(), static_cast<off_t>(end)) != 0) {
    return -1;  // a full disk: it plays without the index
  }
  // The RIFF size excludes its own 8-byte header.
  PutLe32(word, static_cast<std::uint32_t>(riffEnd - 8));
  if (!WriteAt(fd.Get(), word, 4, 4)) return -1;
  return frames;
}

}  // namespace platform::capture
