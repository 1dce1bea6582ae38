#pragma once

#include <vector>

#include "base/matrix4.h"
#include "convert/structure/tree/node_id.h"
#include "traversal/holders.h"

namespace ZR {

// The occurrences, drawing sheets and drawing views that the walk is in.
//
// It also pairs occurrences with the nodes that were made for them beforehand: the sons of an
// occurrence, or the roots of the model file, get their nodes in the order in which the walk then
// enters them. So each use of a shared subassembly has nodes of its own.
class OwnerStack {
 public:
  struct Owner {
    Entity entity{};
    Matrix4 matrix{};
    NodeId node = kNoNode;
    OccurrencePlace place = kNoPlace;  // of the innermost occurrence, for a sheet or a drawing view
    bool throughPrototype = false;
    bool hasOwnSons = false;  // and not those of a prototype or external data
  };

  // An owner that stands for a prototype or external data of the one below passes the nodes of
  // that one's sons on to its own, when they were made for the sons of a link.
  void Push(const Owner& owner, bool standsForLink = false) {
    const bool passesSons = standsForLink && !open_.empty() && !open_.back().owner.hasOwnSons;
    const size_t sons = passesSons ? open_.back().sons : open_.size();
    open_.push_back({owner, owner.throughPrototype ? InnermostOwn() : owner.entity, sons,
                     sonNodes_.size(), sonNodes_.size()});
  }

  Owner Pop() {
    const Entry entry = open_.back();
    open_.pop_back();
    sonNodes_.resize(entry.firstSonNode);
    return entry.owner;
  }

  // Both are null outside all. The second passes over those reached through a prototype.
  Entity Innermost() const { return open_.empty() ? Entity{} : open_.back().owner.entity; }
  Entity InnermostOwn() const { return open_.empty() ? Entity{} : open_.back().innermostOwn; }
  NodeId InnermostNode() const { return open_.empty() ? kNoNode : open_.back().owner.node; }
  OccurrencePlace InnermostPlace() const {
    return open_.empty() ? kNoPlace : open_.back().owner.place;
  }

  // Made for a son of the innermost owner, or for a root outside all.
  void AddSonNode(NodeId node) { sonNodes_.push_back(node); }

  // The node of the son that is entered next, kNoNode when none was made for it.
  NodeId TakeSonNode() {
    size_t& next = open_.empty() ? rootCursor_ : open_[open_.back().sons].nextSonNode;
    return next < sonNodes_.size() ? sonNodes_[next++] : kNoNode;
  }

 private:
  struct Entry {
    Owner owner;
    Entity innermostOwn;
    size_t sons;  // the entry that hands out its sons' nodes
    size_t firstSonNode;
    size_t nextSonNode;  // into sonNodes_, the next that it hands out
  };

  std::vector<Entry> open_;
  std::vector<NodeId> sonNodes_;
  size_t rootCursor_ = 0;
};

}  // namespace ZR
