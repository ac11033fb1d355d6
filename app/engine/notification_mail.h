// What the engine needs of the notification mail: one mail after each
// recording, finished later through Engine::MailFinished.
#pragma once

#include <string>

namespace orvantix {

class NotificationMail {
 public:
  virtual ~NotificationMail() = default;
  // Hands over the recording's start-time text; the mailer calls
  // Engine::MailFinished when the mail has been sent or has failed.
  virtual void SendMail(const std::string& startTime) = 0;
};

}  // namespace orvantix
