/*
 * Talks to a V4L2 device node through ioctls to read its identity, its adjustable controls, and
 * the pixel formats and frame sizes it can deliver. The public queries first check that the
 * descriptor opened and return an empty or null result otherwise, and each ioctl is retried while
 * a signal interrupts it. Formats keeps only pixel formats that CapsForFourcc maps to GStreamer
 * caps, each with the sizes FrameSizes finds, and drops those with none.
 */
#include "platform/capture/v4l2_device.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::capture {
namespace {

// Kernel name arrays may be filled to the end with no terminating NUL, so strnlen caps the length
// at size.
std::string FixedText(const std::uint8_t* text, std::size_t size) {
  const auto* begin = reinterpret_cast<const char*>(text);
  return std::string(begin, strnlen(begin, size));
}

// Sizes offered for devices that describe a range instead of a list.
constexpr FrameSize kCommonSizes[] = {{160, 120},  {320, 240},  {640, 480},  {800, 600},
                                      {1024, 768}, {1280, 720}, {1920, 1080}};

}  // namespace

// E.g. version 0x060100 gives 6, 1 and 0 from the three low bytes.
std::string V4l2Identity::VersionText() const {
  return driver + " " + std::to_string((version >> 16) & 0xff) + "." +
         std::to_string((version >> 8) & 0xff) + "." + std::to_string(version & 0xff);
}

// A failed open leaves fd_ closed, which the queries check before any ioctl.
V4l2Device::V4l2Device(const std::string& path)
    : fd_(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}

// Retries only on EINTR; any other failure returns -1 with errno left for the caller.
int V4l2Device::Ioctl(unsigned long request, void* arg) const {
  int result;
  do {
    result = ::ioctl(fd_.Get(), request, arg);
  } while (result < 0 && errno == EINTR);
  return result;
}

std::optional<V4l2Identity> V4l2Device::QueryCapture() const {
  if (!fd_.IsOpen()) return std::nullopt;
  v4l2_capability cap{};
  if (Ioctl(VIDIOC_QUERYCAP, &cap) < 0) return std::nullopt;
  // When the driver reports per-node capabilities, those describe this node; otherwise the
  // whole-device capabilities are used.
  const std::uint32_t caps =
      (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) return std::nullopt;
  return V4l2Identity{FixedText(cap.card, sizeof cap.card),
                      FixedText(cap.driver, sizeof cap.driver), cap.version};
}

std::vector<DriverControl> V4l2Device::Controls() const {
  std::vector<DriverControl> controls;
  if (!fd_.IsOpen()) return controls;
  v4l2_queryctrl query{};
  // NEXT_CTRL asks the driver for the first control after id. The loop ends when no further
  // control exists and the ioctl fails.
  query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
  while (Ioctl(VIDIOC_QUERYCTRL, &query) == 0) {
    // Disabled, read-only and inactive controls are still walked past but are not returned.
    const bool usable = !(query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY |
                                         V4L2_CTRL_FLAG_INACTIVE));
    DriverControl control;
    control.id = query.id;
    control.name = FixedText(query.name, sizeof query.name);
    control.minimum = query.minimum;
    control.maximum = query.maximum;
    // A reported step of 0 becomes 1, so the step is never zero.
    control.step = std::max<std::int32_t>(1, query.step);
    control.defaultValue = query.default_value;
    bool supported = true;
    switch (query.type) {
      case V4L2_CTRL_TYPE_INTEGER:
        control.type = DriverControl::Type::kInteger;
        break;
      case V4L2_CTRL_TYPE_BOOLEAN:
        control.type = DriverControl::Type::kBoolean;
        break;
      case V4L2_CTRL_TYPE_MENU:
      case V4L2_CTRL_TYPE_INTEGER_MENU:
        control.type = DriverControl::Type::kMenu;
        // Menu indices may have gaps, so indices the driver rejects are skipped, and a menu with
        // no valid item is dropped. Integer menus show their value as text.
        for (std::int32_t i = query.minimum; i <= query.maximum; ++i) {
          v4l2_querymenu item{};
          item.id = query.id;
          item.index = static_cast<std::uint32_t>(i);
          if (Ioctl(VIDIOC_QUERYMENU, &item) < 0) continue;
          control.items.emplace_back(i, query.type == V4L2_CTRL_TYPE_MENU
                                            ? FixedText(item.name, sizeof item.name)
                                            : std::to_string(item.value));
        }
        supported = !control.items.empty();
        break;
      default:
        supported = false;
    }
    if (usable && supported) {
      v4l2_control current{};
      current.id = query.id;
      // If reading the current value fails, the default is reported.
      control.value = Ioctl(VIDIOC_G_CTRL, &current) == 0 ? current.value : query.default_value;
      controls.push_back(std::move(control));
    }
    // The driver overwrote id with the control it found, so adding the flag back asks for the one
    // after it.
    query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
  }
  return controls;
}

bool V4l2Device::SetControl(std::uint32_t id, std::int32_t value) const {
  if (!fd_.IsOpen()) return false;
  v4l2_control control{};
  control.id = id;
  control.value = value;
  return Ioctl(VIDIOC_S_CTRL, &control) == 0;
}

std::vector<FrameSize> V4l2Device::FrameSizes(std::uint32_t fourcc) const {
  std::vector<FrameSize> sizes;
  v4l2_frmsizeenum size{};
  size.pixel_format = fourcc;
  // Discrete devices list one size per index. A stepwise or continuous range answers at index 0,
  // so the common sizes that fall on its steps are taken and the loop stops. E.g. widths 160..1920
  // in steps of 16: 800-160=640 divides evenly, so 800 passes.
  for (size.index = 0; Ioctl(VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
    if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      sizes.push_back(
          {static_cast<int>(size.discrete.width), static_cast<int>(size.discrete.height)});
      continue;
    }
    const auto& range = size.stepwise;
    for (const auto& common : kCommonSizes) {
      const auto w = static_cast<std::uint32_t>(common.width);
      const auto h = static_cast<std::uint32_t>(common.height);
      if (w >= range.min_width && w <= range.max_width && h >= range.min_height &&
          h <= range.max_height && (w - range.min_width) % std::max(1u, range.step_width) == 0 &&
          (h - range.min_height) % std::max(1u, range.step_height) == 0) {
        sizes.push_back(common);
      }
    }
    break;
  }
  return sizes;
}

std::vector<FormatOption> V4l2Device::Formats() const {
  std::vector<FormatOption> formats;
  if (!fd_.IsOpen()) return formats;
  v4l2_fmtdesc desc{};
  desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  for (desc.index = 0; Ioctl(VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
    // Formats the pipeline cannot take are skipped.
    if (CapsForFourcc(desc.pixelformat).empty()) continue;
    FormatOption option;
    option.fourcc = desc.pixelformat;
    option.description = FixedText(desc.description, sizeof desc.description);
    option.sizes = FrameSizes(desc.pixelformat);
    if (!option.sizes.empty()) formats.push_back(std::move(option));
  }
  return formats;
}

// MJPEG and JPEG both map to image/jpeg. The empty string marks an unsupported format, which
// Formats and BuildV4l2 both test.
std::string CapsForFourcc(std::uint32_t fourcc) {
  switch (fourcc) {
    case V4L2_PIX_FMT_YUYV:
      return "video/x-raw,format=YUY2";
    case V4L2_PIX_FMT_UYVY:
      return "video/x-raw,format=UYVY";
    case V4L2_PIX_FMT_YVYU:
      return "video/x-raw,format=YVYU";
    case V4L2_PIX_FMT_YUV420:
      return "video/x-raw,format=I420";
    case V4L2_PIX_FMT_YVU420:
      return "video/x-raw,format=YV12";
    case V4L2_PIX_FMT_NV12:
      return "video/x-raw,format=NV12";
    case V4L2_PIX_FMT_NV21:
      return "video/x-raw,format=NV21";
    case V4L2_PIX_FMT_RGB24:
      return "video/x-raw,format=RGB";
    case V4L2_PIX_FMT_BGR24:
      return "video/x-raw,format=BGR";
    case V4L2_PIX_FMT_GREY:
      return "video/x-raw,format=GRAY8";
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
      return "image/jpeg";
    default:
      return {};
  }
}

}  // namespace platform::capture
