/*
 * Turns what the viewer's cameras see into priorities, then queues the entries by them.
 * RankInstances makes a ViewRanker for each view that has matrices and passes it the entries that
 * show anything; with no such view it ranks by box size. Priorities are kept in the entries' own
 * bounds, and Ranking carries only the summary that FillQueue needs. FillQueue raises boosted
 * entries in place, so a second call for the same ranking would raise them again.
 */
#include "stream/priority/instance_priorities.h"

#include <algorithm>

#include "stream/priority/stream_view.h"
#include "stream/priority/view_math.h"
#include "stream/scene/placement.h"

namespace ZR::Store {
namespace {

// The least size on screen that is worth streaming, in normalised device coordinates.
constexpr float kSmallestVisibleSize = 0.0125f;

bool ShowsAnything(const InstanceStreamEntry& entry) {
  return entry.shownKinds != 0 && !entry.excluded;
}

float Squared(float value) { return value * value; }

// Ranks entries for one view. The first view replaces their priorities; later ones only raise them.
class ViewRanker {
 public:
  ViewRanker(uint32_t viewNumber, const StreamView& view, const RankingOptions& options, bool first)
      : frustum_(MultiplyViewMatrices(view.matrices->view, view.matrices->projection)),
        eye_(LoadVec3(view.camera.position.data()).As<float>()),
        favoursCentre_(view.camera.projection != StreamProjection::Orthographic),
        viewNumber_(viewNumber),
        viewUpdate_(options.viewUpdate),
        first_(first) {
    // With `streamCulled` the cutoff stays 0, which switches off the group test in Rank; the
    // frustum test in Score still applies.
    if (!options.streamCulled) {
      sizeCutoff_ =
          ComputeSizeCutoff(view.matrices->projection, kSmallestVisibleSize) * options.cutoffScale;
    }
    constexpr float kShortestDistance = 1e-7f;
    const Vec3f toTarget = LoadVec3(view.camera.target.data()).As<float>() - eye_;
    const float targetDistance = std::max(Length(toTarget), kShortestDistance);
    direction_ = toTarget / targetDistance;
    perTargetDistance_ = 1 / targetDistance;
  }

  void Rank(InstanceStreamEntry& entry) const {
    if (sizeCutoff_ > 0 && IsCulled(entry.placement->groups[entry.groupIndex])) {
      Cull(entry.bounds);
    } else {
      Score(entry.bounds);
    }
  }

 private:
  bool IsCulled(GroupBounds& group) const {
    if (group.rankedInUpdate != viewUpdate_) {
      Score(group.bounds);
      group.rankedInUpdate = viewUpdate_;
    }
    return group.bounds.priority == 0;
  }

  void Cull(RankedBounds& bounds) const {
    bounds.priority = 0;
    bounds.viewNumber = viewNumber_;
  }

  void Score(RankedBounds& bounds) const {
    // Clearing first means that an early return below leaves 0 in the first view, but keeps the
    // earlier result in a later one.
    if (first_) Cull(bounds);
    const BoundingSphere& sphere = bounds.sphere;
    if (!frustum_.BoxIntersectsFrustum(sphere.centre, sphere.halfExtent)) return;
    const float size =
        frustum_.ProjectedSquaredSize(sphere.centre, LengthSquared(sphere.halfExtent));
    if (!(size > sizeCutoff_)) return;
    const float priority = Prominence(sphere.centre) * size * bounds.weight;
    if (priority > bounds.priority) {
      bounds.priority = priority;
      bounds.viewNumber = viewNumber_;
    }
  }

  // Falls with the sixth power of the depth, and with the tenth of the cosine off the view's axis.
  float Prominence(Vec3f centre) const {
    constexpr float kTiny = 1e-5f;
    constexpr float kCentreBonus = 5;
    const Vec3f fromEye = centre - eye_;
    // Depth is measured in distances to the target: nearness is about 1 there and 1/2 at twice
    // that depth, which the sixth power makes 1/64.
    const float nearness = 1 / (Dot(fromEye, direction_) * perTargetDistance_ + kTiny);
    float prominence = Squared(Squared(nearness) * nearness);
    if (favoursCentre_) {
      const float cosine = Dot(direction_, Normalized(fromEye));
      // A cosine of 0.8 leaves 0.107 of the prominence, which the bonus makes 0.54; on the axis
      // the factor is the full 5.
      prominence = Squared(Squared(Squared(cosine)) * cosine) * prominence * kCentreBonus;
    }
    // The floor keeps a distant entry that passed the tests from fading to 0, which would read as
    // unseen.
    return std::max(kTiny, prominence);
  }

  Frustum frustum_;
  Vec3f eye_;
  Vec3f direction_;
  float perTargetDistance_ = 0;
  float sizeCutoff_ = 0;
  bool favoursCentre_;
  uint32_t viewNumber_;
  uint32_t viewUpdate_;
  bool first_;
};

float RankBySize(std::span<InstanceStreamEntry* const> entries) {
  float highest = 0;
  for (InstanceStreamEntry* entry : entries) {
    entry->bounds.priority = ShowsAnything(*entry) ? entry->bounds.squaredDiagonal : 0;
    highest = std::max(highest, entry->bounds.priority);
  }
  return highest;
}

}  // namespace

Ranking RankInstances(std::span<InstanceStreamEntry* const> entries, const StreamViews& views,
                      const RankingOptions& options) {
  Ranking ranking;
  bool hasCamera = false;
  for (const auto& [number, view] : views.ByNumber()) {
    if (!view.matrices) continue;
    // The first view with matrices counts as the first, whatever its number, because its ranker
    // must clear the priorities of the last ranking.
    const ViewRanker ranker(number, view, options, !hasCamera);
    hasCamera = true;
    for (InstanceStreamEntry* entry : entries) {
      if (!ShowsAnything(*entry)) {
        entry->bounds.priority = 0;
        entry->bounds.viewNumber = 0;
        continue;
      }
      if (entry->forced) ranking.boostForced = true;
      ranker.Rank(*entry);
      ranking.highestPriority = std::max(ranking.highestPriority, entry->bounds.priority);
    }
  }
  ranking.allUnseen = hasCamera && options.streamCulled && ranking.highestPriority == 0;
  if (!hasCamera || ranking.allUnseen) ranking.highestPriority = RankBySize(entries);
  return ranking;
}

void FillQueue(InstanceQueue& queue, std::span<InstanceStreamEntry* const> entries,
               const Ranking& ranking, bool addBoost) {
  float max = ranking.highestPriority;
  if (addBoost || ranking.boostForced) {
    // With a highest priority of 4 the boost is 5: boosted entries land between 5 and 9, above the
    // rest, and the range's maximum becomes 9.
    const float boost = max + 1;
    max += boost;
    for (InstanceStreamEntry* entry : entries) {
      if (addBoost || entry->forced) entry->bounds.priority += boost;
    }
  }

  float min = max;
  for (const InstanceStreamEntry* entry : entries) {
    // Entries at 0 are kept out of the minimum, so they fall below the range into class 0 and
    // leave the queue in the order of `entries`.
    if (entry->bounds.priority > 0) min = std::min(min, entry->bounds.priority);
  }
  // The classes need a range of some width.
  if (max == 0) {
    max = 0.1f;
  } else if (min == max) {
    min = max * 0.99f;
  }

  // Cleared before the range is set, because items already queued would keep their old classes.
  queue.Clear();
  queue.SetRange(max, min);
  for (InstanceStreamEntry* entry : entries) {
    const bool unseen = ranking.allUnseen && !addBoost && !entry->forced;
    queue.Push(entry->bounds.priority, {entry, entry->bounds.priority, unseen});
  }
}

}  // namespace ZR::Store
