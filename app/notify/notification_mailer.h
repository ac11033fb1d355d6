// The mail after each recording: an HTML note naming the camera and the
// recording's times, with the snapshot as a JPEG, sent through a Pelmora
// control created by identifier for this one mail and removed when it is
// through. Nothing waits: the control's events finish the mail.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/engine/engine.h"
#include "app/engine/notification_mail.h"
#include "app/imaging/jpeg_export.h"
#include "platform/automation/control_collection.h"
#include "platform/automation/dispatch.h"

namespace orvantix {

// `SMTPServer` as written: "host", "host:port" or "[address]:port".
struct MailServerAddress {
  std::string host;
  std::optional<std::int32_t> port;  // none: the control's default
};
MailServerAddress SplitMailServer(std::string_view server);

class NotificationMailer final : public NotificationMail {
 public:
  static constexpr const char* kControlName = "SMTP";

  NotificationMailer(Engine& engine, platform::automation::ControlCollection& controls);
  ~NotificationMailer() override;
  NotificationMailer(const NotificationMailer&) = delete;
  NotificationMailer& operator=(const NotificationMailer&) = delete;

  void SendMail(const std::string& startTime) override;

  // The control of the last mail; it stays after its removal from the
  // collection until the next mail replaces it.
  platform::automation::IDispatch* SMTP() const { return smtp_.Get(); }

  // The control's events
  void SMTP_Connected();
  void SMTP_MailSendComplete();
  void SMTP_Error(std::int32_t number, const std::string& description,
                  const std::string& serverResponse);

 private:
  std::string MessageBody(const std::string& startTime) const;
  void Put(platform::automation::DispId id, platform::automation::Variant value);
  void ReleaseControl();
  // Disconnects, removes the control and hands the outcome to the engine,
  // once per mail.
  void Finish(bool sent, const std::string& description);

  Engine& engine_;
  platform::automation::ControlCollection& controls_;
  SnapshotExport export_;
  platform::automation::Ref<platform::automation::IDispatch> smtp_;
  std::uint32_t sinkCookie_ = 0;
  std::uint64_t mailNumber_ = 0;  // events of an earlier control are stale
  bool underWay_ = false;
};

}  // namespace orvantix
