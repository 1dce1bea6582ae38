#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "convert/pmi/pmi_text_list.h"
#include "traversal/visitor_base.h"

namespace ZR {

// Puts the meaning of each annotation's markup into words, and attaches them to the markup as text
// attributes. They stay in the host's model, where the second pass finds them like any others.
class AddPMISemanticVisitor final : public VisitorBase {
 public:
  static constexpr std::string_view kName = "AddPMISemantic";

  explicit AddPMISemanticVisitor(VisitorContainer& owner) : VisitorBase(kName, &owner) {}

  Status EnterModelFile(const ModelFileHolder& modelFile) override;
  Status EnterAnnotationItem(const AnnotationItemHolder& item) override;

 private:
  double unit_ = 0;  // Millimetres per model unit.
  uint32_t modellerType_ = 0;

  // A shared part brings its markups once for every occurrence; they get their texts only once.
  std::unordered_set<Entity> described_;
};

// Adds one attribute to the markup for each pair. A pair that the host refuses is passed over, and
// the status is that of the last one. Nothing is added when the markup's attributes already end
// with these pairs, as they do after an earlier conversion of the same model.
Status WritePairsAsAttributes(Entity markup, const PmiTextList& list);

}  // namespace ZR
