#include "platform/settings/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/support/not_a_file.h"
#include "tests/support/temp_folder.h"

namespace platform::settings {
namespace {

namespace fs = std::filesystem;
using testsupport::TempFolder;

TEST(FolderLock, OneHolderPerFolderWhileItLives) {
  TempFolder temp;
  const fs::path folder = temp.Path() / "config" / "Orvantix";
  std::optional<FolderLock> first(std::in_place, folder, "Orvantix");
  ASSERT_TRUE(first->Held()) << first->Error();
  EXPECT_EQ(first->Path(), folder / "Orvantix.lock");
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  const FolderLock second(folder, "Orvantix");
  EXPECT_FALSE(second.Held());
  EXPECT_TRUE(second.HeldElsewhere());

  const FolderLock other(temp.Path() / "other" / "Orvantix", "Orvantix");
  EXPECT_TRUE(other.Held());

  first.reset();
  const FolderLock again(folder, "Orvantix");
  EXPECT_TRUE(again.Held());
}

TEST(FolderLock, FolderThatCannotBeMadeIsNoOtherHolder) {
  TempFolder temp;
  std::ofstream(temp.Path() / "plainfile") << "x";
  const FolderLock lock(temp.Path() / "plainfile" / "Orvantix", "Orvantix");
  EXPECT_FALSE(lock.Held());
  EXPECT_FALSE(lock.HeldElsewhere());
  EXPECT_FALSE(lock.Error().empty());
}

class FolderLockNotAFileTest : public ::testing::TestWithParam<testsupport::NotAFile> {};

TEST_P(FolderLockNotAFileTest, InPlaceOfTheLockFileIsNoLockAndNoOtherHolder) {
  TempFolder temp;
  const fs::path folder = temp.Path() / "Orvantix";
  fs::create_directory(folder);
  testsupport::MakeNotAFile(folder / "Orvantix.lock", GetParam());
  const FolderLock lock(folder, "Orvantix");
  EXPECT_FALSE(lock.Held());
  EXPECT_FALSE(lock.HeldElsewhere());
  EXPECT_EQ(lock.Error(), "not a regular file");
  EXPECT_TRUE(testsupport::IsStill(folder / "Orvantix.lock", GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FolderLockNotAFileTest,
                         ::testing::ValuesIn(testsupport::kNotAFileKinds),
                         [](const ::testing::TestParamInfo<testsupport::NotAFile>& kind) {
                           return testsupport::NameOf(kind.param);
                         });

}  // namespace
}  // namespace platform::settings
