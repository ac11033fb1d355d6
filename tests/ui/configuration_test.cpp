/*
 * Tests the configuration presenter against a fake view, listener and power host, with no Qt
 * widgets. Open builds a fresh Configuration over the WatchTest harness and calls Form_Load, which
 * fills the fake view. A test then edits the view's fields and calls Command1_Click (OK) or
 * Command2_Click (Cancel). It then checks the view, the engine state S(), the settings store and
 * the listener's calls. Message boxes are recorded and answered from a queue, so the order of the
 * prompts decides the outcome.
 */
#include "app/ui/configuration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "app/engine/password.h"
#include "tests/fakes/watch_fixture.h"

namespace orvantix::tests {
namespace {

namespace fs = std::filesystem;

// Records everything the presenter writes and returns whatever a test placed in its public fields.
// Text boxes and check boxes are keyed by their control number.
class FakeConfigurationView : public ConfigurationView {
 public:
  std::map<int, std::string> texts;
  int slider = 0;
  bool sliderEnabled = true;
  std::string sliderTip;
  std::map<int, bool> checks;
  std::map<int, bool> checkEnabled;
  bool addressVisible = true;
  std::string powerNote;
  std::vector<std::string> savers;
  int saver = -1;
  std::string freeSpace;
  std::vector<std::pair<std::string, MsgBoxStyle>> messages;
  std::deque<MsgBoxResult> answers;
  bool closed = false;

  // A box that was never set reads as empty text.
  std::string Text(int box) const override { return texts.count(box) ? texts.at(box) : ""; }
  void SetText(int box, const std::string& text) override { texts[box] = text; }
  int SliderValue() const override { return slider; }
  void SetSliderValue(int value) override { slider = value; }
  void SetSliderEnabled(bool on) override { sliderEnabled = on; }
  void SetSliderToolTip(const std::string& text) override { sliderTip = text; }
  // A check box that was never set reads as unchecked.
  bool Checked(int box) const override { return checks.count(box) && checks.at(box); }
  void SetChecked(int box, bool on) override { checks[box] = on; }
  void SetCheckEnabled(int box, bool on) override { checkEnabled[box] = on; }
  void SetLocalAddressVisible(bool on) override { addressVisible = on; }
  void SetPowerNote(const std::string& text) override { powerNote = text; }
  void SetSaverEntries(const std::vector<std::string>& entries, int selected) override {
    savers = entries;
    saver = selected;
  }
  // A selection of -1 reads as empty text. Otherwise at() throws if the index lies outside the
  // list.
  std::string SaverText() const override { return saver < 0 ? "" : savers.at(saver); }
  void SetFreeSpaceText(const std::string& text) override { freeSpace = text; }
  MsgBoxResult MessageBox(const std::string& text, MsgBoxStyle style) override {
    messages.emplace_back(text, style);
    // With no queued answer every prompt gets No, which keeps the dialog open.
    if (answers.empty()) return MsgBoxResult::kNo;
    const MsgBoxResult answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Close() override { closed = true; }
};

// Stands in for the remote listener. Listen sets State to 2 and Close sets it back to 0, and every
// call is logged in order.
class FakeListener : public ListenerControl {
 public:
  int state = 0;
  std::vector<std::string> calls;
  // Shown in text box 6 once a password is set, as LoadShowsTheWatchsValues checks.
  std::string LocalIP() const override { return "192.0.2.7"; }
  int State() const override { return state; }
  void Bind() override { calls.push_back("Bind"); }
  void Listen() override {
    calls.push_back("Listen");
    state = 2;
  }
  void Close() override {
    calls.push_back("Close");
    state = 0;
  }
};

// Power host whose standby note and current saver each test sets. Every ApplyAPM value is
// recorded.
class FakePower : public PowerAndSavers {
 public:
  StandbyNote note{kStandbyUnreadable, false};
  std::string saver;  // the watch's SAVER when the list is read
  std::vector<int> applied;
  StandbyNote ReadStandbyNote() const override { return note; }
  ScreenSaverList ScreenSavers() const override {
    // Entry 0 is the no-saver choice. The selection stays 0 unless an entry equals saver; for
    // example, saver "Blank" gives 1.
    ScreenSaverList list{{kNoScreenSaver, "Blank", "Lock.screen"}, 0};
    for (std::size_t i = 0; i < list.entries.size(); ++i)
      if (list.entries[i] == saver) list.selected = static_cast<int>(i);
    return list;
  }
  void ApplyAPM(int apm) override { applied.push_back(apm); }
};

class ConfigurationTest : public WatchTest {
 protected:
  void Open() {
    // A clean view per Open means a second Open in the same test starts with no messages and
    // closed false. The listener and power keep their state across Opens.
    view = FakeConfigurationView{};
    model =
        std::make_unique<Configuration>(view, E(), h.kelvra, h.store, h.system, &listener, power);
    model->Form_Load();
  }
  // A folder of the test that exists.
  std::string Folder(const char* name) {
    fs::create_directories(h.folder.Path() / name);
    return (h.folder.Path() / name).string();
  }

  FakeConfigurationView view;
  FakeListener listener;
  FakePower power;
  std::unique_ptr<Configuration> model;
};

TEST_F(ConfigurationTest, LoadShowsTheWatchsValues) {
  // Makes the second saver entry the current one, so Load should select index 1.
  power.saver = "Blank";
  Open();
  EXPECT_EQ(view.texts[1], S().VidPath);
  // Box 4 holds the low-space limit in MB and the slider holds the frame rate; 20 and 5 are their
  // starting values.
  EXPECT_EQ(view.texts[4], "20");
  EXPECT_EQ(view.slider, 5);
  EXPECT_EQ(view.sliderTip, "5 fps");
  EXPECT_TRUE(view.sliderEnabled);
  EXPECT_FALSE(view.addressVisible);  // no password when opened
  EXPECT_TRUE(view.checks[1]);
  EXPECT_FALSE(view.checks[2]);
  EXPECT_EQ(view.powerNote, "Cannot read Power Management settings.");
  EXPECT_FALSE(view.checkEnabled[2]);
  EXPECT_EQ(view.saver, 1);
  // rfind at position 0 matches only a prefix. The fake reports 100000 MB free, and the text goes
  // on past that number.
  EXPECT_EQ(view.freeSpace.rfind("Free space on selected drive is 100000", 0), 0u)
      << view.freeSpace;

  // A readable note is shown as given and enables check box 2, Suspend Power Management.
  power.note = {"Standby after 15 minutes.", true};
  // With a password set, Load shows it in box 5 and the listener's address in box 6, which becomes
  // visible.
  S().RemotePW = "Secret1";
  Open();
  EXPECT_EQ(view.powerNote, "Standby after 15 minutes.");
  EXPECT_TRUE(view.checkEnabled[2]);
  EXPECT_TRUE(view.addressVisible);
  EXPECT_EQ(view.texts[5], "Secret1");
  EXPECT_EQ(view.texts[6], "192.0.2.7");
}

TEST_F(ConfigurationTest, AFolderThatIsNotThereOrIsAFileIsRefused) {
  Open();
  // Writes a plain file so that one candidate path exists but is not a folder.
  std::ofstream(h.folder.Path() / "a-file") << "x";
  // The refused inputs are a missing path, a file, and blanks only.
  for (const std::string& folder : {(h.folder.Path() / "missing").string(),
                                    (h.folder.Path() / "a-file").string(), std::string("   ")}) {
    view.texts[1] = folder;
    model->Command1_Click();
    ASSERT_FALSE(view.messages.empty()) << folder;
    EXPECT_EQ(view.messages.back().first,
              "This path does not exist. Please enter a valid output directory.");
    EXPECT_EQ(view.messages.back().second, MsgBoxStyle::kExclamationOk);
    EXPECT_FALSE(view.closed);
  }
  // A refused folder stores nothing; keys never written read back as "<unset>".
  EXPECT_EQ(h.store.Value("EMail"), "<unset>");
}

TEST_F(ConfigurationTest, LowFreeSpaceAsksAndNoKeepsTheDialogOpen) {
  Open();
  // 10 MB free is below the 50 MB limit entered next, which raises the yes/no warning.
  h.system.freeMB = 10;
  view.texts[1] = Folder("low");
  // The blanks around the address are trimmed before it is taken over, as the EMail check after
  // the Yes click shows.
  view.texts[2] = "  watch@example.org ";
  view.texts[4] = "50";
  model->Command1_Click();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].first,
            "Warning: There is less diskspace available on the selected drive than the 50 MB "
            "you just entered. The program WILL NOT start capturing under these "
            "circumstances. Do you really want to continue ?");
  EXPECT_EQ(view.messages[0].second, MsgBoxStyle::kExclamationYesNo);
  // The default No answer keeps the dialog open and takes nothing over.
  EXPECT_FALSE(view.closed);
  EXPECT_EQ(S().EMail, "");

  // A queued Yes lets the same click go through, close the dialog and store the values.
  view.answers.push_back(MsgBoxResult::kYes);
  model->Command1_Click();
  EXPECT_TRUE(view.closed);
  EXPECT_EQ(power.applied, std::vector<int>{0});  // the guard asks again at once
  EXPECT_EQ(S().EMail, "watch@example.org");
  EXPECT_EQ(S().LowSpace, 50);
  EXPECT_EQ(h.store.Value("LowSpace"), "50");
  // The stored folder gains a trailing slash.
  EXPECT_EQ(h.store.Value("VidPath"), Folder("low") + "/");
}

TEST_F(ConfigurationTest, FolderAndLimitAreStoredInTheirForm) {
  struct Case {
    std::string folder;
    std::string limit;
    std::string storedFolder;
    std::string storedLimit;
  };
  const std::string plain = Folder("videos-a");
  // Each case pairs raw folder and limit text with its stored form. A trailing slash is added only
  // once and blanks are trimmed. The limit keeps only its leading number, and text without one
  // gives 0. Halves round to even.
  const Case cases[] = {
      {plain, "20", plain + "/", "20"},
      {plain + "/", "20MB", plain + "/", "20"},
      {" " + plain + " ", "x5", plain + "/", "0"},
      {plain, "2.5", plain + "/", "2"},  // a half goes to the even neighbour
      {plain, "3.5", plain + "/", "4"},
  };
  for (const Case& c : cases) {
    // Reopening per case gives each case a new view whose closed flag is false.
    Open();
    view.texts[1] = c.folder;
    view.texts[4] = c.limit;
    model->Command1_Click();
    EXPECT_TRUE(view.closed) << c.folder << " " << c.limit;
    EXPECT_EQ(h.store.Value("VidPath"), c.storedFolder);
    EXPECT_EQ(h.store.Value("LowSpace"), c.storedLimit) << c.limit;
    EXPECT_EQ(S().VidPath, c.storedFolder);
  }
}

TEST_F(ConfigurationTest, ARefusedPasswordLeavesTheValuesInEffectAndStoresNothing) {
  Open();
  view.texts[1] = Folder("pw");
  view.texts[2] = "new@example.org";
  // A blank in the password gets the invalid-characters message.
  view.texts[5] = "with blank";
  model->Command1_Click();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].first, "The password contains invalid characters.");
  EXPECT_FALSE(view.closed);
  // The address and password reach the running state even though the click is refused. Only the
  // store and the listener stay untouched.
  EXPECT_EQ(S().EMail, "new@example.org");
  EXPECT_EQ(S().RemotePW, "with blank");
  for (const char* key : {"EMail", "RemotePW", "LowSpace", "Notify"})
    EXPECT_EQ(h.store.Value(key), "<unset>") << key;
  // VidPath keeps the value the harness stored, not the new folder.
  EXPECT_EQ(h.store.Value("VidPath"), h.VidPath());
  EXPECT_TRUE(listener.calls.empty());
}

TEST_F(ConfigurationTest, APasswordOpensTheListenerAndClearingItClosesIt) {
  Open();
  view.texts[1] = Folder("remote");
  view.texts[5] = "Secret42";
  model->Command1_Click();
  // A password with the listener closed leads to Bind and then Listen, in that order.
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"Bind", "Listen"}));
  // The store keeps the encoded password, while S() keeps the clear text, as the refused-password
  // test shows.
  EXPECT_EQ(h.store.Value("RemotePW"), EncodePassword("Secret42"));

  // The listener keeps state 2 from the first click, so clearing the password reaches Close.
  Open();
  // Blanks count as no password, and the stored value becomes empty.
  view.texts[5] = "   ";
  model->Command1_Click();
  EXPECT_EQ(listener.calls.back(), "Close");
  EXPECT_EQ(h.store.Value("RemotePW"), "");
}

class NoRemoteConfigurationTest : public ConfigurationTest {
 protected:
  // Set in the constructor so it is in place before SetUp runs.
  NoRemoteConfigurationTest() { commandLine_ = "/NOREMOTE"; }
};

TEST_F(NoRemoteConfigurationTest, APasswordIsStoredButTheListenerStaysClosed) {
  Open();
  view.texts[5] = "Secret42";
  model->Command1_Click();
  EXPECT_TRUE(view.closed);
  EXPECT_EQ(h.store.Value("RemotePW"), EncodePassword("Secret42"));
  // The password is still encoded and stored, but with /NOREMOTE neither Bind nor Listen is
  // called.
  EXPECT_TRUE(listener.calls.empty());
}

TEST_F(ConfigurationTest, WhileCapturingTheSliderIsOffAndTheRateStays) {
  SwitchOn();
  StartRecording();
  // While recording, Load disables the slider and OK ignores the slider's value.
  Open();
  EXPECT_FALSE(view.sliderEnabled);
  view.slider = 20;
  model->Command1_Click();
  EXPECT_EQ(h.kelvra.FrameRate(), 5);
  EXPECT_EQ(h.store.Value("CaptureFPS"), "5");

  // After Suspend, a new Open enables the slider and OK takes its value over.
  M().mnuSuspend_Click();
  Open();
  EXPECT_TRUE(view.sliderEnabled);
  view.slider = 20;
  // The fake's slider was set directly, so the change handler is called by hand to refresh the
  // tooltip.
  model->Slider1_Change();
  EXPECT_EQ(view.sliderTip, "20 fps");
  model->Command1_Click();
  EXPECT_EQ(h.kelvra.FrameRate(), 20);
  EXPECT_EQ(h.store.Value("CaptureFPS"), "20");
}

TEST_F(ConfigurationTest, AnUnknownSaverSelectsNoneAndCancelChangesNothing) {
  // A saver name missing from the list leaves selection 0, the no-saver entry.
  power.saver = "Gone";
  Open();
  EXPECT_EQ(view.saver, 0);
  view.texts[2] = "someone@example.org";
  model->Command2_Click();
  EXPECT_TRUE(view.closed);
  EXPECT_EQ(S().EMail, "");
  EXPECT_EQ(h.store.Value("EMail"), "<unset>");

  Open();
  model->Command1_Click();
  // OK stores the selected entry's text, here the no-saver caption, both in the store and in S().
  EXPECT_EQ(h.store.Value("Saver"), "--- Do not enable a screen saver ---");
  EXPECT_EQ(S().SAVER, "--- Do not enable a screen saver ---");
}

// A first run starts with the defaults table; OK without a change stores
// them in a form that the next start-up reads as the same watch.
TEST_F(ConfigurationTest, DefaultsTheDialogStoresReadBackAsTheSameWatch) {
  Open();
  model->Command1_Click();
  ASSERT_TRUE(view.closed);
  model.reset();
  const EngineState first = S();
  EXPECT_EQ(first.EMail, defaults::kEMail);
  EXPECT_EQ(first.SMTPServer, defaults::kSMTPServer);
  EXPECT_EQ(first.LowSpace, defaults::kLowSpace);
  EXPECT_EQ(first.RemotePW, defaults::kRemotePW);
  EXPECT_EQ(first.Notify, defaults::kNotify);
  EXPECT_EQ(first.APM, defaults::kAPM);

  // A new form and Start read the store back as a fresh start would. Each value must match what OK
  // wrote.
  h.form = FakeForm();
  h.Start();
  E().Form_Load();
  EXPECT_EQ(S().VidPath, first.VidPath);
  EXPECT_EQ(S().EMail, first.EMail);
  EXPECT_EQ(S().SMTPServer, first.SMTPServer);
  EXPECT_EQ(S().LowSpace, first.LowSpace);
  EXPECT_EQ(S().RemotePW, first.RemotePW);
  EXPECT_EQ(S().Notify, first.Notify);
  EXPECT_EQ(S().APM, first.APM);
  EXPECT_EQ(h.kelvra.FrameRate(), defaults::kCaptureFPS);
}

TEST(ConfigurationText, FreeSpaceHasOneDecimalAndNumbersAreReadFromTheFront) {
  EXPECT_EQ(Configuration::FreeSpaceText(0), "Free space on selected drive is 0.0 MB");
  // One decimal, rounded: 1234.56 gives 1234.6.
  EXPECT_EQ(Configuration::FreeSpaceText(1234.56), "Free space on selected drive is 1234.6 MB");
  struct Case {
    const char* text;
    double value;
  };
  // Leading blanks are skipped and only the number at the front counts: "20MB" gives 20 and "1.5x"
  // gives 1.5. Text that does not start with a number, such as "MB", "" or ".", gives 0.
  for (const Case c : {Case{"20", 20}, Case{"20MB", 20}, Case{" 7", 7}, Case{"-3", -3},
                       Case{"1.5x", 1.5}, Case{"MB", 0}, Case{"", 0}, Case{".", 0}})
    EXPECT_DOUBLE_EQ(Configuration::LeadingNumber(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace orvantix::tests
