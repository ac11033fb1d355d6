/*
 * Tests that DeviceSettingsFile keeps separate settings per device name in one INI file, returns
 * unset fields for anything missing or unparsable, and reports failures through the
 * std::error_code that Save returns. Each test builds its own file in a TempFolder, so no file is
 * shared between tests, and it reads the file back through a second Load rather than through the
 * writer's state.
 */
#include "platform/capture/device_settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/not_a_file.h"
#include "tests/support/temp_folder.h"

namespace platform::capture {
namespace {

// Reads the whole file as text so a test can check lines written by hand are still there after a
// Save.
std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DeviceSettingsFileTest, EachDeviceGetsBackWhatWasStoredForIt) {
  testsupport::TempFolder folder;
  const auto path = folder.Path() / "KelvraDevices.ini";
  const DeviceSettingsFile file(path);
  DeviceSettings chosen;
  chosen.format = FormatChoice{MakeFourcc('M', 'J', 'P', 'G'), {1280, 720}};
  chosen.jpegQuality = 40;
  chosen.cameraJpeg = false;
  chosen.audioFormat = AudioFormat{22050, 2};
  chosen.controls = {{9963776, 80}, {9963777, -5}};
  // Names as drivers give them, with what an INI section name may not hold.
  const std::string names[] = {"USB Camera [front]", "Cam=2", " Virtual camera (scene 20/5) "};
  // Save returns a std::error_code, so ASSERT_FALSE means the write reported no error; the name is
  // streamed so a failure shows which one broke.
  for (const auto& name : names) ASSERT_FALSE(file.Save(name, chosen)) << name;
  DeviceSettings other;
  other.jpegQuality = 90;
  other.cameraJpeg = true;
  // Saved after the others, so the loads below also show that a later Save of another device
  // leaves the earlier sections intact.
  ASSERT_FALSE(file.Save("Other camera", other));

  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const DeviceSettings back = file.Load(name);
    EXPECT_EQ(back.format, chosen.format);
    EXPECT_EQ(back.jpegQuality, chosen.jpegQuality);
    EXPECT_EQ(back.cameraJpeg, chosen.cameraJpeg);
    EXPECT_EQ(back.audioFormat, chosen.audioFormat);
    EXPECT_EQ(back.controls, chosen.controls);
  }
  // Only the fields set on other come back; format and controls were never set, so they stay empty
  // rather than taking chosen's values.
  const DeviceSettings back = file.Load("Other camera");
  EXPECT_EQ(back.jpegQuality, 90);
  EXPECT_EQ(back.cameraJpeg, true);
  EXPECT_FALSE(back.format.has_value());
  EXPECT_TRUE(back.controls.empty());
  // An unknown device gives a default DeviceSettings, with every optional unset.
  EXPECT_FALSE(file.Load("Never seen").jpegQuality.has_value());
  EXPECT_FALSE(file.Load("Never seen").cameraJpeg.has_value());
  // The file is created readable and writable by its owner only; masking with perms::all drops the
  // type bits so only the mode is compared.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(DeviceSettingsFileTest, DamagedValuesAreIgnoredAndOtherLinesKept) {
  testsupport::TempFolder folder;
  const auto path = folder.Path() / "KelvraDevices.ini";
  // Width is not a number, so format is dropped even though Fourcc and Height parse; in the
  // control list, oops is skipped and 8 has an empty value, so only 7 with 12 survives.
  std::ofstream(path) << "; kept\n[Cam]\nFourcc=1196444237\nWidth=wide\nHeight=480\n"
                         "JpegQuality=x\nControls=7,oops,8\nControl7=12\nControl8=\n";
  const DeviceSettingsFile file(path);
  const DeviceSettings loaded = file.Load("Cam");
  EXPECT_FALSE(loaded.format.has_value());
  EXPECT_FALSE(loaded.jpegQuality.has_value());
  EXPECT_EQ(loaded.controls, (std::map<std::uint32_t, std::int32_t>{{7, 12}}));
  DeviceSettings changed;
  changed.jpegQuality = 50;
  // Saving the damaged section must not lose the comment line above it.
  ASSERT_FALSE(file.Save("Cam", changed));
  EXPECT_EQ(file.Load("Cam").jpegQuality, 50);
  // rfind with position 0 matches only at the start, so the comment must still open the file.
  EXPECT_EQ(Read(path).rfind("; kept\n", 0), 0u);
}

// The parent path is a regular file, so the settings file cannot be created under it; Save returns
// a non-empty error and nothing is stored.
TEST(DeviceSettingsFileTest, AFileThatCannotBeWrittenSaysSo) {
  testsupport::TempFolder folder;
  std::ofstream(folder.Path() / "plain") << "a file, not a folder";
  const DeviceSettingsFile file(folder.Path() / "plain" / "KelvraDevices.ini");
  DeviceSettings settings;
  settings.jpegQuality = 10;
  EXPECT_TRUE(file.Save("Cam", settings));
  EXPECT_FALSE(file.Load("Cam").jpegQuality.has_value());
}

class DeviceSettingsNotAFileTest : public ::testing::TestWithParam<testsupport::NotAFile> {};

// For each kind of non-regular file at the path, Load falls back to defaults and Save refuses with
// "not a regular file" rather than replacing it.
TEST_P(DeviceSettingsNotAFileTest, InPlaceOfTheFileGivesDefaultsAndIsNeverReplaced) {
  testsupport::TempFolder folder;
  const auto path = folder.Path() / "KelvraDevices.ini";
  testsupport::MakeNotAFile(path, GetParam());
  const DeviceSettingsFile file(path);
  EXPECT_FALSE(file.Load("Cam").jpegQuality.has_value());
  DeviceSettings settings;
  settings.jpegQuality = 10;
  const std::error_code error = file.Save("Cam", settings);
  EXPECT_EQ(error.message(), "not a regular file");
  EXPECT_TRUE(testsupport::IsStill(path, GetParam()));
}

// Each kind becomes its own test case, named through NameOf.
INSTANTIATE_TEST_SUITE_P(Kinds, DeviceSettingsNotAFileTest,
                         ::testing::ValuesIn(testsupport::kNotAFileKinds),
                         [](const ::testing::TestParamInfo<testsupport::NotAFile>& kind) {
                           return testsupport::NameOf(kind.param);
                         });

}  // namespace
}  // namespace platform::capture
