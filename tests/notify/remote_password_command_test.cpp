#include "app/notify/remote_password_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/engine/password.h"
#include "tests/fakes/fake_host.h"

namespace orvantix::tests {
namespace {

TEST(SetRemotePassword, StoresClearsOrRefusesAsTheConfigurationDialog) {
  struct Case {
    const char* input;
    int exitCode;
    const char* stored;  // clear text of what RemotePW holds afterwards
  };
  const Case cases[] = {
      {"Secret7\n", 0, "Secret7"},
      {"Secret7\r\n", 0, "Secret7"},
      {"Secret7", 0, "Secret7"},  // no line end before the end of input
      {"   \n", 0, ""},           // blanks only: no password, console closed
      {"\n", 0, ""},
      {"two words\n", 1, "Old1"},
      {"pässword\n", 1, "Old1"},
      {"", 1, "Old1"},  // nothing to read changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    MemorySettings store;
    store.SaveSetting("Orvantix", "CONFIG", "RemotePW", EncodePassword("Old1"));
    std::istringstream in(c.input);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(SetRemotePassword(in, store, out, err, false), c.exitCode);
    EXPECT_EQ(DecodePassword(store.Value("RemotePW")), c.stored);
    EXPECT_EQ(err.str().empty(), c.exitCode == 0) << err.str();
  }
}

}  // namespace
}  // namespace orvantix::tests
