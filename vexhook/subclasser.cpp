/*
 * Keeps one subscription's message filter: either all messages, or a list without duplicates
 * searched linearly.
 */
#include "vexhook/subclasser.h"

#include <algorithm>

namespace vexhook {

void Subclasser::SetSubclassAllMessages(bool allMessages) {
  allMessages_ = allMessages;
  // After true then false, the list is therefore empty rather than the one from before.
  if (allMessages) messages_.clear();
}

bool Subclasser::MessageIsSubclassed(std::int32_t message) const {
  return allMessages_ || std::find(messages_.begin(), messages_.end(), message) != messages_.end();
}

void Subclasser::AddMessage(std::int32_t message) {
  if (allMessages_) return;
  if (std::find(messages_.begin(), messages_.end(), message) == messages_.end())
    messages_.push_back(message);
}

void Subclasser::RemoveMessage(std::int32_t message) {
  if (allMessages_) return;
  std::erase(messages_, message);
}

MessageList Subclasser::SubclassedMessages() const {
  // An empty list gives the number 0 rather than an empty vector.
  if (messages_.empty()) return std::int32_t{0};
  return messages_;
}

}  // namespace vexhook
