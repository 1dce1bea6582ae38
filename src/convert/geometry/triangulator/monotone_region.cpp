/*
 * Cuts the area between a left and a right chain into triangles while vertices arrive from bottom
 * to top. A new vertex first cuts corners off its own chain, and once that is down to one vertex
 * it fans over the opposite chain. So, unless a merge is pending, at most one chain holds more
 * than one vertex between calls. A merge leaves two inner chains, which the next vertex or split
 * resolves.
 */
#include "convert/geometry/triangulator/monotone_region.h"

#include <utility>

namespace ZR {
namespace {

bool SamePlace(const SweepVertex* a, const SweepVertex* b) { return a->u == b->u && a->v == b->v; }

// Whether a boundary that rises through `q` and `p` to `x` has a corner at `p` that can be cut off.
bool IsConvexCorner(BoundarySide side, const SweepVertex& q, const SweepVertex& p,
                    const SweepVertex& x) {
  const double inward = side == BoundarySide::Left ? 1 : -1;
  if (p.v == q.v) return inward * (p.u - q.u) <= 0;
  // Compares the slopes below and above `p` without dividing. On the left, q = (1, 0), p = (0, 1),
  // x = (1, 2) gives -1 < 1: `p` bulges outwards, and the triangle lies inside the region.
  return inward * (x.v - p.v) * (p.u - q.u) < inward * (x.u - p.u) * (p.v - q.v);
}

}  // namespace

void TriangleEmitter::EmitTriangle(const SweepVertex* x, const SweepVertex* p,
                                   const SweepVertex* q) const {
  // Callers rely on this to drop triangles without area, as when Pinch closes both sides at one
  // vertex.
  if (SamePlace(x, p) || SamePlace(x, q) || SamePlace(p, q)) return;
  if (flip_) std::swap(p, q);
  callback_({.corners = {x->corner, p->corner, q->corner}});
}

void MonotoneRegion::Extend(BoundarySide side, const SweepVertex* x) {
  AdvanceChain(side, x);
  Push(side, x);
}

void MonotoneRegion::Close(const SweepVertex* left, const SweepVertex* right) {
  AdvanceChain(BoundarySide::Left, left);
  emitter_->EmitTriangle(left_.back(), left, right);
  AdvanceChain(BoundarySide::Right, right);
}

void MonotoneRegion::Pinch(const SweepVertex* x) {
  Close(x, x);
  left_ = {x};
  right_ = {x};
}

// The two chains that face each other at the meeting point become the inner ones, and the outer
// right chain of the other region becomes this one's.
void MonotoneRegion::Merge(MonotoneRegion&& right) {
  innerLeft_ = std::exchange(right_, std::move(right.right_));
  innerRight_ = std::move(right.left_);
}

MonotoneRegion MonotoneRegion::Split(const SweepVertex* bottom, const SweepVertex* runEnd) {
  MonotoneRegion rightPart;
  rightPart.emitter_ = emitter_;
  if (MergePending()) {
    SplitAtMerge(bottom, rightPart);
  } else {
    SplitBetweenChains(bottom, rightPart);
  }
  Push(BoundarySide::Right, bottom);
  if (runEnd != bottom) {
    // Fills the gap between the right part's chain and the stretch from `bottom` to `runEnd`,
    // whose far end then continues that chain.
    emitter_->EmitTriangle(rightPart.left_.back(), bottom, runEnd);
    rightPart.AdvanceChain(BoundarySide::Left, runEnd);
  }
  rightPart.Push(BoundarySide::Left, runEnd);
  return rightPart;
}

// The two regions that merged part again, along a line from their meeting point up to `bottom`.
void MonotoneRegion::SplitAtMerge(const SweepVertex* bottom, MonotoneRegion& rightPart) {
  // Empties the inner chains before the chains advance, so that both parts are handled as plain
  // regions.
  rightPart.left_ = std::exchange(innerRight_, {});
  rightPart.right_ = std::exchange(right_, std::exchange(innerLeft_, {}));
  AdvanceChain(BoundarySide::Right, bottom);
  rightPart.AdvanceChain(BoundarySide::Left, bottom);
}

// `bottom` is joined to the newest vertex of both sides. What is left of the bulging chain then
// lies under the part on the other side.
void MonotoneRegion::SplitBetweenChains(const SweepVertex* bottom, MonotoneRegion& rightPart) {
  // Remembered first, because cutting corners may remove these vertices from their chains.
  const SweepVertex* const newestLeft = left_.back();
  const SweepVertex* const newestRight = right_.back();
  CutConvexCorners(BoundarySide::Left, bottom);
  CutConvexCorners(BoundarySide::Right, bottom);

  // Take left {r, a, b} and right {r}, where only b can be cut off. After the triangle on a and b,
  // this region starts again from b on both sides, while the right part gets {r, a} on its left
  // and {r} on its right.
  Chain restOfLeft = std::exchange(left_, {newestLeft});
  rightPart.left_ = restOfLeft.size() > 1 ? std::move(restOfLeft) : Chain{newestRight};
  rightPart.right_ = {newestRight};
  if (right_.size() == 1) right_ = {newestLeft};
}

void MonotoneRegion::Push(BoundarySide side, const SweepVertex* x) {
  Chain& chain = ChainOf(side);
  if (chain.back() != x) chain.push_back(x);
}

void MonotoneRegion::AdvanceChain(BoundarySide side, const SweepVertex* x) {
  const bool onLeft = side == BoundarySide::Left;
  if (MergePending()) {
    // `x` finishes the nearer of the two regions, and carries on with the farther one.
    FanOver(onLeft ? innerLeft_ : innerRight_, side, x);
    // For a vertex on the left, the former innerRight_ becomes the left chain, facing the outer
    // right one. The finished chain is discarded with the inner ones.
    ChainOf(side).swap(onLeft ? innerRight_ : innerLeft_);
    innerLeft_.clear();
    innerRight_.clear();
  }
  CutConvexCorners(side, x);
  if (ChainOf(side).size() == 1) FanOver(onLeft ? right_ : left_, side, x);
}

void MonotoneRegion::CutConvexCorners(BoundarySide side, const SweepVertex* x) {
  for (Chain& chain = ChainOf(side); chain.size() > 1; chain.pop_back()) {
    const SweepVertex* p = chain.back();
    const SweepVertex* q = chain[chain.size() - 2];
    // Stops at the first corner that bends inwards; the vertices below it wait for a later vertex.
    if (!IsConvexCorner(side, *q, *p, *x)) return;
    // The swap gives triangles from both sides the same winding.
    if (side == BoundarySide::Left) std::swap(p, q);
    emitter_->EmitTriangle(x, p, q);
  }
}

void MonotoneRegion::FanOver(Chain& opposite, BoundarySide side, const SweepVertex* x) {
  if (opposite.size() == 1) return;
  for (size_t i = opposite.size() - 1; i > 0; --i) {
    const SweepVertex* p = opposite[i];
    const SweepVertex* q = opposite[i - 1];
    if (side == BoundarySide::Right) std::swap(p, q);
    emitter_->EmitTriangle(x, p, q);
  }
  // Both chains go on from the newest opposite vertex. If the left is {a, b} and `x` comes on the
  // right, the triangle x, a, b is emitted, both chains become {b}, and Extend then makes the
  // right one {b, x}.
  opposite = {opposite.back()};
  ChainOf(side) = opposite;
}

}  // namespace ZR
