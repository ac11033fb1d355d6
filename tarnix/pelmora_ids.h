// Pelmora's public identity: how a client finds it (identifier, class id,
// library), the dispatch ids of its members and events, its enumerations
// and the numbers of its errors. A client needs only this header; it never
// links the library.
#pragma once

#include <cstdint>

#include "platform/automation/dispatch.h"

namespace tarnix {

using platform::automation::DispId;

inline constexpr const char* kPelmoraProgId = "Tarnix.Pelmora";
inline constexpr const char* kPelmoraClassId = "{6B1D52E0-3C7A-4F0E-9A41-7C2F5D8E1A01}";
inline constexpr const char* kTarnixLibrary = "libtarnix.so";

namespace dispid {
inline constexpr DispId kRecipients = 0x68030000;
inline constexpr DispId kAttachments = 0x68030001;
inline constexpr DispId kMessageSubject = 0x68030002;
inline constexpr DispId kMessageBody = 0x68030003;
inline constexpr DispId kSenderEmailAddress = 0x68030004;
inline constexpr DispId kSenderName = 0x68030005;
inline constexpr DispId kTimeout = 0x68030006;
inline constexpr DispId kServer = 0x68030007;
inline constexpr DispId kPort = 0x68030008;
inline constexpr DispId kMessageMimeType = 0x68030016;
inline constexpr DispId kRecipientsCC = 0x68030017;
inline constexpr DispId kReplyEmailAddress = 0x68030018;

inline constexpr DispId kAbout = -552;
inline constexpr DispId kSendMail = 0x60030009;
inline constexpr DispId kConnect = 0x60030010;
inline constexpr DispId kDisconnect = 0x60030015;
}  // namespace dispid

// Ids of the source interface; every parameter is passed by reference.
namespace event {
inline constexpr DispId kConnected = 1;
inline constexpr DispId kDisconnected = 2;
inline constexpr DispId kError = 3;  // Number, Description, ServerResponse
inline constexpr DispId kMailSendComplete = 4;
inline constexpr DispId kStatusChange = 5;      // CurrentStatus
inline constexpr DispId kInvalidRecipient = 6;  // EmailAddress, ServerResponse, Reset
inline constexpr DispId kMessageProgress = 7;   // MessageBytesSent, TotalMessageSize,
                                                // CurrentAttachmentFilename
}  // namespace event

// The enumerations keep their published names.
// NOLINTBEGIN(readability-identifier-naming)
enum Pelmora_Status : std::int32_t {
  PelmoraStatus_Closed = 0,
  PelmoraStatus_Closing = 1,
  PelmoraStatus_Connecting = 2,
  PelmoraStatus_Connected = 3,
};

enum Pelmora_Error : std::int32_t {
  PelmoraError_NoServerSpecified = static_cast<std::int32_t>(0x80040001),
  PelmoraError_NoRecipientsSpecified = static_cast<std::int32_t>(0x80040002),
  PelmoraError_NoSenderEmailSpecified = static_cast<std::int32_t>(0x80040003),
  PelmoraError_NotConnected = static_cast<std::int32_t>(0x80040004),
  PelmoraError_AlreadyConnected = static_cast<std::int32_t>(0x80040005),
  PelmoraError_InvalidResponse = static_cast<std::int32_t>(0x80040006),
};
// NOLINTEND(readability-identifier-naming)

}  // namespace tarnix
