// pelmora-send: sends one mail through the Pelmora control, created by its
// identifier, and prints every event as it arrives. A starting point for
// programs that use the control.
//
// Exit status: 0 after MailSendComplete, 1 after Error (or a connection
// that ended without either), 2 for bad arguments.
#include <QCoreApplication>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <system_error>
#include <tuple>

#include "platform/automation/automation_error.h"
#include "platform/automation/component_registry.h"
#include "platform/automation/event_sinks.h"
#include "platform/system/file_reader.h"
#include "tarnix/pelmora_ids.h"

namespace {

namespace automation = platform::automation;
using automation::Variant;

constexpr const char* kUsage =
    "usage: pelmora-send --server HOST [--port N] --from ADDR [--name TEXT] --to LIST\n"
    "                    [--cc LIST] [--reply-to ADDR] --subject TEXT [--mime TYPE]\n"
    "                    --body FILE [--attach LIST] [--timeout S]\n"
    "  FILE: a regular file of at most 64 MiB\n"
    "  LIST: entries separated by \";\"; --attach entries may end in \"|type\"\n";

// The body goes whole into a property: a regular file, at most as large as
// the control takes an attachment.
constexpr std::uint64_t kMaxBodyBytes = 64 << 20;

// Reports a bad argument with the usage text and gives exit status 2.
int Usage(const std::string& problem) {
  std::cerr << "pelmora-send: " << problem << "\n" << kUsage;
  return 2;
}

// Any status the control might add prints as "?".
const char* StatusName(std::int32_t status) {
  switch (status) {
    case tarnix::PelmoraStatus_Closed:
      return "Closed";
    case tarnix::PelmoraStatus_Closing:
      return "Closing";
    case tarnix::PelmoraStatus_Connecting:
      return "Connecting";
    case tarnix::PelmoraStatus_Connected:
      return "Connected";
    default:
      return "?";
  }
}

// What the client learns from the control's events.
struct Outcome {
  // Set by MailSendComplete unless an Error came first, so complete and failed never both hold.
  bool complete = false;
  bool failed = false;
  bool connected = false;
  // The connection ended: an Error, Disconnected, or a StatusChange to Closed.
  bool finished = false;
};

// Reads each event's arguments by position, as the control passes them. Events not listed print
// nothing.
void PrintEvent(automation::DispId id, std::span<Variant> args) {
  switch (id) {
    case tarnix::event::kConnected:
      std::printf("Connected\n");
      break;
    case tarnix::event::kDisconnected:
      std::printf("Disconnected\n");
      break;
    case tarnix::event::kError:
      std::printf("Error %d %s | %s\n", args[0].ToInt32(), args[1].ToString().c_str(),
                  args[2].ToString().c_str());
      break;
    case tarnix::event::kMailSendComplete:
      std::printf("MailSendComplete\n");
      break;
    case tarnix::event::kStatusChange:
      std::printf("StatusChange %s\n", StatusName(args[0].ToInt32()));
      break;
    case tarnix::event::kInvalidRecipient:
      std::printf("InvalidRecipient %s | %s\n", args[0].ToString().c_str(),
                  args[1].ToString().c_str());
      break;
    case tarnix::event::kMessageProgress:
      std::printf("MessageProgress %d of %d %s\n", args[0].ToInt32(), args[1].ToInt32(),
                  args[2].ToString().c_str());
      break;
    default:
      break;
  }
  // Flushed after each event, so a pipe sees each line as it arrives.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Only the keys count: they are the options that take a value.
  const std::map<std::string, std::string> known = {
      {"--server", ""}, {"--port", ""}, {"--from", ""},     {"--name", ""},
      {"--to", ""},     {"--cc", ""},   {"--reply-to", ""}, {"--subject", ""},
      {"--mime", ""},   {"--body", ""}, {"--attach", ""},   {"--timeout", ""}};
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help" || name == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (!known.contains(name)) return Usage("unknown argument " + name);
    if (i + 1 >= argc) return Usage(name + " needs a value");
    // The next argument is always taken as the value, even if it starts with "--". A repeated
    // option keeps its last value.
    options[name] = argv[++i];
  }
  for (const char* required : {"--server", "--from", "--to", "--subject", "--body"}) {
    if (!options.contains(required)) return Usage(std::string(required) + " is required");
  }
  // Each entry is an option with its inclusive range, and absent options are skipped.
  for (const auto& [name, low, high] :
       {std::tuple{"--port", 1L, 65535L}, std::tuple{"--timeout", 0L, 32767L}}) {
    if (!options.contains(name)) continue;
    char* end = nullptr;
    // strtol stops at the first non-digit. The end check rejects "12x" and the empty check rejects
    // "". An overflowing value, clamped to LONG_MAX, exceeds the range. For example, --port 0
    // fails with "takes a number from 1 to 65535".
    const long value = std::strtol(options[name].c_str(), &end, 10);
    if (options[name].empty() || *end != '\0' || value < low || value > high) {
      return Usage(std::string(name) + " takes a number from " + std::to_string(low) + " to " +
                   std::to_string(high));
    }
  }
  std::string body;
  // A folder or FIFO is refused as not a regular file. A body over kMaxBodyBytes is refused as
  // "larger than 67108864 bytes".
  if (const std::error_code error =
          platform::system::ReadFile(options["--body"], kMaxBodyBytes, body)) {
    return Usage("cannot read " + options["--body"] + ": " + error.message());
  }

  // The registry, and the libraries it loads, outlive the application:
  // notifications the control's sockets posted are still queued when the
  // mail ends, and the application's end deletes them with their code.
  automation::ComponentRegistry registry;
  QCoreApplication app(argc, argv);
  // Registering lets CreateObject below find the control by its identifier.
  registry.RegisterServer(tarnix::kPelmoraProgId, tarnix::kPelmoraClassId, tarnix::kTarnixLibrary);
  Outcome outcome;
  try {
    automation::Ref<automation::IDispatch> control = registry.CreateObject(tarnix::kPelmoraProgId);
    namespace id = tarnix::dispid;
    using automation::PutProperty;
    // Reading an absent optional option through operator[] yields an empty string, so every
    // optional text property is set, to empty when not given.
    PutProperty(*control, id::kServer, options["--server"]);
    // Port and timeout are set only when given, as strings, and are otherwise left untouched.
    if (options.contains("--port")) PutProperty(*control, id::kPort, Variant(options["--port"]));
    if (options.contains("--timeout")) {
      PutProperty(*control, id::kTimeout, Variant(options["--timeout"]));
    }
    PutProperty(*control, id::kSenderEmailAddress, options["--from"]);
    PutProperty(*control, id::kSenderName, options["--name"]);
    PutProperty(*control, id::kRecipients, options["--to"]);
    PutProperty(*control, id::kRecipientsCC, options["--cc"]);
    PutProperty(*control, id::kReplyEmailAddress, options["--reply-to"]);
    PutProperty(*control, id::kMessageSubject, options["--subject"]);
    PutProperty(*control, id::kMessageMimeType, options["--mime"]);
    PutProperty(*control, id::kMessageBody, body);
    PutProperty(*control, id::kAttachments, options["--attach"]);

    // Subscribed before Connect, so that no event is missed.
    auto events = QueryInterface<automation::IEventSource>(control);
    const std::uint32_t cookie =
        events->Advise(automation::MakeEventSink([&](automation::DispId event, auto args) {
          PrintEvent(event, args);
          // The sink only records what happened; the wait loop and the exit status read the flags.
          if (event == tarnix::event::kConnected) outcome.connected = true;
          if (event == tarnix::event::kMailSendComplete && !outcome.failed) outcome.complete = true;
          if (event == tarnix::event::kError && !outcome.complete) outcome.failed = true;
          // Any of these ends the wait for a connection.
          if (event == tarnix::event::kError || event == tarnix::event::kDisconnected ||
              (event == tarnix::event::kStatusChange &&
               args[0].ToInt32() == tarnix::PelmoraStatus_Closed)) {
            outcome.finished = true;
          }
        }));
    automation::CallMethod(*control, id::kConnect);
    // Connected (or a failure) arrives by event while the loop runs.
    while (!outcome.connected && !outcome.finished) {
      // Waits up to 50 ms for events each time round, so the flags are rechecked.
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // Without a connection, SendMail is not called and the exit status is 1.
    if (outcome.connected) {
      automation::CallMethod(*control, id::kSendMail);
      automation::CallMethod(*control, id::kDisconnect);
    }
    // Ends the subscription before the control goes out of scope.
    events->Unadvise(cookie);
  } catch (const automation::AutomationError& e) {
    // Any call that fails raises this and skips the rest, so a failed property or Connect also
    // gives status 1.
    std::printf("Error %d %s\n", e.Number(), e.Description().c_str());
    return 1;
  }
  // Status 0 comes only after MailSendComplete with no earlier Error.
  return outcome.complete ? 0 : 1;
}
