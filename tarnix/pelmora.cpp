/*
 * Implements the mail control's automation object. GetIdOfName maps member names to dispatch ids,
 * and Invoke checks the call kind and argument count before routing to a method, a property read
 * or a property write. Property writes notify the property-notify sink. The same properties are
 * saved to and loaded from a property bag under fixed keys. Events go to every advised sink
 * through the Raise helpers. The module's instance count limits how many instances work: past
 * kMaxInstances, an instance is built uninitialised and every method except About raises an error.
 * Reference counting deletes the object when the count reaches zero.
 */
#include "tarnix/pelmora.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <limits>

#include "platform/automation/automation_error.h"
#include "tarnix/notice_box.h"

namespace tarnix {

using automation::AutomationError;
using automation::InvokeKind;
using automation::Variant;

namespace {

// The source named in every automation error thrown from this file.
constexpr const char* kSource = "Tarnix.Pelmora";
constexpr const char* kLimitMessage =
    "Maximum number of Quorisend objects has been reached.  Please remove one of the objects";
// The cast keeps the bit pattern, giving a negative 32-bit error number.
constexpr std::int32_t kNotInitialised = static_cast<std::int32_t>(0x80004005);

struct Member {
  const char* name;
  DispId id;
};

// GetIdOfName and the known-member check in Invoke both search this table.
constexpr std::array kMembers = {
    Member{"About", dispid::kAbout},
    Member{"SendMail", dispid::kSendMail},
    Member{"Connect", dispid::kConnect},
    Member{"Disconnect", dispid::kDisconnect},
    Member{"Port", dispid::kPort},
    Member{"Server", dispid::kServer},
    Member{"Timeout", dispid::kTimeout},
    Member{"SenderName", dispid::kSenderName},
    Member{"SenderEmailAddress", dispid::kSenderEmailAddress},
    Member{"MessageBody", dispid::kMessageBody},
    Member{"MessageSubject", dispid::kMessageSubject},
    Member{"Attachments", dispid::kAttachments},
    Member{"Recipients", dispid::kRecipients},
    Member{"ReplyEmailAddress", dispid::kReplyEmailAddress},
    Member{"RecipientsCC", dispid::kRecipientsCC},
    Member{"MessageMimeType", dispid::kMessageMimeType},
};

// These four ids are called as methods; every other known id is a property.
bool IsMethod(DispId id) {
  return id == dispid::kAbout || id == dispid::kSendMail || id == dispid::kConnect ||
         id == dispid::kDisconnect;
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Event arguments are 32-bit, so larger counts are capped: 3,000,000,000 becomes 2,147,483,647.
std::int32_t Clamp32(std::int64_t value) {
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

Pelmora::Pelmora(TarnixModule& module) : module_(module) {
  ++module_.instanceCount;
  // The count is raised even when over the limit, so the destructor's decrement balances it; such
  // an instance keeps initialized_ false.
  if (module_.instanceCount > kMaxInstances) {
    ShowCriticalMessage(kLimitMessage);
    return;
  }
  initialized_ = true;
  chunkSize_ = 4096;
}

Pelmora::~Pelmora() {
  // The end of an instance raises no events.
  sinks_.Clear();
  if (socket_) socket_->Close();
  socket_.reset();
  socketsStarted_ = false;
  Unhook();
  --module_.instanceCount;
}

std::uint32_t Pelmora::Release() {
  // The decremented count is kept in a local, because after delete this no member may be read.
  const std::uint32_t left = --refCount_;
  if (left == 0) delete this;
  return left;
}

void* Pelmora::QueryInterface(automation::InterfaceId iid) {
  void* found = nullptr;
  // IUnknown and IDispatch return the same pointer; a reference is added only when an interface is
  // found, and nullptr is returned otherwise.
  if (iid == automation::IUnknown::kIid || iid == automation::IDispatch::kIid) {
    found = static_cast<automation::IDispatch*>(this);
  } else if (iid == automation::IEventSource::kIid) {
    found = static_cast<automation::IEventSource*>(this);
  } else if (iid == automation::IPersistPropertyBag::kIid) {
    found = static_cast<automation::IPersistPropertyBag*>(this);
  } else if (iid == automation::IPropertyNotifySource::kIid) {
    found = static_cast<automation::IPropertyNotifySource*>(this);
  }
  if (found != nullptr) AddRef();
  return found;
}

DispId Pelmora::GetIdOfName(std::string_view name) {
  for (const Member& member : kMembers) {
    // The lengths are compared first, so strncasecmp, bounded by the size, never reads past a
    // string_view without a terminator; "port" matches "Port".
    if (std::string_view(member.name).size() == name.size() &&
        ::strncasecmp(member.name, name.data(), name.size()) == 0) {
      return member.id;
    }
  }
  throw AutomationError(automation::kUnknownName, kSource, "Unknown name " + std::string(name));
}

Variant Pelmora::Invoke(DispId id, InvokeKind kind, std::span<Variant> args) {
  // Event handlers may drop the client's last reference while a call runs.
  const automation::Ref<Pelmora> keepAlive = automation::Ref<Pelmora>::Share(this);
  // A method must be called as a method with no arguments.
  if (IsMethod(id)) {
    if (kind != InvokeKind::kMethod) {
      throw AutomationError(automation::kMemberNotFound, kSource, "Member not found");
    }
    if (!args.empty()) {
      throw AutomationError(automation::kBadParamCount, kSource, "Invalid number of parameters");
    }
    CallMethod(id);
    return {};
  }
  const bool known =
      std::any_of(kMembers.begin(), kMembers.end(), [id](const Member& m) { return m.id == id; });
  // A known property called as a method is rejected the same way as an unknown id.
  if (!known || kind == InvokeKind::kMethod) {
    throw AutomationError(automation::kMemberNotFound, kSource, "Member not found");
  }
  if (kind == InvokeKind::kPropertyGet) {
    if (!args.empty()) {
      throw AutomationError(automation::kBadParamCount, kSource, "Invalid number of parameters");
    }
    return GetProperty(id);
  }
  // Any kind other than a property get is a write and needs exactly one argument.
  if (args.size() != 1) {
    throw AutomationError(automation::kBadParamCount, kSource, "Invalid number of parameters");
  }
  PutProperty(id, args[0]);
  return {};
}

Variant Pelmora::GetProperty(DispId id) const {
  switch (id) {
    case dispid::kRecipients:
      return props_.recipients;
    case dispid::kAttachments:
      return props_.attachments;
    case dispid::kMessageSubject:
      return props_.messageSubject;
    case dispid::kMessageBody:
      return props_.messageBody;
    case dispid::kSenderEmailAddress:
      return props_.senderEmailAddress;
    case dispid::kSenderName:
      return props_.senderName;
    case dispid::kTimeout:
      return props_.timeout;
    case dispid::kServer:
      return props_.server;
    case dispid::kPort:
      return props_.port;
    case dispid::kMessageMimeType:
      return props_.messageMimeType;
    case dispid::kRecipientsCC:
      return props_.recipientsCC;
    case dispid::kReplyEmailAddress:
      return props_.replyEmailAddress;
    // Invoke only passes known property ids, so this branch is not reached from there.
    default:
      return {};
  }
}

void Pelmora::PutProperty(DispId id, const Variant& value) {
  switch (id) {
    case dispid::kRecipients:
      // Most string properties lose leading and trailing blanks; the subject and body are stored
      // as given.
      props_.recipients = Trim(value.ToString());
      break;
    case dispid::kAttachments:
      props_.attachments = Trim(value.ToString());
      break;
    case dispid::kMessageSubject:
      props_.messageSubject = value.ToString();
      break;
    case dispid::kMessageBody:
      props_.messageBody = value.ToString();
      break;
    case dispid::kSenderEmailAddress:
      props_.senderEmailAddress = Trim(value.ToString());
      break;
    case dispid::kSenderName:
      props_.senderName = Trim(value.ToString());
      break;
    case dispid::kTimeout:
      props_.timeout = value.ToInt16();
      break;
    case dispid::kServer:
      props_.server = Trim(value.ToString());
      break;
    case dispid::kPort:
      props_.port = value.ToInt32();
      break;
    case dispid::kMessageMimeType: {
      const std::string type = Trim(value.ToString());
      // An empty or all-blank type falls back to "text/plain".
      props_.messageMimeType = type.empty() ? "text/plain" : type;
      break;
    }
    case dispid::kRecipientsCC:
      props_.recipientsCC = Trim(value.ToString());
      break;
    case dispid::kReplyEmailAddress:
      props_.replyEmailAddress = Trim(value.ToString());
      break;
    default:
      return;
  }
  // The sink hears only about ids that stored a value; the default case returns before this.
  if (notifySink_) notifySink_->OnChanged(id);
}

void Pelmora::CallMethod(DispId id) {
  // About works on an instance over the limit; the other methods raise first.
  if (id == dispid::kAbout) {
    About();
    return;
  }
  // Raise throws, so the switch is not reached for an uninitialised instance.
  if (!initialized_) Raise(kNotInitialised, kLimitMessage);
  switch (id) {
    case dispid::kSendMail:
      SendMail();
      break;
    case dispid::kConnect:
      Connect();
      break;
    case dispid::kDisconnect:
      Disconnect();
      break;
    default:
      break;
  }
}

void Pelmora::Raise(std::int32_t number, const std::string& description) {
  throw AutomationError(number, kSource, description);
}

void Pelmora::About() { ShowAboutBox(); }

std::uint32_t Pelmora::Advise(automation::Ref<automation::IDispatch> sink) {
  return sinks_.Advise(std::move(sink));
}

bool Pelmora::Unadvise(std::uint32_t cookie) { return sinks_.Unadvise(cookie); }

void Pelmora::SetPropertyNotifySink(automation::Ref<automation::IPropertyNotifySink> sink) {
  notifySink_ = std::move(sink);
}

// Every property goes back to the defaults of a freshly built Properties.
void Pelmora::InitNew() { props_ = Properties(); }

// Keys, order and defaults are what saved containers hold: do not change.
void Pelmora::Save(automation::PropertyBag& bag) {
  bag.Write("Port", props_.port, std::int32_t{25});
  bag.Write("Server", props_.server, "");
  bag.Write("Timeout", props_.timeout, std::int16_t{30});
  bag.Write("SenderName", props_.senderName, "");
  bag.Write("SenderEmailAddress", props_.senderEmailAddress, "");
  bag.Write("MessageBody", props_.messageBody, "");
  bag.Write("MessageSubject", props_.messageSubject, "");
  bag.Write("Attachments", props_.attachments, "");
  bag.Write("Recipients", props_.recipients, "");
  bag.Write("RecipientsCC", props_.recipientsCC, "");
  bag.Write("MessageMimeType", props_.messageMimeType, "text/plain");
  bag.Write("ReplyEmailAddress", props_.replyEmailAddress, "");
}

// Reads the same keys with the same defaults that Save uses. Values are stored as read, without
// the trimming, the empty-type fallback or the sink notice that PutProperty applies.
void Pelmora::Load(const automation::PropertyBag& bag) {
  props_.port = bag.Read("Port", std::int32_t{25}).ToInt32();
  props_.server = bag.Read("Server", "").ToString();
  props_.timeout = bag.Read("Timeout", std::int16_t{30}).ToInt16();
  props_.senderName = bag.Read("SenderName", "").ToString();
  props_.senderEmailAddress = bag.Read("SenderEmailAddress", "").ToString();
  props_.messageBody = bag.Read("MessageBody", "").ToString();
  props_.messageSubject = bag.Read("MessageSubject", "").ToString();
  props_.attachments = bag.Read("Attachments", "").ToString();
  props_.recipients = bag.Read("Recipients", "").ToString();
  props_.recipientsCC = bag.Read("RecipientsCC", "").ToString();
  props_.messageMimeType = bag.Read("MessageMimeType", "text/plain").ToString();
  props_.replyEmailAddress = bag.Read("ReplyEmailAddress", "").ToString();
}

void Pelmora::RaiseConnected() { sinks_.Raise(event::kConnected, {}); }

void Pelmora::RaiseDisconnected() { sinks_.Raise(event::kDisconnected, {}); }

void Pelmora::RaiseError(std::int32_t number, const std::string& description,
                         const std::string& serverResponse) {
  // Argument order is number, description, then the server's response.
  std::array<Variant, 3> args = {number, description, serverResponse};
  sinks_.Raise(event::kError, args);
}

void Pelmora::RaiseMailSendComplete() { sinks_.Raise(event::kMailSendComplete, {}); }

void Pelmora::RaiseStatusChange(Pelmora_Status status) {
  std::array<Variant, 1> args = {static_cast<std::int32_t>(status)};
  sinks_.Raise(event::kStatusChange, args);
}

bool Pelmora::RaiseInvalidRecipient(const std::string& address, const std::string& serverResponse) {
  // The third argument starts false; a handler may set it, and its value after the raise is the
  // result.
  std::array<Variant, 3> args = {address, serverResponse, false};
  sinks_.Raise(event::kInvalidRecipient, args);
  try {
    return args[2].ToBool();
  } catch (const AutomationError&) {
    return false;
  }
}

void Pelmora::RaiseMessageProgress(std::int64_t sent, std::int64_t total, const std::string& file) {
  // Sent and total bytes are capped to 32 bits before they reach the sinks.
  std::array<Variant, 3> args = {Clamp32(sent), Clamp32(total), file};
  sinks_.Raise(event::kMessageProgress, args);
}

}  // namespace tarnix
