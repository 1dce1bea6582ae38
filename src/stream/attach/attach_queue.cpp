/*
 * Follows each attach request from waiting to completed to taken, and counts in `outstanding`
 * those that its key still has. Requests point into `keys_`, a map whose nodes stay put while
 * other keys come and go, so the pointers hold until CloseKey. A key may be closed only at a count
 * of zero.
 */
#include "stream/attach/attach_queue.h"

#include <algorithm>

namespace ZR::Store {

std::optional<AttachRequest> AttachQueue::OpenKey(const AttachOrder& order) {
  AttachRequest request{
      .key = nullptr, .name = order.name, .transform = order.transform, .scale = order.scale};
  // A name that came with a remote request must not begin at the root of the file system.
  if (order.requestId != 0) request.name.erase(0, request.name.find_first_not_of("/\\"));

  const AttachKeyState state{.attachKey = order.attachKey,
                             .requestId = order.requestId,
                             .hidden = order.hidden,
                             .outstanding = 1};
  const auto [key, isNew] = keys_.try_emplace(order.attachKey, state);
  if (!isNew) return std::nullopt;
  request.key = &key->second;
  return request;
}

void AttachQueue::Push(AttachRequest request, std::optional<double> priority) {
  // The counter steps down even when a priority is given. Pushes with none, 5 and none get 0, 5
  // and -2, and are served as 5, 0, -2.
  waiting_.emplace(priority.value_or(nextPriority_--), std::move(request));
}

std::optional<AttachRequest> AttachQueue::PopWaiting() {
  if (waiting_.empty()) return std::nullopt;
  return std::move(waiting_.extract(waiting_.begin()).mapped());
}

// Includes must be counted before this call, so that a count of 1 means the retired request alone.
void AttachQueue::Retire(const AttachRequest& request) {
  // A key none of whose includes led anywhere has no result that would get it closed.
  if (request.key->outstanding == 1) changedKeys_.insert(request.key->attachKey);
  --request.key->outstanding;
}

std::vector<AttachRequest> AttachQueue::TakeCompleted(size_t most) {
  std::vector<AttachRequest> taken;
  taken.reserve(std::min(most, completed_.size()));
  for (; !completed_.empty() && taken.size() < most; completed_.pop_front()) {
    AttachKeyState& key = *completed_.front().key;
    changedKeys_.insert(key.attachKey);
    // The count can reach zero here while the returned requests still point to the key, so close
    // it only after using them.
    --key.outstanding;
    taken.push_back(std::move(completed_.front()));
  }
  return taken;
}

std::vector<AttachKeyState*> AttachQueue::ChangedKeys() {
  std::vector<AttachKeyState*> changed;
  changed.reserve(changedKeys_.size());
  for (const uint32_t attachKey : changedKeys_) changed.push_back(&keys_.at(attachKey));
  return changed;
}

void AttachQueue::CloseKey(uint32_t attachKey) {
  // A closed key left in this set would make `at` throw in ChangedKeys.
  changedKeys_.erase(attachKey);
  keys_.erase(attachKey);
}

}  // namespace ZR::Store
