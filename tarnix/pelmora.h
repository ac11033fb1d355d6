// Pelmora, the SMTP mail control: an invisible control that connects to an
// SMTP server, sends one MIME mail per SendMail and reports through events
// on the client's thread. Clients reach it by dispatch id (pelmora_ids.h).
// pelmora.cpp holds the surface (properties, dispatch, persistence, life),
// pelmora_connection.cpp the socket side, pelmora_send_mail.cpp the mail.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/automation/event_sinks.h"
#include "platform/automation/property_bag.h"
#include "platform/net/async_socket.h"
#include "platform/window/message_window.h"
#include "tarnix/mime/dot_stuffer.h"
#include "tarnix/pelmora_ids.h"
#include "tarnix/tarnix_module.h"

namespace tarnix {

namespace automation = platform::automation;

class Pelmora final : public automation::IDispatch,
                      public automation::IEventSource,
                      public automation::IPersistPropertyBag,
                      public automation::IPropertyNotifySource {
 public:
  explicit Pelmora(TarnixModule& module);
  ~Pelmora();
  Pelmora(const Pelmora&) = delete;
  Pelmora& operator=(const Pelmora&) = delete;

  std::uint32_t AddRef() override { return ++refCount_; }
  std::uint32_t Release() override;
  void* QueryInterface(automation::InterfaceId iid) override;

  automation::Variant Invoke(DispId id, automation::InvokeKind kind,
                             std::span<automation::Variant> args) override;
  DispId GetIdOfName(std::string_view name) override;

  std::uint32_t Advise(automation::Ref<automation::IDispatch> sink) override;
  bool Unadvise(std::uint32_t cookie) override;

  void InitNew() override;
  void Load(const automation::PropertyBag& bag) override;
  void Save(automation::PropertyBag& bag) override;

  void SetPropertyNotifySink(automation::Ref<automation::IPropertyNotifySink> sink) override;

  // One socket notification, from the hooked window procedure.
  void OnSocketEvent(std::uintptr_t socket, std::uint16_t event, int error);

 private:
  struct Properties {
    std::string recipients;
    std::string attachments;
    std::string messageSubject;
    std::string messageBody;
    std::string senderEmailAddress;
    std::string senderName;
    std::int16_t timeout = 30;
    std::string server;
    std::int32_t port = 25;
    std::string messageMimeType = "text/plain";
    std::string recipientsCC;
    std::string replyEmailAddress;
  };

  automation::Variant GetProperty(DispId id) const;
  void PutProperty(DispId id, const automation::Variant& value);
  void CallMethod(DispId id);
  [[noreturn]] void Raise(std::int32_t number, const std::string& description);

  // Events.
  void RaiseConnected();
  void RaiseDisconnected();
  void RaiseError(std::int32_t number, const std::string& description,
                  const std::string& serverResponse);
  void RaiseMailSendComplete();
  void RaiseStatusChange(Pelmora_Status status);
  bool RaiseInvalidRecipient(const std::string& address, const std::string& serverResponse);
  void RaiseMessageProgress(std::int64_t sent, std::int64_t total, const std::string& file);

  // The socket side.
  void About();
  void Connect();
  void Disconnect();
  std::string WaitForReply();
  int SendText(std::string_view text);
  int SendPiece(std::string_view piece);
  void CloseConnection();
  void ReadReply();
  bool HasSocket() const { return socket_ != nullptr; }
  void Unhook();

  // The mail.
  void SendMail();
  void RunSendMail();
  // A command: clears the reply, sends the line, waits; the reply code, or
  // nullopt when SendMail must end quietly.
  std::optional<std::string> Command(const std::string& line);
  // Sends part of the mail data; false when SendMail must end quietly.
  bool SendData(DotStuffer& stuffer, std::string_view text);
  void ProtocolFailure();

  TarnixModule& module_;
  std::uint32_t refCount_ = 1;
  bool initialized_ = false;

  Properties props_;
  automation::EventSinks sinks_;
  automation::Ref<automation::IPropertyNotifySink> notifySink_;
  platform::window::MessageWindow window_;

  std::unique_ptr<platform::net::AsyncSocket> socket_;  // socketHandle; null for none
  bool connected_ = false;
  bool socketsStarted_ = false;
  bool writeReady_ = false;
  bool heloDone_ = false;
  bool errorReported_ = false;
  bool sending_ = false;
  bool abortRequested_ = false;
  bool mailInProgress_ = false;
  std::string lastReply_;
  // Reads of a reply that is not complete yet.
  std::string partialReply_;
  std::int32_t chunkSize_ = 4096;
};

}  // namespace tarnix
