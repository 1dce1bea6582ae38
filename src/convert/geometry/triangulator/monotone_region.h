#pragma once

#include <cstdint>
#include <vector>

#include "convert/geometry/triangulator/sweep_events.h"

namespace ZR {

// Hands the sweep's triangles, which are all built clockwise in (u, v), to the callback.
class TriangleEmitter {
 public:
  // With `flip` the triangles are handed over counter-clockwise.
  TriangleEmitter(const TriangleCallback& callback, bool flip) : callback_(callback), flip_(flip) {}

  // A triangle with two corners in the same place is left out.
  void EmitTriangle(const SweepVertex* x, const SweepVertex* p, const SweepVertex* q) const;

 private:
  const TriangleCallback& callback_;
  bool flip_;
};

enum class BoundarySide : uint8_t { Left, Right };

// What is not yet triangulated of a filled region between two neighbouring edges of the sweep.
// Vertices reach it from the bottom up, and each closes off the triangles that it can see.
//
// Each side keeps a chain of pending vertices, oldest first. The two chains start at the same
// vertex; one holds nothing else, and the other bulges into the region. After two regions have
// merged, both pairs of chains stay until the next vertex joins up with the point of the merge.
class MonotoneRegion {
 public:
  MonotoneRegion() = default;
  MonotoneRegion(const SweepVertex* bottom, const TriangleEmitter& emitter)
      : emitter_(&emitter), left_{bottom}, right_{bottom} {}

  // Continues the boundary on one side to `x`.
  void Extend(BoundarySide side, const SweepVertex* x);

  // Ends the region at a top from `left` to `right`, which may be one vertex.
  void Close(const SweepVertex* left, const SweepVertex* right);

  // Ends the region where its two sides cross at `x`, and starts it afresh from there.
  void Pinch(const SweepVertex* x);

  // Takes in the next region to the right. Both must have been extended to where they meet.
  void Merge(MonotoneRegion&& right);

  // Splits the region at a bottom inside it. This region becomes the part to the left, and the
  // part to the right is returned. The left side of that part has then been taken from `bottom`
  // along a horizontal run to `runEnd`, which is `bottom` itself when there is no run.
  MonotoneRegion Split(const SweepVertex* bottom, const SweepVertex* runEnd);

 private:
  using Chain = std::vector<const SweepVertex*>;

  bool MergePending() const { return !innerLeft_.empty(); }
  Chain& ChainOf(BoundarySide side) { return side == BoundarySide::Left ? left_ : right_; }
  void Push(BoundarySide side, const SweepVertex* x);

  // Emits every triangle that `x`, the next vertex of that side, completes.
  void AdvanceChain(BoundarySide side, const SweepVertex* x);
  // Cuts off the corners of a side's own chain that `x` makes convex.
  void CutConvexCorners(BoundarySide side, const SweepVertex* x);
  // Fans out from `x` over the chain across from it, and restarts both from that chain's end.
  void FanOver(Chain& opposite, BoundarySide side, const SweepVertex* x);

  void SplitAtMerge(const SweepVertex* bottom, MonotoneRegion& rightPart);
  void SplitBetweenChains(const SweepVertex* bottom, MonotoneRegion& rightPart);

  const TriangleEmitter* emitter_ = nullptr;
  Chain left_;
  Chain right_;
  // Only while a merge is pending: the chains that face `left_` and `right_`.
  Chain innerLeft_;
  Chain innerRight_;
};

}  // namespace ZR
