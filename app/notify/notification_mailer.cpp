/*
 * Sends a recording notice by mail through an automation mail control created afresh for each
 * mail. SendMail replaces any earlier control, registers an event sink, sets the server, message
 * and attachment properties and calls Connect. The Connected event then calls SendMail on the
 * control, and MailSendComplete or Error end the mail through Finish, which reports once to the
 * engine. mailNumber_ tags each sink so events from an earlier control are ignored.
 */
#include "app/notify/notification_mailer.h"

#include <algorithm>
#include <cctype>

#include "platform/automation/automation_error.h"
#include "platform/automation/event_sinks.h"
#include "tarnix/pelmora_ids.h"

namespace orvantix {

namespace automation = platform::automation;

namespace {

constexpr const char* kContext = "SendMail";
constexpr const char* kVersion = "1.0";

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

// Examples: "[::1]:25" gives host "::1" and port 25; "[::1]" gives no port; "mail:587" gives
// "mail" and 587; "fe80::1", "mail:" and "mail:x" stay whole with no port.
MailServerAddress SplitMailServer(std::string_view server) {
  // "[address]:port" for addresses that hold colons themselves.
  if (server.starts_with('[')) {
    const auto close = server.find(']');
    if (close != std::string_view::npos) {
      const std::string_view rest = server.substr(close + 1);
      const std::string host(server.substr(1, close - 1));
      if (rest.empty()) return {host, std::nullopt};
      if (rest.starts_with(':') && AllDigits(rest.substr(1)) && rest.size() <= 6)
        return {host, std::stoi(std::string(rest.substr(1)))};
    }
    // An unclosed bracket, or text after "]" that is not a port, keeps the whole string as host.
    return {std::string(server), std::nullopt};
  }
  // One colon only: a bare IPv6 address keeps its colons as a host.
  const auto colon = server.find(':');
  if (colon == std::string_view::npos || server.find(':', colon + 1) != std::string_view::npos)
    return {std::string(server), std::nullopt};
  const std::string_view port = server.substr(colon + 1);
  // Five digits at most, so the number cannot overflow; the control
  // refuses one outside 1-65535 itself.
  if (!AllDigits(port) || port.size() > 5) return {std::string(server), std::nullopt};
  return {std::string(server.substr(0, colon)), std::stoi(std::string(port))};
}

NotificationMailer::NotificationMailer(Engine& engine, automation::ControlCollection& controls)
    : engine_(engine),
      controls_(controls),
      export_([&engine](const std::string& context, const std::string& step) {
        engine.Trace(context, step);
      }) {}

NotificationMailer::~NotificationMailer() {
  ReleaseControl();
  // Released first so the sink is unadvised while the control still exists, then removed from the
  // collection.
  if (controls_.Item(kControlName)) controls_.Remove(kControlName);
}

void NotificationMailer::SendMail(const std::string& startTime) {
  const EngineState& state = engine_.State();
  engine_.Trace(kContext, "Step 1");
  // The engine has set Mailing, and shown it, before the call.

  // The previous control is no longer running any of its methods now.
  ReleaseControl();
  if (controls_.Item(kControlName)) controls_.Remove(kControlName);
  // A new number for this mail; the sink compares it on each event, so late events from a replaced
  // control do nothing.
  ++mailNumber_;
  underWay_ = true;

  try {
    smtp_ = controls_.Add(tarnix::kPelmoraProgId, kControlName);
    auto source = automation::QueryInterface<automation::IEventSource>(smtp_);
    if (!source)
      throw automation::AutomationError(automation::kInvalidArgument, kContext,
                                        "The mail control raises no events.");
    const std::uint64_t mail = mailNumber_;
    sinkCookie_ = source->Advise(automation::MakeEventSink(
        [this, mail](automation::DispId id, std::span<automation::Variant> args) {
          if (mail != mailNumber_) return;
          switch (id) {
            case tarnix::event::kConnected:
              SMTP_Connected();
              break;
            case tarnix::event::kMailSendComplete:
              SMTP_MailSendComplete();
              break;
            case tarnix::event::kError:
              // Missing event arguments default to 0 or an empty string.
              SMTP_Error(args.size() > 0 ? args[0].ToInt32() : 0,
                         args.size() > 1 ? args[1].ToString() : std::string(),
                         args.size() > 2 ? args[2].ToString() : std::string());
              break;
            default:
              break;
          }
        }));

    engine_.Trace(kContext, "Step 2");
    const MailServerAddress server = SplitMailServer(state.SMTPServer);
    Put(tarnix::dispid::kServer, server.host);
    // No port property is put unless the server text carried a valid one.
    if (server.port) Put(tarnix::dispid::kPort, *server.port);
    Put(tarnix::dispid::kMessageSubject, std::string(Engine::kTitle) + " - Recording Note");
    Put(tarnix::dispid::kMessageMimeType, "text/html");
    Put(tarnix::dispid::kMessageBody, MessageBody(startTime));

    engine_.Trace(kContext, "Step 3");
    const bool picture = export_.SaveJPGPic(state.SnapshotDib, state.VidPath);
    // A failed snapshot export still sends the mail, with an empty attachment list.
    Put(tarnix::dispid::kAttachments, picture ? export_.SnapshotJpg() : std::string());
    Put(tarnix::dispid::kRecipients, state.EMail);
    Put(tarnix::dispid::kSenderEmailAddress, state.EMail);
    Put(tarnix::dispid::kSenderName, std::string(Engine::kTitle) + " (DO NOT REPLY)");

    engine_.Trace(kContext, "Step 4");
    // Connect only starts the exchange; the rest proceeds through the events handled below.
    automation::CallMethod(*smtp_, tarnix::dispid::kConnect);
  } catch (const automation::AutomationError& error) {
    // An error raised instead of reported (no control library, a refused
    // setting) must not leave the watch in MAILING for good.
    Finish(false, error.Description());
  }
}

void NotificationMailer::SMTP_Connected() {
  // After Finish, or before any mail, late events are ignored.
  if (!underWay_) return;
  engine_.Trace(kContext, "Step 5 (Connected)");
  try {
    // Errors thrown by the method end the mail here; errors reported as events go through
    // SMTP_Error.
    automation::CallMethod(*smtp_, tarnix::dispid::kSendMail);
  } catch (const automation::AutomationError& error) {
    Finish(false, error.Description());
  }
}

void NotificationMailer::SMTP_MailSendComplete() {
  if (!underWay_) return;
  engine_.Trace(kContext, "Step 6 (Send complete)");
  Finish(true, "");
}

void NotificationMailer::SMTP_Error(std::int32_t /*number*/, const std::string& description,
                                    const std::string& /*serverResponse*/) {
  if (!underWay_) return;
  engine_.Trace(kContext, "SMTP error to log");
  Finish(false, description);
}

std::string NotificationMailer::MessageBody(const std::string& startTime) const {
  const std::string camera = engine_.Status().camera;
  return "The following camera captured a video stream:<BR><BR><B>" + camera + "</B><BR>From <U>" +
         startTime + "</U> to <U>" + engine_.NowText() +
         "</U><BR><BR>Please have a look at the attached picture.<BR><BR><BR>Greetings<BR>" +
         Engine::kTitle + "<BR>Version " + kVersion + "<BR><BR>";
}

void NotificationMailer::Put(automation::DispId id, automation::Variant value) {
  automation::PutProperty(*smtp_, id, std::move(value));
}

void NotificationMailer::ReleaseControl() {
  // Unadvise needs the control, so it comes before smtp_ is reset; a zero cookie means no sink was
  // registered.
  if (smtp_ && sinkCookie_ != 0) {
    if (auto source = automation::QueryInterface<automation::IEventSource>(smtp_))
      source->Unadvise(sinkCookie_);
  }
  sinkCookie_ = 0;
  smtp_.Reset();
}

void NotificationMailer::Finish(bool sent, const std::string& description) {
  // Guarded so the engine hears one outcome per mail, even if an error event follows completion.
  if (!underWay_) return;
  underWay_ = false;
  // Runs inside the control's own methods: smtp_ keeps it alive after its
  // removal from the collection.
  if (smtp_) {
    try {
      automation::CallMethod(*smtp_, tarnix::dispid::kDisconnect);
    } catch (const automation::AutomationError&) {
      // Already closed: nothing to disconnect.
    }
  }
  // smtp_ is not reset here; the control is released at the next SendMail or in the destructor.
  if (controls_.Item(kControlName)) controls_.Remove(kControlName);
  engine_.MailFinished(sent, description);
}

}  // namespace orvantix
