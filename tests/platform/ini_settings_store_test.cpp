/*
 * Tests IniSettingsStore against real files in a fresh temporary folder. Values saved with
 * SaveSetting are read back through GetSetting on the same store and on a second store opened on
 * the same path, and the text left on disk is compared byte for byte. Failures show up through
 * ReadError and LastWriteError, which compare equal to FileReadErrc codes and carry messages.
 * After a failed save the store still returns the new value, and the object at the path is left as
 * it was. Bad application, section or key names throw std::invalid_argument before anything is
 * written. Without an explicit path, each application gets its own file under XDG_CONFIG_HOME or
 * HOME/.config.
 */
#include "platform/settings/ini_settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/system/file_reader.h"
#include "tests/support/files.h"
#include "tests/support/not_a_file.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

namespace platform::settings {
namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using testsupport::TempFolder;

// The default-path cases show this name used twice, as the folder and as the stem of the file, as
// in "xdg/<app>/<app>.ini".
constexpr const char* kApp = "Orvantix";
// This spelling is what the expected file texts contain as the section header "[CONFIG]".
constexpr const char* kSection = "CONFIG";

using testsupport::ReadText;
using testsupport::WriteText;

// Masking with 07777 keeps only the permission, setuid, setgid and sticky bits, so the result
// compares directly with 0600 or 0700. A failed stat is reported as a test failure, and the zeroed
// st then gives mode 0.
mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class IniSettingsStoreTest : public ::testing::Test {
 protected:
  // Declared before file, so temp.Path() is valid when file is initialised. The file sits one
  // folder below temp, so the store has to create that folder itself.
  TempFolder temp;
  fs::path file = temp.Path() / "Orvantix" / "Orvantix.ini";
};

TEST_F(IniSettingsStoreTest, MissingFileReadsAsEmpty) {
  // Nothing exists at the path yet. No read error is expected, the default is passed through, and
  // the file must still be absent afterwards.
  IniSettingsStore store(file);
  EXPECT_FALSE(store.ReadError(kApp));
  EXPECT_EQ(store.GetSetting(kApp, kSection, "Camera", "2"), "2");
  EXPECT_FALSE(fs::exists(file)) << "reading alone must not create the file";
}

TEST_F(IniSettingsStoreTest, ValuesReadBackByteForByte) {
  // Each value stresses the format: blanks at either end, separators, bracket and comment
  // starters, quotes, backslashes, escape-like text, non-UTF-8 bytes, control characters, line
  // breaks and an embedded NUL (built with an explicit length of 8). Every one must come back
  // unchanged from a fresh store.
  const std::vector<std::string> values = {
      "",
      "plain",
      "C:\\",
      "/home/user/Videos/",
      " leading blank",
      "trailing blank ",
      "  ",
      "a=b=c",
      "; not a comment",
      "# nor this",
      "[CONFIG]",
      "\"quoted\"",
      "\"",
      "ends with backslash\\",
      "\\\"",
      "\\x41 \\n stays literal",
      "\"\\x4\"",
      "ünïcødé €",
      "\xff\xfe not UTF-8",
      "tab\tinside",
      "line\nbreak",
      "\r\n",
      "\n[Other]\nKey=injected",
      std::string("nul\0byte", 8),
      "\x01\x1f\x7f",
  };
  {
    // The writing store lives in its own scope, so it is gone before reread opens the file. ASSERT
    // stops at the first save that reports an error.
    IniSettingsStore store(file);
    for (std::size_t i = 0; i < values.size(); ++i) {
      store.SaveSetting(kApp, kSection, "Key" + std::to_string(i), values[i]);
      ASSERT_FALSE(store.LastWriteError()) << store.LastWriteError().message();
    }
  }
  IniSettingsStore reread(file);
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(reread.GetSetting(kApp, kSection, "Key" + std::to_string(i), "<unset>"), values[i])
        << "value #" << i;
  }
  // The value "\n[Other]\nKey=injected" must not have produced a real section when it was written.
  EXPECT_EQ(reread.GetSetting(kApp, "Other", "Key", "<unset>"), "<unset>");
}

// Both saves hit one entry because section and key match regardless of case. The file keeps
// "[CONFIG]" and "SAVER" from the first save and takes only the second value.
TEST_F(IniSettingsStoreTest, SectionsAndKeysIgnoreCaseAndKeepTheFirstSpelling) {
  {
    IniSettingsStore store(file);
    store.SaveSetting(kApp, kSection, "SAVER", "first");
    store.SaveSetting(kApp, "config", "Saver", "second");
    EXPECT_EQ(store.GetSetting(kApp, "Config", "saver", ""), "second");
  }
  EXPECT_EQ(ReadText(file), "[CONFIG]\nSAVER=second\n");
  IniSettingsStore reread(file);
  EXPECT_EQ(reread.GetSetting(kApp, kSection, "SaVeR", ""), "second");
}

TEST_F(IniSettingsStoreTest, RewriteKeepsEverythingItDoesNotOwn) {
  // The hand-written file has a BOM, CRLF endings, comments, a foreign section, a padded and
  // lower-case key, a line without '=', an unterminated quote and no final newline.
  WriteText(file,
            "\xEF\xBB\xBF; written by hand\r\n"
            "[Other]\r\n"
            "Camera=from another program\r\n"
            "\r\n"
            "[config]\r\n"
            "  camera  =  4  \r\n"
            "odd line without equals\r\n"
            "Quoted=\"unterminated\r\n"
            "# trailing comment\r\n"
            "\r\n"
            "[Last]\r\n"
            "x=1");
  IniSettingsStore store(file);
  // "  camera  =  4  " reads as "4": the key and value are trimmed when they come from an existing
  // file.
  EXPECT_EQ(store.GetSetting(kApp, kSection, "Camera", ""), "4");
  // With no closing quote the value is returned literally, opening quote included.
  EXPECT_EQ(store.GetSetting(kApp, kSection, "Quoted", ""), "\"unterminated");
  EXPECT_EQ(store.GetSetting(kApp, "OTHER", "Camera", ""), "from another program");

  store.SaveSetting(kApp, kSection, "Camera", "5");
  store.SaveSetting(kApp, kSection, "Audio", "True");
  store.SaveSetting(kApp, "New", "Key", "v");
  // Every line keeps its order and CRLF becomes LF; the BOM stays. The matched line is rewritten
  // as "camera=5" in the file's spelling without padding. Audio goes after the section's last
  // non-comment line, ahead of the trailing comment and blank line. The new section is appended
  // after a blank line, and the final newline is added.
  EXPECT_EQ(ReadText(file),
            "\xEF\xBB\xBF; written by hand\n"
            "[Other]\n"
            "Camera=from another program\n"
            "\n"
            "[config]\n"
            "camera=5\n"
            "odd line without equals\n"
            "Quoted=\"unterminated\n"
            "Audio=True\n"
            "# trailing comment\n"
            "\n"
            "[Last]\n"
            "x=1\n"
            "\n"
            "[New]\n"
            "Key=v\n");
}

TEST_F(IniSettingsStoreTest, FileIsPrivateToItsOwner) {
  IniSettingsStore store(file);
  store.SaveSetting(kApp, kSection, "RemotePW", "scrambled");
  // The file is created 0600 and its folder 0700.
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(ModeOf(file.parent_path()), 0700u);

  ::chmod(file.c_str(), 0644);
  // After the file was widened to 0644, saving again brings it back to 0600. The mode is enforced
  // on every save, not only when the file is created.
  store.SaveSetting(kApp, kSection, "RemotePW", "again");
  EXPECT_EQ(ModeOf(file), 0600u);
}

TEST_F(IniSettingsStoreTest, FolderThatCannotBeCreatedReportsAndKeepsTheValue) {
  WriteText(temp.Path() / "plainfile", "x");
  // The parent path runs through a regular file, so the folders cannot be created.
  IniSettingsStore store(temp.Path() / "plainfile" / "sub" / "Orvantix.ini");
  store.SaveSetting(kApp, kSection, "Camera", "3");
  EXPECT_TRUE(store.LastWriteError());
  // The failed save still leaves the value readable from this store.
  EXPECT_EQ(store.GetSetting(kApp, kSection, "Camera", ""), "3");
}

TEST_F(IniSettingsStoreTest, UnreadableFileIsNeverWrittenOver) {
  WriteText(file, "[Other]\nPrecious=1\n");
  // chmod 0 makes the existing file unreadable inside the callback. Restoring 0600 before the
  // checks lets the final ReadText succeed.
  testsupport::RunUnprivileged(temp.Path(), [&] {
    ::chmod(file.c_str(), 0);
    IniSettingsStore store(file);
    store.SaveSetting(kApp, kSection, "Camera", "3");
    ::chmod(file.c_str(), 0600);
    EXPECT_TRUE(store.LastWriteError());
    EXPECT_EQ(store.GetSetting(kApp, kSection, "Camera", ""), "3");
  });
  // The content is the original, so the save that could not read the file did not replace it.
  EXPECT_EQ(ReadText(file), "[Other]\nPrecious=1\n");
}

TEST_F(IniSettingsStoreTest, AFolderInPlaceOfTheFileIsNeverReplaced) {
  // A folder with a child occupies the file's path. The save must fail, and both the folder and
  // its child must survive.
  fs::create_directories(file / "inside");
  IniSettingsStore store(file);
  store.SaveSetting(kApp, kSection, "Camera", "3");
  EXPECT_TRUE(store.LastWriteError());
  EXPECT_TRUE(fs::is_directory(file / "inside"));
}

TEST_F(IniSettingsStoreTest, AFileOverTheLimitIsRefusedAndKept) {
  fs::create_directories(file.parent_path());
  // (4 << 20) + 1 = 4194305 bytes, one byte over the 4194304 named in the message. A sparse file
  // gives that size without writing it.
  constexpr std::uint64_t kSize = (4 << 20) + 1;
  testsupport::MakeSparseFile(file, kSize);
  IniSettingsStore store(file);
  EXPECT_EQ(store.ReadError(kApp).message(), "larger than 4194304 bytes");
  store.SaveSetting(kApp, kSection, "Camera", "3");
  EXPECT_EQ(store.LastWriteError(), platform::system::FileReadErrc::kTooLarge);
  // The refused save leaves the file at exactly kSize bytes.
  EXPECT_EQ(fs::file_size(file), kSize);
}

// Runs once per kind listed in kNotAFileKinds.
class IniSettingsStoreNotAFileTest : public ::testing::TestWithParam<testsupport::NotAFile> {};

TEST_P(IniSettingsStoreNotAFileTest, IsRefusedAtOnceAndNeverReplaced) {
  TempFolder temp;
  const fs::path file = temp.Path() / "Orvantix.ini";
  testsupport::MakeNotAFile(file, GetParam());
  IniSettingsStore store(file);
  // The kind is detected when the store opens the path, before any save, and the same code is
  // reported again by the failed save.
  EXPECT_EQ(store.ReadError(kApp), platform::system::FileReadErrc::kNotRegularFile);
  EXPECT_EQ(store.ReadError(kApp).message(), "not a regular file");
  EXPECT_EQ(store.GetSetting(kApp, kSection, "Camera", "2"), "2");
  store.SaveSetting(kApp, kSection, "Camera", "3");
  EXPECT_EQ(store.LastWriteError(), platform::system::FileReadErrc::kNotRegularFile);
  // IsStill checks that the object at the path is still of the same kind.
  EXPECT_TRUE(testsupport::IsStill(file, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, IniSettingsStoreNotAFileTest,
                         ::testing::ValuesIn(testsupport::kNotAFileKinds),
                         [](const ::testing::TestParamInfo<testsupport::NotAFile>& kind) {
                           // Each instance is named after its kind through NameOf.
                           return testsupport::NameOf(kind.param);
                         });

TEST_F(IniSettingsStoreTest, NamesThatWouldBreakTheFileAreRefused) {
  IniSettingsStore store(file);
  // Rejected names: empty; a leading or trailing blank; '='; a line break; brackets; a leading ';'
  // or '#'. Keys are checked on both save and get, sections on save.
  for (const std::string bad : {"", " Camera", "Camera ", "a=b", "a\nb", "[x", "x]", ";x", "#x"}) {
    EXPECT_THROW(store.SaveSetting(kApp, kSection, bad, "v"), std::invalid_argument) << bad;
    EXPECT_THROW(store.SaveSetting(kApp, bad, "Key", "v"), std::invalid_argument) << bad;
    EXPECT_THROW(store.GetSetting(kApp, kSection, bad, ""), std::invalid_argument) << bad;
  }
  // Every call threw before touching the disk, so no file or folder was created.
  EXPECT_FALSE(fs::exists(file));
}

// A value starting with '@' is made into a path inside the test's temporary folder. std::nullopt
// is passed to ScopedEnv as it stands.
struct DefaultPathCase {
  std::optional<std::string> xdgConfigHome;
  std::string expectedRelativeToTemp;
};

class IniSettingsStoreDefaultPathTest : public ::testing::TestWithParam<DefaultPathCase> {};

// Cases: an absolute XDG_CONFIG_HOME is used as given. Absent, empty or relative values all fall
// back to HOME/.config, and HOME points into the temporary folder.
TEST_P(IniSettingsStoreDefaultPathTest, FollowsXdgConfigHome) {
  TempFolder temp;
  ScopedEnv home("HOME", (temp.Path() / "home").string());
  std::optional<std::string> xdg = GetParam().xdgConfigHome;
  if (xdg && !xdg->empty() && xdg->front() == '@') xdg = (temp.Path() / xdg->substr(1)).string();
  ScopedEnv config("XDG_CONFIG_HOME", xdg);

  const fs::path expected = temp.Path() / GetParam().expectedRelativeToTemp;
  EXPECT_EQ(IniSettingsStore::DefaultPath(kApp), expected);

  // A default-constructed store uses DefaultPath. A second default store reads the value back
  // under a key spelled in another case.
  IniSettingsStore store;
  store.SaveSetting(kApp, kSection, "Camera", "3");
  EXPECT_EQ(ReadText(expected), "[CONFIG]\nCamera=3\n");
  IniSettingsStore reread;
  EXPECT_EQ(reread.GetSetting(kApp, kSection, "camera", ""), "3");
}

// "@" stands for the test's temporary folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniSettingsStoreDefaultPathTest,
    ::testing::Values(DefaultPathCase{"@xdg", "xdg/Orvantix/Orvantix.ini"},
                      DefaultPathCase{std::nullopt, "home/.config/Orvantix/Orvantix.ini"},
                      DefaultPathCase{"", "home/.config/Orvantix/Orvantix.ini"},
                      DefaultPathCase{"relative/config", "home/.config/Orvantix/Orvantix.ini"}));

// One store serves two applications, each with its own "<app>/<app>.ini" file. Names that are
// empty, ".." or contain a slash are refused for the application.
TEST(IniSettingsStoreAppTest, ApplicationsKeepSeparateFiles) {
  TempFolder temp;
  ScopedEnv config("XDG_CONFIG_HOME", temp.Path().string());
  IniSettingsStore store;
  store.SaveSetting("Orvantix", kSection, "Key", "mine");
  store.SaveSetting("Other", kSection, "Key", "theirs");
  EXPECT_EQ(store.GetSetting("Orvantix", kSection, "Key", ""), "mine");
  EXPECT_EQ(ReadText(temp.Path() / "Other" / "Other.ini"), "[CONFIG]\nKey=theirs\n");
  for (const std::string bad : {"", "..", "a/b"}) {
    EXPECT_THROW(store.GetSetting(bad, kSection, "Key", ""), std::invalid_argument) << bad;
  }
}

}  // namespace
}  // namespace platform::settings
