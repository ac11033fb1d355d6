/*
 * Checks the JPEG export on real files in a fresh temporary folder. The tests encode a synthetic
 * gradient with SaveJPG, or load a BMP through SnapshotExport::SaveJPGPic, and then read the
 * result back with QImage. They check that the picture comes back right whatever the row padding,
 * and that a replaced file hands on its mode and times. They also check the failure number, text
 * and source. The encoding quality is checked by parsing the file's DQT segment and comparing it
 * with the standard luminance table scaled the way the IJG encoder does it.
 */
#include "app/imaging/jpeg_export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace orvantix {
namespace {

namespace fs = std::filesystem;

// Red rises with x and green with y, while blue stays at 128. A picture stored upside down,
// mirrored or with swapped channels therefore moves many pixels far from their source; for
// example, pixel (640, 0) of a 641-wide picture is red 640*255/641 = 254.
QImage Gradient(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
  return image;
}

// Mean difference per channel between two pictures of the same size.
double MeanDifference(const QImage& a, const QImage& b) {
  // The absolute red, green and blue differences are summed over every pixel of a, so b must be at
  // least as large as a.
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  // Dividing by three channels times the pixel count gives a mean in 0..255; identical pictures
  // give 0.
  return sum / (3.0 * a.width() * a.height());
}

// The luminance quantisation table (table 0 of the DQT segments) of a JPEG
// file, in the zigzag order it is stored in; nullopt when there is none.
std::optional<std::array<int, 64>> LuminanceTable(const std::string& jpeg) {
  // The bytes are read as unsigned, so values such as 0xFF compare as markers and not as negative
  // chars.
  const auto byte = [&jpeg](std::size_t at) { return static_cast<unsigned char>(jpeg[at]); };
  // The first two bytes are the start-of-image marker, which has no length field, so the walk
  // starts at offset 2.
  std::size_t at = 2;  // after the start of image
  // The walk goes on only while a marker byte and a two-byte length still fit; anything else ends
  // it with nullopt.
  while (at + 4 <= jpeg.size() && byte(at) == 0xFF) {
    const unsigned char marker = byte(at + 1);
    // The length is big-endian and counts its own two bytes but not the marker. A DQT segment with
    // one 8-bit table has length 2 + 1 + 64 = 67, so at 2 it ends at 71.
    const std::size_t length = byte(at + 2) << 8 | byte(at + 3);
    const std::size_t end = at + 2 + length;
    // A segment that claims to run past the end of the data also stops the walk, so no byte beyond
    // the file is read for it.
    if (marker == 0xDA || end > jpeg.size()) break;  // the scan: no tables after it
    // One DQT segment may hold several tables one after another, so the walk goes over them until
    // the end of the segment.
    for (std::size_t t = at + 4; marker == 0xDB && t < end;) {
      const int precision = byte(t) >> 4;  // 0: 8-bit entries, 1: 16-bit
      const int id = byte(t) & 0x0F;
      std::array<int, 64> table{};
      for (std::size_t k = 0; k < 64; ++k) {
        // 16-bit entries are stored big-endian, two bytes each; 8-bit entries are one byte each.
        table[k] = precision ? byte(t + 1 + 2 * k) << 8 | byte(t + 2 + 2 * k) : byte(t + 1 + k);
      }
      // Only the table with id 0 is returned; tables with other ids are skipped.
      if (id == 0) return table;
      // The step is one header byte plus 64 or 128 entry bytes, depending on the precision.
      t += 1 + (precision ? 128 : 64);
    }
    at = end;
  }
  return std::nullopt;
}

// The standard luminance table scaled for a quality as the IJG encoder
// scales it (entries 1-255 for a baseline file), in zigzag order.
std::array<int, 64> StandardLuminanceTable(int quality) {
  // The JPEG standard's example table, row by row.
  static constexpr int kBase[64] = {
      16, 11, 10, 16, 24,  40,  51,  61,   //
      12, 12, 14, 19, 26,  58,  60,  55,   //
      14, 13, 16, 24, 40,  57,  69,  56,   //
      14, 17, 22, 29, 51,  87,  80,  62,   //
      18, 22, 37, 56, 68,  109, 103, 77,   //
      24, 35, 55, 64, 81,  104, 113, 92,   //
      49, 64, 78, 87, 103, 121, 120, 101,  //
      72, 92, 95, 98, 112, 100, 103, 99,
  };
  // The row-by-row position of each entry in the stored order.
  static constexpr int kZigzag[64] = {
      0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
      41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
      30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  // Quality must be above zero, because the low branch divides by it. For quality 90 the scale is
  // 20; for 25 it is 200; for 100 it is 0, so every entry clamps to 1.
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  std::array<int, 64> table{};
  for (int k = 0; k < 64; ++k)
    table[k] = std::clamp((kBase[kZigzag[k]] * scale + 50) / 100, 1, 255);
  return table;
}

// Each test gets its own TempFolder, so files such as StillShot.jpg never carry over from one test
// to another.
class JpegExportTest : public ::testing::Test {
 protected:
  testsupport::TempFolder folder;
  // The name is joined under the test's folder, so every path a test writes lies inside that
  // folder.
  std::string Path(const char* name) const { return (folder.Path() / name).string(); }
};

TEST_F(JpegExportTest, WritesThePictureWhateverItsRowPadding) {
  // 641 wide: one pad byte a row; 320 wide: none; 7 wide: three.
  for (const int width : {641, 320, 7}) {
    // The odd height of 37 rows, against a 641-wide row, makes a bottom-up or top-down mix-up show
    // in the green ramp.
    const QImage picture = Gradient(width, 37);
    cDIBSection dib;
    dib.CreateFromPicture(picture);
    // The same name is reused for each width, so the later rounds also take the path where SaveJPG
    // replaces an existing file.
    const std::string file = Path("pad.jpg");
    ASSERT_TRUE(SaveJPG(dib, file, 90)) << width;
    QImage written;
    ASSERT_TRUE(written.load(QString::fromStdString(file), "JPG")) << width;
    ASSERT_EQ(written.size(), picture.size()) << width;
    // The bound of 4 leaves room for the loss at quality 90, yet a flipped or channel-swapped
    // gradient differs by far more.
    EXPECT_LT(MeanDifference(written, picture), 4.0) << width;  // upright, colours in place
  }
}

// An 11-byte text file is made read-only with fixed times; SaveJPG must still replace it and keep
// its mode and times.
TEST_F(JpegExportTest, AReplacedFileLendsItsTimesAndReadOnlyModeToTheNewOne) {
  const std::string file = Path("StillShot.jpg");
  std::ofstream(file) << "old picture";
  ::chmod(file.c_str(), 0444);
  // Entry 0 is the access time and entry 1 the modification time, both in whole seconds since the
  // epoch.
  const struct timespec old[2] = {{1000000000, 0}, {1100000000, 0}};
  // Flags of 0 make utimensat follow symbolic links; the assert makes sure the old times were
  // really set.
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);

  cDIBSection dib;
  dib.CreateFromPicture(Gradient(16, 16));
  // The save must succeed even though the file has mode 0444.
  ASSERT_TRUE(SaveJPG(dib, file, 90));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask 07777 drops the file-type bits, so only the permission and special bits are compared.
  EXPECT_EQ(info.st_mode & 07777, 0444u);
  EXPECT_EQ(info.st_atim.tv_sec, 1000000000);
  EXPECT_EQ(info.st_mtim.tv_sec, 1100000000);
  // More than 100 bytes shows that the JPEG replaced the 11 bytes of "old picture".
  EXPECT_GT(info.st_size, 100);
}

TEST_F(JpegExportTest, ANewFileKeepsTheTimesOfItsWriting) {
  const std::string file = Path("new.jpg");
  cDIBSection dib;
  dib.CreateFromPicture(Gradient(16, 16));
  const auto before = std::filesystem::file_time_type::clock::now();
  ASSERT_TRUE(SaveJPG(dib, file, 90));
  // The two seconds of slack allow for coarse file-system timestamps; the write time must not be
  // the time of an older file.
  EXPECT_GE(fs::last_write_time(file), before - std::chrono::seconds(2));
  // A new file gets 0644, not a mode carried over from anything else.
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644));
}

TEST_F(JpegExportTest, FailuresRaiseTheirNumberAndText) {
  cDIBSection empty;
  const std::string file = Path("StillShot.jpg");
  std::ofstream(file) << "old picture";
  try {
    // Here SaveJPG throws a JpegExportError instead of returning false, so reaching the next line
    // fails the test.
    SaveJPG(empty, file, 90);
    FAIL() << "no error";
  } catch (const JpegExportError& error) {
    EXPECT_EQ(error.Number(), 26001);
    EXPECT_STREQ(error.what(), "Failed to save to JPG -2");
    // The source is the short program name, taken from glibc's program_invocation_short_name,
    // followed by ".mIntelJPEGLibrary".
    EXPECT_EQ(error.Source(), std::string(program_invocation_short_name) + ".mIntelJPEGLibrary");
  }
  // The old picture is gone: a mail must never carry an earlier snapshot.
  EXPECT_FALSE(fs::exists(file));

  // The second failure is a valid picture aimed at a folder that does not exist, which gives code
  // -4 instead of the -2 of an empty picture.
  cDIBSection dib;
  dib.CreateFromPicture(Gradient(8, 8));
  try {
    SaveJPG(dib, Path("missing-folder/StillShot.jpg"), 90);
    FAIL() << "no error";
  } catch (const JpegExportError& error) {
    EXPECT_STREQ(error.what(), "Failed to save to JPG -4");
  }
  EXPECT_TRUE(fs::is_empty(folder.Path()));  // no half-written file anywhere
}

// SaveJPGPic loads the BMP named by its first argument and writes StillShot.jpg into the folder
// given as the second argument.
TEST_F(JpegExportTest, SaveJpgPicTurnsTheSnapshotBitmapIntoStillShotJpg) {
  const QImage snapshot = Gradient(64, 48);
  const std::string dib = Path("StillShot.dib");
  ASSERT_TRUE(snapshot.save(QString::fromStdString(dib), "BMP"));
  std::vector<std::string> steps;
  // The callback gets the method name as context and the step text; the test joins them as
  // "context - step" to check the order.
  SnapshotExport exporter([&steps](const std::string& context, const std::string& step) {
    steps.push_back(context + " - " + step);
  });
  const std::string vidPath = folder.Path().string() + "/";
  ASSERT_TRUE(exporter.SaveJPGPic(dib, vidPath));
  EXPECT_EQ(exporter.SnapshotJpg(), vidPath + "StillShot.jpg");
  EXPECT_EQ(steps, (std::vector<std::string>{"SaveJPGPic - Step 1", "SaveJPGPic - Step 2",
                                             "SaveJPGPic - Step 3"}));
  QImage written;
  ASSERT_TRUE(written.load(QString::fromStdString(exporter.SnapshotJpg()), "JPG"));
  EXPECT_LT(MeanDifference(written, snapshot), 4.0);
  // Picture1 keeps the loaded snapshot at its original size after the export.
  EXPECT_EQ(exporter.Picture1().size(), snapshot.size());
}

// The quality given is the one the file is encoded at: its quantisation
// table is the standard one scaled for that quality.
TEST_F(JpegExportTest, EncodesAtTheQualityGiven) {
  cDIBSection dib;
  dib.CreateFromPicture(Gradient(32, 24));
  // The set of qualities covers the scale's upper branch (90, 75, 50), its lower branch (25) and
  // 100, where every entry clamps to 1.
  for (const int quality : {90, 75, 50, 25, 100}) {
    SCOPED_TRACE(quality);
    const std::string file = Path("quality.jpg");
    ASSERT_TRUE(SaveJPG(dib, file, quality));
    // The whole file is read as bytes into a string, so LuminanceTable can walk its markers.
    const auto table = LuminanceTable(testsupport::ReadText(file));
    ASSERT_TRUE(table) << "no luminance table";
    EXPECT_EQ(*table, StandardLuminanceTable(quality));
  }
}

// SaveJPGPic takes no quality argument, so the table shows which quality it chose.
TEST_F(JpegExportTest, TheSnapshotIsEncodedAtQuality90) {
  const std::string dib = Path("StillShot.dib");
  ASSERT_TRUE(Gradient(64, 48).save(QString::fromStdString(dib), "BMP"));
  SnapshotExport exporter([](const std::string&, const std::string&) {});
  ASSERT_TRUE(exporter.SaveJPGPic(dib, folder.Path().string() + "/"));
  const auto table = LuminanceTable(testsupport::ReadText(exporter.SnapshotJpg()));
  ASSERT_TRUE(table) << "no luminance table";
  EXPECT_EQ(*table, StandardLuminanceTable(90));
}

// SaveJPGPic reports each failure by returning false, where SaveJPG throws: a missing input file,
// an unreadable bitmap, and a good bitmap going to a folder that does not exist.
TEST_F(JpegExportTest, SaveJpgPicAnswersFalseInsteadOfThrowing) {
  SnapshotExport exporter([](const std::string&, const std::string&) {});
  const std::string vidPath = folder.Path().string() + "/";
  EXPECT_FALSE(exporter.SaveJPGPic(Path("no-such.dib"), vidPath));
  // The file starts with "BM" like a bitmap header but holds no valid bitmap after it.
  std::ofstream(Path("broken.dib")) << "BM not a bitmap";
  EXPECT_FALSE(exporter.SaveJPGPic(Path("broken.dib"), vidPath));
  // A snapshot that loads but cannot be written: the folder is missing.
  ASSERT_TRUE(Gradient(8, 8).save(QString::fromStdString(Path("ok.dib")), "BMP"));
  EXPECT_FALSE(exporter.SaveJPGPic(Path("ok.dib"), vidPath + "missing/"));
}

}  // namespace
}  // namespace orvantix
