#include "app/imaging/jpeg_export.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace orvantix {
namespace {

namespace fs = std::filesystem;

QImage Gradient(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
  return image;
}

// Mean difference per channel between two pictures of the same size.
double MeanDifference(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * a.width() * a.height());
}

class JpegExportTest : public ::testing::Test {
 protected:
  testsupport::TempFolder folder;
  std::string Path(const char* name) const { return (folder.Path() / name).string(); }
};

TEST_F(JpegExportTest, WritesThePictureWhateverItsRowPadding) {
  // 641 wide: one pad byte a row; 320 wide: none; 7 wide: three.
  for (const int width : {641, 320, 7}) {
    const QImage picture = Gradient(width, 37);
    cDIBSection dib;
    dib.CreateFromPicture(picture);
    const std::string file = Path("pad.jpg");
    ASSERT_TRUE(SaveJPG(dib, file, 90)) << width;
    QImage written;
    ASSERT_TRUE(written.load(QString::fromStdString(file), "JPG")) << width;
    ASSERT_EQ(written.size(), picture.size()) << width;
    EXPECT_LT(MeanDifference(written, picture), 4.0) << width;  // upright, colours in place
  }
}

TEST_F(JpegExportTest, AReplacedFileLendsItsTimesAndReadOnlyModeToTheNewOne) {
  const std::string file = Path("StillShot.jpg");
  std::ofstream(file) << "old picture";
  ::chmod(file.c_str(), 0444);
  const struct timespec old[2] = {{1000000000, 0}, {1100000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);

  cDIBSection dib;
  dib.CreateFromPicture(Gradient(16, 16));
  ASSERT_TRUE(SaveJPG(dib, file, 90));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);
  EXPECT_EQ(info.st_atim.tv_sec, 1000000000);
  EXPECT_EQ(info.st_mtim.tv_sec, 1100000000);
  EXPECT_GT(info.st_size, 100);
}

TEST_F(JpegExportTest, ANewFileKeepsTheTimesOfItsWriting) {
  const std::string file = Path("new.jpg");
  cDIBSection dib;
  dib.CreateFromPicture(Gradient(16, 16));
  const auto before = std::filesystem::file_time_type::clock::now();
  ASSERT_TRUE(SaveJPG(dib, file, 90));
  EXPECT_GE(fs::last_write_time(file), before - std::chrono::seconds(2));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644));
}

TEST_F(JpegExportTest, FailuresRaiseTheirNumberAndText) {
  cDIBSection empty;
  const std::string file = Path("StillShot.jpg");
  std::ofstream(file) << "old picture";
  try {
    SaveJPG(empty, file, 90);
    FAIL() << "no error";
  } catch (const JpegExportError& error) {
    EXPECT_EQ(error.Number(), 26001);
    EXPECT_STREQ(error.what(), "Failed to save to JPG -2");
    EXPECT_EQ(error.Source(), std::string(program_invocation_short_name) + ".mIntelJPEGLibrary");
  }
  // The old picture is gone: a mail must never carry an earlier snapshot.
  EXPECT_FALSE(fs::exists(file));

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

TEST_F(JpegExportTest, SaveJpgPicTurnsTheSnapshotBitmapIntoStillShotJpg) {
  const QImage snapshot = Gradient(64, 48);
  const std::string dib = Path("StillShot.dib");
  ASSERT_TRUE(snapshot.save(QString::fromStdString(dib), "BMP"));
  std::vector<std::string> steps;
  SnapshotExport exporter(
      [&steps](const std::string& context, const std::string& step) {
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
  EXPECT_EQ(exporter.Picture1().size(), snapshot.size());
}

TEST_F(JpegExportTest, SaveJpgPicAnswersFalseInsteadOfThrowing) {
  SnapshotExport exporter([](const std::string&, const std::string&) {});
  const std::string vidPath = folder.Path().string() + "/";
  EXPECT_FALSE(exporter.SaveJPGPic(Path("no-such.dib"), vidPath));
  std::ofstream(Path("broken.dib")) << "BM not a bitmap";
  EXPECT_FALSE(exporter.SaveJPGPic(Path("broken.dib"), vidPath));
  // A snapshot that loads but cannot be written: the folder is missing.
  ASSERT_TRUE(Gradient(8, 8).save(QString::fromStdString(Path("ok.dib")), "BMP"));
  EXPECT_FALSE(exporter.SaveJPGPic(Path("ok.dib"), vidPath + "missing/"));
}

}  // namespace
}  // namespace orvantix
