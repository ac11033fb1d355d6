/*
 * Builds the GStreamer source bin for each kind of driver, and works out which formats a driver
 * offers and which one it runs with. BuildSource picks one of three builders. A V4L2 device sits
 * behind a capsfilter. The scene is painted by a pad probe into each buffer of a live black test
 * source. A file or URI is decoded by uridecodebin, whose video pad is linked to videoconvert once
 * it appears. Each builder exposes its last element through a ghost pad named src and records in
 * SourceParts the elements a caller may adjust later.
 */
#include "platform/capture/source_factory.h"

#include <gst/video/video.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/capture/gst_util.h"
#include "platform/capture/scene_renderer.h"
#include "platform/capture/v4l2_device.h"

namespace platform::capture {
namespace {

// The scene's pixel format as a fourcc, matching the format=BGR that SceneCaps writes.
constexpr std::uint32_t kSceneFourcc = MakeFourcc('B', 'G', 'R', '3');
constexpr FrameSize kPreferredSize{640, 480};
// Offered for every virtual camera. FormatOptions appends a scene camera's own size when it is
// missing here, and puts 0x0 first for files and URIs.
constexpr FrameSize kVirtualSizes[] = {{160, 120}, {320, 240},  {640, 480},
                                       {800, 600}, {1280, 720}, {1920, 1080}};

// Exposes the last element's src pad as the bin's own src pad, so the pipeline links to the bin
// without knowing what is inside.
void AddGhostSource(GstElement* bin, GstElement* last) {
  PadPtr target(gst_element_get_static_pad(last, "src"));
  gst_element_add_pad(bin, gst_ghost_pad_new("src", target.get()));
}

// data is the heap-allocated shared_ptr handed to gst_pad_add_probe, so the renderer stays alive
// for as long as the probe is installed.
GstPadProbeReturn RenderScene(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto& scene = *static_cast<std::shared_ptr<SceneRenderer>*>(data);
  // The test source's buffer may be shared, so it is made writable first. The result may be a
  // copy, and storing it back in the probe info sends that copy downstream instead of the
  // original.
  GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  CapsPtr caps(gst_pad_get_current_caps(pad));
  GstVideoInfo videoInfo;
  // Without negotiated caps the frame layout is unknown, so the buffer passes on unpainted, still
  // black from the test source.
  if (!caps || !gst_video_info_from_caps(&videoInfo, caps.get())) return GST_PAD_PROBE_OK;
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &videoInfo, buffer, GST_MAP_WRITE)) return GST_PAD_PROBE_OK;
  // A buffer without a timestamp is rendered as at running time 0.
  const GstClockTime pts = GST_BUFFER_PTS(buffer);
  // The stride comes from the mapped frame because rows may be padded beyond width*3 bytes.
  scene->Render(static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), GST_CLOCK_TIME_IS_VALID(pts) ? pts : 0);
  gst_video_frame_unmap(&frame);
  return GST_PAD_PROBE_OK;
}

// A zero or negative requested dimension falls back to the camera's configured size; e.g. {0,0}
// with a 640x480 camera gives 640x480 caps.
SourceParts BuildScene(const VirtualCamera& camera, const FormatChoice& format, int fps,
                       const std::shared_ptr<SceneRenderer>& scene) {
  const int width = format.size.width > 0 ? format.size.width : camera.width;
  const int height = format.size.height > 0 ? format.size.height : camera.height;
  SourceParts parts;
  parts.bin = gst_bin_new("scene-source");
  GstElement* source = MakeElement("videotestsrc");
  GstElement* caps = MakeElement("capsfilter");
  // is-live makes the source pace frames by the clock at the negotiated rate instead of producing
  // them as fast as possible.
  g_object_set(source, "is-live", TRUE, "pattern", 2 /* black */, nullptr);
  g_object_set(caps, "caps", CapsFromString(SceneCaps(width, height, fps)).get(), nullptr);
  gst_bin_add_many(GST_BIN(parts.bin), source, caps, nullptr);
  gst_element_link(source, caps);
  PadPtr pad(gst_element_get_static_pad(caps, "src"));
  // The probe holds its own shared_ptr copy, deleted by the destroy notify when the probe is
  // removed, so the renderer outlives every callback whatever the caller does with its copy.
  gst_pad_add_probe(
      pad.get(), GST_PAD_PROBE_TYPE_BUFFER, RenderScene, new std::shared_ptr<SceneRenderer>(scene),
      [](gpointer data) { delete static_cast<std::shared_ptr<SceneRenderer>*>(data); });
  AddGhostSource(parts.bin, caps);
  parts.sceneCaps = caps;
  return parts;
}

// pad-added handler: it links the first pad whose caps name starts with video/ to videoconvert's
// sink. Non-video pads, and later video pads once sink is linked, stay unlinked.
void LinkDecodedVideo(GstElement*, GstPad* pad, gpointer data) {
  auto* convert = static_cast<GstElement*>(data);
  CapsPtr caps(gst_pad_get_current_caps(pad));
  // A newly added pad may not have negotiated caps yet, so the pad is asked what it could produce.
  if (!caps) caps.reset(gst_pad_query_caps(pad, nullptr));
  const GstStructure* structure = caps ? gst_caps_get_structure(caps.get(), 0) : nullptr;
  if (!structure || !g_str_has_prefix(gst_structure_get_name(structure), "video/")) return;
  PadPtr sink(gst_element_get_static_pad(convert, "sink"));
  if (!gst_pad_is_linked(sink.get())) gst_pad_link(pad, sink.get());
}

// Local file names become URIs; anything else must already be a valid URI. Both failures throw
// before any element is created.
SourceParts BuildMedia(const VirtualCamera& camera) {
  std::string uri = camera.location;
  if (camera.kind == VirtualCamera::Kind::kFile) {
    GError* error = nullptr;
    gchar* converted = gst_filename_to_uri(camera.location.c_str(), &error);
    if (!converted) {
      const std::string text = error ? error->message : "invalid file name";
      if (error) g_error_free(error);
      throw std::runtime_error(text);
    }
    uri = converted;
    g_free(converted);
  } else if (!gst_uri_is_valid(uri.c_str())) {
    throw std::runtime_error("Invalid URI: " + uri);
  }
  SourceParts parts;
  parts.bin = gst_bin_new("media-source");
  GstElement* decode = MakeElement("uridecodebin");
  GstElement* convert = MakeElement("videoconvert");
  GstElement* balance = MakeElement("videobalance");
  // With raw-video caps and expose-all-streams off, uridecodebin exposes only streams that decode
  // to raw video.
  g_object_set(decode, "uri", uri.c_str(), "expose-all-streams", FALSE, "caps",
               CapsFromString("video/x-raw").get(), nullptr);
  gst_bin_add_many(GST_BIN(parts.bin), decode, convert, balance, nullptr);
  gst_element_link(convert, balance);
  // convert is linked only once decoding finds a stream, so the ghost pad goes on balance, which
  // is linked now. g_signal_connect_object drops the handler if convert is destroyed.
  g_signal_connect_object(decode, "pad-added", G_CALLBACK(LinkDecodedVideo), convert,
                          GConnectFlags(0));
  AddGhostSource(parts.bin, balance);
  parts.balance = balance;
  parts.seekPad = gst_element_get_static_pad(convert, "src");
  gst_object_unref(parts.seekPad);  // the bin keeps the pad alive
  // Only local files are marked to loop; URIs are not.
  parts.loops = camera.kind == VirtualCamera::Kind::kFile;
  // Files decode as fast as they can; a live stream says so when it starts.
  parts.live = false;
  return parts;
}

// When the fourcc has no caps mapping, the capsfilter is left open and v4l2src negotiates whatever
// the device offers. The size is pinned only when both dimensions are positive.
SourceParts BuildV4l2(const DriverEntry& driver, const FormatChoice& format) {
  SourceParts parts;
  parts.bin = gst_bin_new("v4l2-source");
  GstElement* source = MakeElement("v4l2src");
  GstElement* caps = MakeElement("capsfilter");
  g_object_set(source, "device", driver.device.c_str(), nullptr);
  gst_bin_add_many(GST_BIN(parts.bin), source, caps, nullptr);
  gst_element_link(source, caps);
  const std::string media = CapsForFourcc(format.fourcc);
  if (!media.empty()) {
    std::string text = media;
    if (format.size.width > 0 && format.size.height > 0) {
      text += ",width=" + std::to_string(format.size.width) +
              ",height=" + std::to_string(format.size.height);
    }
    g_object_set(caps, "caps", CapsFromString(text).get(), nullptr);
    // Decoded only where a frame is taken, so a capture can keep the
    // camera's own JPEG frames.
    parts.jpeg = media == "image/jpeg";
  }
  AddGhostSource(parts.bin, caps);
  return parts;
}

}  // namespace

// E.g. (640, 480, 30) gives
// video/x-raw,format=BGR,width=640,height=480,framerate=30/1,pixel-aspect-ratio=1/1; the rate is
// always a whole number per second.
std::string SceneCaps(int width, int height, int fps) {
  return "video/x-raw,format=BGR,width=" + std::to_string(width) +
         ",height=" + std::to_string(height) + ",framerate=" + std::to_string(fps) +
         "/1,pixel-aspect-ratio=1/1";
}

// V4L2 is checked first; every other driver is read as a virtual camera, the scene or else a file
// or URI.
SourceParts BuildSource(const DriverEntry& driver, const FormatChoice& format, int fps,
                        const std::shared_ptr<SceneRenderer>& scene) {
  if (driver.kind == DriverEntry::Kind::kV4l2) return BuildV4l2(driver, format);
  if (driver.virtualCamera.kind == VirtualCamera::Kind::kScene) {
    return BuildScene(driver.virtualCamera, format, fps, scene);
  }
  return BuildMedia(driver.virtualCamera);
}

// A device that cannot be opened yields an empty list. A virtual camera gets a single option
// holding the fixed sizes.
std::vector<FormatOption> FormatOptions(const DriverEntry& driver) {
  if (driver.kind == DriverEntry::Kind::kV4l2) return V4l2Device(driver.device).Formats();
  FormatOption option;
  option.sizes.assign(std::begin(kVirtualSizes), std::end(kVirtualSizes));
  if (driver.virtualCamera.kind == VirtualCamera::Kind::kScene) {
    option.fourcc = kSceneFourcc;
    option.description = "BGR 24-bit";
    const FrameSize own{driver.virtualCamera.width, driver.virtualCamera.height};
    bool listed = false;
    // E.g. a scene camera of 1024x768 is not in the list, so it is appended last.
    for (const auto& size : option.sizes) listed = listed || size == own;
    if (!listed) option.sizes.push_back(own);
  } else {
    option.description = "Source format";
    // BuildMedia never reads the format, so whichever size is picked, files and URIs run at their
    // decoded size.
    option.sizes.insert(option.sizes.begin(), FrameSize{0, 0});  // the source's own size
  }
  return {option};
}

// Scene drivers always run as BGR, at the camera's size when no full size was requested. Files and
// URIs return the request unchanged.
FormatChoice ResolveFormat(const DriverEntry& driver, const FormatChoice& requested) {
  if (driver.kind == DriverEntry::Kind::kVirtual) {
    if (driver.virtualCamera.kind != VirtualCamera::Kind::kScene) return requested;
    FormatChoice choice = requested;
    choice.fourcc = kSceneFourcc;
    if (choice.size.width <= 0 || choice.size.height <= 0) {
      choice.size = {driver.virtualCamera.width, driver.virtualCamera.height};
    }
    return choice;
  }
  // A V4L2 request that names a fourcc is returned unchanged, size included.
  if (requested.fourcc != 0) return requested;
  const auto formats = V4l2Device(driver.device).Formats();
  if (formats.empty()) return requested;
  // Prefer an uncompressed format at the usual preview size.
  const FormatOption* chosen = &formats.front();
  // The last YUYV option wins, else the first listed format. sizes.front() cannot be empty, since
  // Formats drops formats with no sizes. E.g. MJPEG then YUYV with 1280x720 and 640x480 gives YUYV
  // at 640x480.
  for (const auto& option : formats) {
    if (option.fourcc == MakeFourcc('Y', 'U', 'Y', 'V')) chosen = &option;
  }
  FormatChoice choice{chosen->fourcc, chosen->sizes.front()};
  for (const auto& size : chosen->sizes) {
    if (size == kPreferredSize) choice.size = size;
  }
  return choice;
}

}  // namespace platform::capture
