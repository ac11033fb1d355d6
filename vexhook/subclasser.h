// One implementer's subscription on one window: when it is called and for
// which messages.
#pragma once

#include <cstdint>
#include <vector>

#include "vexhook/vexhook.h"

namespace vexhook {

class Subclasser {
 public:
  // The implementer is held without keeping it alive.
  explicit Subclasser(IWindFunc* implementer) : implementer_(implementer) {}

  IWindFunc* ContainedIWindFunc() const { return implementer_; }
  void SetContainedIWindFunc(IWindFunc* implementer) { implementer_ = implementer; }
  SubclassType SubclassState() const { return state_; }
  void SetSubclassState(SubclassType state) { state_ = state; }
  bool SubclassAllMessages() const { return allMessages_; }
  // True also empties the message list; false leaves it as it is.
  void SetSubclassAllMessages(bool allMessages);

  bool MessageIsSubclassed(std::int32_t message) const;
  // Both do nothing while all messages are subscribed; a message is listed
  // once however often it is added.
  void AddMessage(std::int32_t message);
  void RemoveMessage(std::int32_t message);
  // The listed messages in the order they were added, or the number 0.
  MessageList SubclassedMessages() const;

  // Set once the subscription has left the registry, so that a dispatch
  // already under way calls it no more.
  bool Ended() const { return ended_; }
  void MarkEnded() { ended_ = true; }

 private:
  IWindFunc* implementer_;
  SubclassType state_ = vexNoSubclass;
  bool allMessages_ = false;
  std::vector<std::int32_t> messages_;
  bool ended_ = false;
};

}  // namespace vexhook
