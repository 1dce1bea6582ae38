#include "stream/request/groups.h"

#include <algorithm>
#include <unordered_set>

#include "base/byte_reader.h"
#include "store/payload/payloads.h"

namespace ZR::Store {
namespace {

constexpr uint32_t kMainModel = 0;  // In place of a stream index.
constexpr uint32_t kOwnModel = 0;   // In place of the include key of a member.

// Each is an include key and the key of an instance or a group.
struct GroupMembers {
  std::vector<IdPair> instances;
  std::vector<IdPair> subGroups;
};

GroupMembers ReadMembers(StreamedModel& model, GroupKey key) try {
  GroupEntry* group = model.Tables().groups.Find(key);
  if (group == nullptr) return {};
  ReadGroup(model.Impl(), *group);
  model.CloseFiles();

  ByteReader in(AsBytes(std::span(group->words).subspan(1)));
  GroupMembers members;
  in.ReadArray(in.Read<uint32_t>(), members.instances);
  in.ReadArray(in.Read<uint32_t>(), members.subGroups);
  return members;
} catch (const OutOfBytes&) {
  return {};
}

// Pairs in the order of their first arrival. It may grow while it is walked by index.
class PairList {
 public:
  void Add(IdPair pair) {
    if (seen_.insert(pair).second) pairs.push_back(pair);
  }

  std::vector<IdPair> pairs;

 private:
  std::unordered_set<IdPair, IdPairHash> seen_;
};

// Only the main model's groups may reach into another model, and then all that follow stay there.
void AddSubGroups(ModelIndex& models, Scene& scene, uint32_t streamIndex,
                  std::span<const IdPair> subGroups, PairList& groups) {
  for (const auto [includeKey, key] : subGroups) {
    if (includeKey != kOwnModel) {
      const Placement* placement = scene.FindPlacement(includeKey);
      if (placement == nullptr || streamIndex != models.Main().streamIndex) return;
      streamIndex = placement->model->streamIndex;
    }
    groups.Add({streamIndex, key});
  }
}

}  // namespace

std::vector<IdPair> ExpandGroupIds(ModelIndex& models, Scene& scene, std::span<const IdPair> groups,
                                   bool followSubGroups) {
  PairList found;
  for (const auto [streamIndex, key] : groups) {
    found.Add({streamIndex == kMainModel ? models.Main().streamIndex : streamIndex, key});
  }
  for (size_t next = 0; followSubGroups && next < found.pairs.size(); ++next) {
    const auto [streamIndex, key] = found.pairs[next];
    if (StreamedModel* model = models.GetModel(streamIndex)) {
      AddSubGroups(models, scene, streamIndex, ReadMembers(*model, {key}).subGroups, found);
    }
  }
  return std::move(found.pairs);
}

std::vector<IdPair> ExpandInstanceGroupIncludes(ModelIndex& models, Scene& scene,
                                                std::span<const IdPair> groups,
                                                bool followSubGroups) {
  PairList found, instances;
  for (const IdPair group : groups) found.Add(group);
  for (size_t next = 0; next < found.pairs.size(); ++next) {
    const auto [streamIncludeKey, key] = found.pairs[next];
    const Placement* placement = scene.FindPlacement(streamIncludeKey);
    if (placement == nullptr) continue;

    StreamedModel& model = *placement->model;
    const bool isMain = &model == &models.Main();
    const GroupMembers members = ReadMembers(model, {key});
    for (const auto [includeKey, instance] : members.instances) {
      if (includeKey == kOwnModel) {
        instances.Add({model.streamIndex, instance});
        continue;
      }
      if (!isMain) break;
      // The instance belongs to the model that the include placed beside this one.
      if (const Placement* included =
              scene.FindIncludePlacement(placement->attachKey, {includeKey})) {
        instances.Add({included->model->streamIndex, instance});
      }
    }
    if (!followSubGroups) continue;
    for (const auto [includeKey, subGroup] : members.subGroups) {
      if (includeKey != kOwnModel && !isMain) break;
      found.Add({streamIncludeKey, subGroup});
    }
  }
  std::ranges::sort(instances.pairs, {},
                    [](IdPair pair) { return std::pair(pair.second, pair.first); });
  return std::move(instances.pairs);
}

}  // namespace ZR::Store
