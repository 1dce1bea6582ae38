#pragma once

#include <cstdint>
#include <span>

#include "stream/priority/size_class_table.h"

namespace ZR::Store {

struct InstanceStreamEntry;
class StreamViews;

struct QueuedInstance {
  InstanceStreamEntry* entry;
  float priority;
  // No view sees it. Its priority is only its size, which says nothing against what a view sees.
  bool unseen = false;
};

using InstanceQueue = SizeClassTable<QueuedInstance>;

struct RankingOptions {
  bool streamCulled;    // What the views can't see is streamed too, after the rest.
  float cutoffScale;    // Otherwise: scales the size on screen below which an instance is culled.
  uint32_t viewUpdate;  // A group is ranked once for each value.
};

struct Ranking {
  float highestPriority = 0;
  bool boostForced = false;  // There is a camera, and a forced entry to take past it.
  bool allUnseen = false;    // There is a camera, but the entries were ranked by size.
};

// Gives each entry the highest priority that any view gives it: large, near and central first, and
// 0 for what no view sees. Without a camera the priority is the squared diagonal of the box.
Ranking RankInstances(std::span<InstanceStreamEntry* const> entries, const StreamViews& views,
                      const RankingOptions& options);

// Replaces the queue's contents with entries that were just ranked. Forced entries, or with
// `addBoost` all of them, are lifted above every priority of the ranking.
void FillQueue(InstanceQueue& queue, std::span<InstanceStreamEntry* const> entries,
               const Ranking& ranking, bool addBoost);

}  // namespace ZR::Store
