/*
 * Runs the link table and a plain list of records through the same 5000 random steps and compares
 * their answers after each one. A step opens a depth with up to three new links, closes the
 * deepest one, or activates or deactivates a target. The generator has a fixed seed, so a failing
 * step number can be reached again.
 */
#include "traversal/link_table.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace ZR {
namespace {

// Keeps every record and searches them all.
struct ScannedLinks {
  std::vector<LinkRecord> records;

  void SetActiveDepth(Entity target, uint32_t depth) {
    for (LinkRecord& record : records) {
      if (target && record.target == target) record.activeDepth = depth;
    }
  }

  // A null target matches the active records of every target, whereas SetActiveDepth ignores null.
  Entity BestReference(Entity target) const {
    const LinkRecord* best = nullptr;
    for (const LinkRecord& record : records) {
      if (record.activeDepth == LinkRecord::kInactive) continue;
      if (target && record.target != target) continue;
      // The smallest creation depth wins, then the largest active depth: created at 1 and active
      // at 4 beats 1 and 2, and both beat 2 and 5. On a full tie the record added first stays.
      if (best == nullptr || record.creationDepth < best->creationDepth ||
          (record.creationDepth == best->creationDepth && record.activeDepth > best->activeDepth)) {
        best = &record;
      }
    }
    return best != nullptr ? best->reference : Entity{};
  }
};

TEST(LinkTable, AnswersAsASearchOfAllRecordsWould) {
  constexpr uint64_t kTargets = 12;  // The first is null.
  std::mt19937 random(1);
  LinkTable table;
  ScannedLinks scanned;
  uint32_t depth = 0;
  Entity reference{100};

  for (int step = 0; step < 5000; ++step) {
    const Entity target{random() % kTargets};
    const auto action = random() % 6;
    if (action == 0 && depth < 5) {
      ++depth;
      for (auto count = random() % 4; count > 0; --count) {
        // Each record gets a new handle above 100, so comparing handles identifies the record, and
        // 0 is free to mean that none was found.
        ++reference.handle;
        const Entity referenced{random() % kTargets};
        table.Add(depth, reference, referenced);
        scanned.records.push_back({depth, LinkRecord::kInactive, reference, referenced});
      }
    } else if (action == 1 && depth > 0) {
      table.RemoveFrom(depth);
      // Depth changes by one at a time, so no record was created deeper than the depth closed
      // here.
      std::erase_if(scanned.records, [&](const auto& r) { return r.creationDepth == depth; });
      --depth;
    } else if (action == 2) {
      table.Deactivate(target);
      scanned.SetActiveDepth(target, LinkRecord::kInactive);
    } else {
      // Also reached when a depth can be neither opened nor closed, at 5 or at 0.
      table.Activate(target, depth);
      scanned.SetActiveDepth(target, depth);
    }

    for (uint64_t asked = 0; asked < kTargets; ++asked) {
      const LinkRecord* best = table.FindBest({asked});
      ASSERT_EQ(best != nullptr ? best->reference.handle : 0, scanned.BestReference({asked}).handle)
          << "step " << step << ", target " << asked;
    }
  }
}

}  // namespace
}  // namespace ZR
