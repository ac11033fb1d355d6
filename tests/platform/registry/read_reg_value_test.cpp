/*
 * Checks ReadRegValue against FileRegistryView, which parses a text file of .reg-style sections
 * and values. A value that is missing, malformed or too long reads as an empty string under a
 * known root, and an unknown root reads as nullopt. Key and value names match without regard to
 * letter case. ReadError says why a file could not be read; a file that is missing or is not a
 * regular file reads as an empty registry.
 */
#include "platform/registry/read_reg_value.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/registry/file_registry_view.h"
#include "tests/support/not_a_file.h"
#include "tests/support/temp_folder.h"

namespace platform::registry {
namespace {

class ReadRegValueTest : public ::testing::Test {
 protected:
  testsupport::TempFolder temp;

  // Each call overwrites the same file name in the temporary folder.
  FileRegistryView View(const std::string& text) {
    const auto file = temp.Path() / "registry.txt";
    std::ofstream(file) << text;
    return FileRegistryView(file);
  }
};

TEST_F(ReadRegValueTest, ValuesByType) {
  std::string longHex = "hex:";
  // 256 bytes is one more than the longest binary value that is accepted; the 255 bytes below are
  // exactly the longest.
  for (int i = 0; i < 256; ++i) longHex += (i ? ",41" : "41");
  std::string fullHex = "hex:";
  for (int i = 0; i < 255; ++i) fullHex += (i ? ",41" : "41");
  const FileRegistryView view = View(
      "; power settings\n"
      "[HKEY_CURRENT_USER\\Control Panel\\PowerCfg]\n"
      "\"CurrentPowerPolicy\"=\"3\"\n"
      "\"Quoted\"=\"a \\\"b\\\" c\\\\d\"\n"
      "\"Seven\"=dword:00000007\n"
      "\"Big\"=dword:01000001\n"
      "\"Top\"=dword:ffffffff\n"
      "\"Record\"=hex:01,02,00,ff\n"
      "\"Long\"=" +
      longHex +
      "\n"
      "\"Full\"=" +
      fullHex +
      "\n"
      "\"Broken\"=dword:zz\n"
      "[HKEY_LOCAL_MACHINE\\Empty]\n");
  struct Case {
    std::uint32_t root;
    const char* key;
    const char* value;
    std::optional<std::string> expected;
  };
  const std::string cfg = "Control Panel\\PowerCfg";
  const Case cases[] = {
      {kHkeyCurrentUser, cfg.c_str(), "CurrentPowerPolicy", "3"},
      {kHkeyCurrentUser, "control panel\\POWERCFG", "currentpowerpolicy", "3"},
      {kHkeyCurrentUser, cfg.c_str(), "Quoted", "a \"b\" c\\d"},
      {kHkeyCurrentUser, cfg.c_str(), "Seven", "007"},
      {kHkeyCurrentUser, cfg.c_str(), "Big", "16777217"},
      {kHkeyCurrentUser, cfg.c_str(), "Top", "4294967295"},
      {kHkeyCurrentUser, cfg.c_str(), "Record", std::string("\x01\x02\x00\xff", 4)},
      {kHkeyCurrentUser, cfg.c_str(), "Long", ""},
      {kHkeyCurrentUser, cfg.c_str(), "Full", std::string(255, 'A')},
      {kHkeyCurrentUser, cfg.c_str(), "Broken", ""},
      {kHkeyCurrentUser, cfg.c_str(), "Missing", ""},
      {kHkeyCurrentUser, "Control Panel\\Nothing", "CurrentPowerPolicy", ""},
      {kHkeyLocalMachine, cfg.c_str(), "CurrentPowerPolicy", ""},
      {kHkeyLocalMachine, "Empty", "x", ""},
      {0x80000007, cfg.c_str(), "CurrentPowerPolicy", std::nullopt},
      {0x7fffffff, cfg.c_str(), "CurrentPowerPolicy", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadRegValue(view, c.root, c.key, c.value), c.expected) << c.key << " " << c.value;
  }
}

TEST_F(ReadRegValueTest, AMissingFileIsAnEmptyRegistry) {
  // The file is never created.
  const FileRegistryView view(temp.Path() / "none.txt");
  EXPECT_EQ(ReadRegValue(view, kHkeyCurrentUser, "Control Panel\\PowerCfg", "CurrentPowerPolicy"),
            "");
  EXPECT_EQ(view.ReadError(), std::errc::no_such_file_or_directory);
  // A file that is read has no error even when it holds no value that is asked for.
  EXPECT_FALSE(View("[HKEY_USERS\\x]\n").ReadError());
}

class FileRegistryViewNotAFileTest : public ::testing::TestWithParam<testsupport::NotAFile> {};

// Runs once for each kind of path that is not a regular file.
TEST_P(FileRegistryViewNotAFileTest, IsAnEmptyRegistryAndSaysWhy) {
  testsupport::TempFolder temp;
  testsupport::MakeNotAFile(temp.Path() / "registry.txt", GetParam());
  const FileRegistryView view(temp.Path() / "registry.txt");
  // Even the root itself, with an empty key path, does not exist.
  EXPECT_FALSE(view.KeyExists(kHkeyCurrentUser, ""));
  EXPECT_EQ(view.ReadError().message(), "not a regular file");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileRegistryViewNotAFileTest,
                         ::testing::ValuesIn(testsupport::kNotAFileKinds),
                         [](const ::testing::TestParamInfo<testsupport::NotAFile>& kind) {
                           // The test names come from NameOf.
                           return testsupport::NameOf(kind.param);
                         });

}  // namespace
}  // namespace platform::registry
