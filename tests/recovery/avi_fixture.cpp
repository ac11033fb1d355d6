/*
 * Makes small AVI files with a GStreamer pipeline and reads them back with its own RIFF chunk
 * walker. Write runs test video through a JPEG encoder and the AVI muxer into a file, with an
 * optional sound branch into the same muxer. For an unfinished file, a probe on the file sink's
 * pad drops everything from the index chunk onward, so the file looks like one left by a writer
 * that was killed. ReadAvi first walks the chunk tree for the header frame count, the number of
 * streams and the index entries, then scans the chunks after "movi" one by one.
 */
#include "tests/recovery/avi_fixture.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvantix::recovery::tests {

namespace {

namespace fs = std::filesystem;

std::uint32_t Le32(const std::uint8_t* p) {
  // Little-endian; the top byte is cast first because a byte promoted to int and shifted by 24
  // overflows int once its high bit is set. Bytes 45 23 01 00 give 0x00012345.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// What the muxer writes once every stream has ended, its index and the
// header with the counts, never reaches the file.
GstPadProbeReturn CutOffTheEnd(GstPad*, GstPadProbeInfo* info, gpointer data) {
  // The flag is shared with Write; once set it stays set.
  auto& cut = *static_cast<bool*>(data);
  if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    char id[4] = {};
    // Only a buffer that begins with the index id starts the cut; that buffer and every later one
    // are dropped.
    if (!cut && gst_buffer_extract(buffer, 0, id, 4) == 4 && std::memcmp(id, "idx1", 4) == 0)
      cut = true;
    return cut ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
  }
  const bool eos = GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS;
  // After the cut every event but EOS is dropped; EOS has to pass so that the bus posts the EOS
  // message Write waits for.
  return cut && !eos ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

void Write(const fs::path& path, int frames, bool sound, bool finish) {
  // Called on every Write; calls after the first do nothing.
  gst_init(nullptr, nullptr);
  std::string description =
      "videotestsrc num-buffers=" + std::to_string(frames) +
      " pattern=ball ! video/x-raw,width=160,height=120,framerate=25/1 ! jpegenc ! "
      "avimux name=mux ! filesink name=sink location=\"" +
      path.string() + "\"";
  if (sound) {
    // 8000 Hz in buffers of 320 samples: one buffer a frame.
    description += " audiotestsrc num-buffers=" + std::to_string(frames) +
                   " samplesperbuffer=320 wave=sine ! "
                   "audio/x-raw,format=S16LE,rate=8000,channels=1 ! mux.";
  }
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  // A failed ASSERT returns from Write, leaving no file.
  ASSERT_TRUE(pipeline) << (error ? error->message : "");
  bool cut = false;
  if (!finish) {
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(pad,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                   GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      CutOffTheEnd, &cut, nullptr);
    gst_object_unref(pad);
    gst_object_unref(sink);
  }
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  // Waits up to 10 seconds for the pipeline to end, or to fail.
  GstMessage* message = gst_bus_timed_pop_filtered(
      bus, 10 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  EXPECT_TRUE(message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS);
  if (message) gst_message_unref(message);
  // The cut happened exactly when an unfinished file was asked for, which shows the index was
  // seen.
  EXPECT_EQ(cut, !finish);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
}

// Each chunk is a 4-byte id, a 4-byte little-endian length, and a body padded to an even size. The
// bodies of RIFF and LIST are walked in turn after their 4-byte type, except the movi list. The
// walk stops at the first chunk whose length runs past the end.
void Walk(const std::uint8_t* p, std::size_t size, AviFacts& facts) {
  std::size_t at = 0;
  while (at + 8 <= size) {
    const std::string id(reinterpret_cast<const char*>(p + at), 4);
    const std::uint32_t length = Le32(p + at + 4);
    if (at + 8 + length > size) break;
    const std::uint8_t* body = p + at + 8;
    if ((id == "RIFF" || id == "LIST") && length >= 4) {
      if (std::memcmp(body, "movi", 4) != 0) Walk(body + 4, length - 4, facts);
    } else if (id == "avih" && length >= 24) {
      // Offset 16 of the AVI main header is its total frame count.
      facts.headerFrames = Le32(body + 16);
    } else if (id == "strh") {
      ++facts.streams;
    } else if (id == "idx1") {
      facts.hasIndex = true;
      // Index entries are 16 bytes each; those whose chunk id starts with "00d" are stream 0's
      // video frames.
      for (std::uint32_t e = 0; e + 16 <= length; e += 16)
        if (std::memcmp(body + e, "00d", 3) == 0) ++facts.indexFrames;
    }
    // A 5-byte body is followed by a pad byte, so the next chunk starts 8 + 5 + 1 = 14 bytes
    // further on.
    at += 8 + length + (length & 1);
  }
}

}  // namespace

void WriteUnfinishedAvi(const fs::path& path, int frames, bool sound) {
  Write(path, frames, sound, false);
}

void WriteCompleteAvi(const fs::path& path, int frames) { Write(path, frames, false, true); }

AviFacts ReadAvi(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
  AviFacts facts;
  Walk(data.data(), data.size(), facts);
  // The chunks after "movi", read one by one whatever the sizes above say.
  static constexpr char kMovi[] = "movi";
  // The first "movi" bytes anywhere in the file; the scan below starts right after them.
  const auto movi = std::search(data.begin(), data.end(), kMovi, kMovi + 4);
  if (movi == data.end()) return facts;
  std::size_t at = static_cast<std::size_t>(movi - data.begin()) + 4;
  while (at + 8 <= data.size()) {
    const std::string id(reinterpret_cast<const char*>(&data[at]), 4);
    const std::uint32_t length = Le32(&data[at + 4]);
    // A chunk that runs past the end is not counted, so only whole chunks count; the index ends
    // the movie data.
    if (at + 8 + length > data.size() || id == "idx1") break;
    if (id.rfind("00d", 0) == 0) ++facts.movieFrames;
    // Stream 1's sound chunks.
    if (id == "01wb") ++facts.soundChunks;
    at += 8 + length + (length & 1);
  }
  return facts;
}

}  // namespace orvantix::recovery::tests
