#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "zr/store/keys.h"
#include "zr/store/scene.h"

namespace ZR::Store {

struct KeyedDataEntry;
struct StreamedModel;

struct PendingKeyedData {
  StreamedModel* model;
  const KeyedDataEntry* entry;
};

// What the caller says when asking for a model.
struct AttachOrder {
  uint32_t attachKey = 0;
  std::string name{};
  Matrix3x4 transform = kIdentity3x4;
  double scale = 1;
  bool hidden = false;
  uint32_t requestId = 0;
};

// One attach key, from the caller's order until all its models are placed and their priority keyed
// data sent.
struct AttachKeyState {
  uint32_t attachKey;
  uint32_t requestId;
  bool hidden;
  bool announced = false;
  size_t outstanding = 0;  // Its requests that are waiting, in hand or completed but not taken.
  std::unordered_map<uint32_t, std::string, IdHash> includedPaths{};  // By included model id.
  std::vector<PendingKeyedData> keyedData{};                          // Sent from the back.
};

// One model to be placed: the one that was ordered, or one that it includes.
struct AttachRequest {
  AttachKeyState* key;
  std::string name;
  std::optional<uint32_t> modelId{};  // Without it the model is looked for by name.
  StreamedModel* model = nullptr;     // Of a completed request; null when it was not found.

  // Until `transformIsFinal`, these wait for the model's unit scale to be read.
  Matrix3x4 transform = kIdentity3x4;
  Matrix3x4 includeMatrix = kIdentity3x4;
  double scale = 1;
  bool transformIsFinal = false;

  IncludeKey includeKey{};
  uint32_t includedModelId = 0;
  bool announces = false;  // A model that includes itself stands for its attach key.
};

// The attach keys of a stream, and their requests on the way from waiting to completed to taken.
class AttachQueue {
 public:
  // Opens the order's key and returns its first request, which is in hand. Nothing while the key is
  // still open.
  std::optional<AttachRequest> OpenKey(const AttachOrder& order);

  // Counts a further request of the key, once it has been pushed or completed.
  static void CountRequest(AttachKeyState& key) { ++key.outstanding; }

  // The highest priority is served first. A request without one comes after all those before it.
  void Push(AttachRequest request, std::optional<double> priority = std::nullopt);
  std::optional<AttachRequest> PopWaiting();

  // A request in hand ends in one of these: it has a result, or it was replaced by others.
  void Complete(AttachRequest request) { completed_.push_back(std::move(request)); }
  void Retire(const AttachRequest& request);

  // The oldest completed requests. Their keys count as changed.
  std::vector<AttachRequest> TakeCompleted(size_t most);

  // The keys that have results and are not closed yet, in ascending order.
  std::vector<AttachKeyState*> ChangedKeys();
  bool HasChangedKeys() const { return !changedKeys_.empty(); }
  bool HasOpenKeys() const { return !keys_.empty(); }

  // The key must have no request outstanding.
  void CloseKey(uint32_t attachKey);

 private:
  std::map<uint32_t, AttachKeyState> keys_;
  std::set<uint32_t> changedKeys_;
  std::multimap<double, AttachRequest, std::greater<>> waiting_;
  std::deque<AttachRequest> completed_;
  double nextPriority_ = 0;
};

}  // namespace ZR::Store
