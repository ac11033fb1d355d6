/*
 * Checks how a .scr path is turned into a screen-saver launcher and run. FindScreenSaverLauncher
 * accepts a file whose name matches exactly and whose extension matches in any letter case, and
 * only if it is an executable regular file. HostSystem::ShellOpen runs that launcher detached, not
 * the opener. The launchers shipped under data/savers call the desktop's screen-saver and
 * session-lock commands, which are replaced here by scripts on PATH.
 */
#include "platform/system/screen_saver_launcher.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/system/host_system.h"
#include "tests/support/temp_folder.h"

namespace platform::system {
namespace {

namespace fs = std::filesystem;

class ScreenSaverLauncherTest : public ::testing::Test {
 protected:
  testsupport::TempFolder temp;

  // Writes a shell script and replaces its permissions: read, write and execute for the owner, or
  // read only when executable is false.
  fs::path Script(const std::string& name, const std::string& body, bool executable = true) {
    const fs::path path = temp.Path() / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read);
    return path;
  }
  // Ends in a slash so that a file name can be appended.
  std::string Folder() const { return temp.Path().string() + "/"; }
};

TEST_F(ScreenSaverLauncherTest, FindsTheLauncherWhateverTheCaseOfItsExtension) {
  Script("Stars.SCR", "");
  Script("Plain.scr", "");
  Script("Text.scr", "", false);
  fs::create_directory(temp.Path() / "Dir.scr");
  struct Case {
    std::string target;
    std::string found;
  };
  // An empty found string means no launcher was found.
  const Case cases[] = {
      {Folder() + "Stars.scr", Folder() + "Stars.SCR"},
      {Folder() + "Plain.scr", Folder() + "Plain.scr"},
      {Folder() + "stars.scr", ""},  // the name's own letter case counts
      {Folder() + "Text.scr", ""},   // not executable
      {Folder() + "Dir.scr", ""},
      {Folder() + "None.scr", ""},
      {Folder() + "Plain.sh", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FindScreenSaverLauncher(c.target), c.found) << c.target;
}

TEST_F(ScreenSaverLauncherTest, OpeningAScreenSaverRunsItsLauncher) {
  const fs::path marker = temp.Path() / "started";
  Script("Mark.SCR", "echo started > '" + marker.string() + "'");
  // The opener must not be used for a screen saver.
  HostSystem host((temp.Path() / "no-such-opener").string());
  ASSERT_TRUE(host.ShellOpen(Folder() + "Mark.scr"));
  // With no launcher file, the open fails.
  EXPECT_FALSE(host.ShellOpen(Folder() + "Missing.scr"));
  // The launcher runs detached; wait for its mark (end-to-end, real time).
  for (int i = 0; i < 500 && !fs::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(marker));
}

// The shipped launchers run the desktop's commands; stand-ins on PATH
// record how they were called.
TEST_F(ScreenSaverLauncherTest, ShippedLaunchersStartTheDesktopsSaverAndLock) {
  const fs::path calls = temp.Path() / "calls";
  const fs::path bin = temp.Path() / "bin";
  fs::create_directory(bin);
  // Each stub appends its own name and arguments, one line per call, to the calls file.
  for (const char* command : {"xdg-screensaver", "loginctl"}) {
    const fs::path stub = bin / command;
    std::ofstream(stub) << "#!/bin/sh\necho \"" << command << " $*\" >> '" << calls.string()
                        << "'\n";
    fs::permissions(stub, fs::perms::owner_all);
  }
  const fs::path savers = fs::path(ORVANTA_SOURCE_DIR) / "data" / "savers";
  for (const char* name : {"Blank screen.scr", "Lock screen.scr"}) {
    // A shipped launcher is found as itself, so its extension is already lower case.
    ASSERT_EQ(FindScreenSaverLauncher((savers / name).string()), (savers / name).string()) << name;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // bin comes first so the stubs take the place of the real commands; /usr/bin and /bin still
    // provide the shell.
    env.insert("PATH", QString::fromStdString(bin.string()) + ":/usr/bin:/bin");
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString((savers / name).string()), {});
    // Both launchers run one after the other and each is waited for, so the calls file holds their
    // lines in this order.
    ASSERT_TRUE(process.waitForFinished(10000)) << name;
    EXPECT_EQ(process.exitCode(), 0) << name;
  }
  std::ifstream in(calls);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, "xdg-screensaver activate");
  EXPECT_EQ(second, "loginctl lock-session");
}

}  // namespace
}  // namespace platform::system
