#pragma once

#include <string_view>

#include "traversal/visitor_container.h"
#include "zr/base/box.h"

namespace ZR {

// The base of the visitors that build a structure. It marks occurrences and markup views as
// visited.
class TreeVisitor : public VisitorBase {
 public:
  static constexpr std::string_view kName = "Tree";

  // With `detectRepeats`, an occurrence that is entered again has `alreadyInstantiated` set.
  explicit TreeVisitor(VisitorContainer& owner, std::string_view name = kName,
                       bool detectRepeats = false)
      : VisitorBase(name, &owner), detectRepeats_(detectRepeats) {}

  Status EnterProductOccurrence(const ProductOccurrenceHolder& occurrence) override;
  Status EnterMarkupView(const MarkupViewHolder& view) override;

  // Whether each part is written into a model of its own, where its placement does not apply.
  virtual bool HasPerPartOutput() const { return false; }

  // The box around all that has been placed so far.
  virtual Box3d GetModelBox() const { return {}; }

 private:
  bool detectRepeats_;
};

}  // namespace ZR
