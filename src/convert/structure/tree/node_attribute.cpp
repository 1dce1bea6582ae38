/*
 * Encodes each attribute as it arrives, appending it to the list's bytes in the order in which it
 * will be stored.
 */
#include "convert/structure/tree/node_attribute.h"

#include <algorithm>

#include "store/structure/tree_format.h"

namespace ZR {

void AttributeList::Add(const NodeAttribute& attribute) {
  namespace Flag = Store::TreeFormat::AttributeFlag;
  const bool hasEntryTitle = !attribute.entryTitle.empty();
  const auto units = attribute.units.first(std::min(attribute.units.size(), kMaxUnitFactors));

  // These bits tell a reader which optional fields follow: an entry title before the kind, and a
  // unit count with its factors last.
  records_.Append((hasEntryTitle ? Flag::kEntryTitle : 0) | (units.empty() ? 0 : Flag::kUnits));
  records_.AppendTerminated(attribute.title);
  if (hasEntryTitle) records_.AppendTerminated(attribute.entryTitle);
  records_.Append(attribute.kind);
  records_.AppendTerminated(attribute.value);
  if (!units.empty()) {
    records_.Append(static_cast<uint32_t>(units.size()));
    records_.AppendArray(units);
  }
  ++count_;
}

}  // namespace ZR
