/*
 * WriteAttributes goes through an entity's host attributes and turns each entry into titles, a
 * kind, a text and units, which WriteAttribute sends to a node, face or edge. For IFC models it
 * also shows each entry to an IfcIdentity, which sets the node's type and GlobalId once all
 * entries have been seen. WritePersistentId sends its single attribute out by the same route.
 */
#include "convert/structure/writer/host_attributes.h"

#include <fmt/format.h>

#include <cstring>
#include <map>
#include <vector>

#include "convert/structure/writer/writer_context.h"
#include "host/host_record.h"
#include "host/records/root_base.h"

namespace ZR {
namespace {

template <typename T>
T ValueOf(const AttributeEntryData& entry) {
  T value;
  // The value is an untyped pointer, and copying its bytes works whatever its alignment. The
  // caller must have checked it for null and chosen a T that fits the entry's type.
  std::memcpy(&value, entry.value, sizeof(T));
  return value;
}

ValueKind KindOf(const AttributeEntryData& entry) {
  switch (entry.type) {
    case AttributeType::Integer: return ValueKind::Integer;
    case AttributeType::Real: return ValueKind::Real;
    case AttributeType::Time: return ValueKind::Time;
    case AttributeType::Text: return ValueKind::Text;
    default: return ValueKind::Unknown;
  }
}

// Numbers are written the same way under every locale of the host's.
std::string TextOf(const AttributeEntryData& entry) {
  // An entry without a value is still written, with its kind and an empty text.
  if (entry.value == nullptr) return {};
  switch (entry.type) {
    case AttributeType::Integer:
    case AttributeType::Time: return std::to_string(ValueOf<int32_t>(entry));
    // This gives six decimals, so 2.5 becomes "2.500000".
    case AttributeType::Real: return fmt::format("{:f}", ValueOf<double>(entry));
    case AttributeType::Text: return static_cast<const char*>(entry.value);
    default: return {};
  }
}

std::vector<UnitFactor> UnitsOf(const AttributeEntryData& entry) {
  Entity unit;
  // An entry without a unit, or whose unit the host can't give, gets an empty list and is written
  // without units.
  if (entry.unit == kNoUnit || Failed(Host().KVXGlobalGetUnit(entry.unit, &unit))) return {};
  const HostRecord<UnitData> data(unit);
  std::vector<UnitFactor> factors;
  for (const BaseUnitData* base : data->BaseUnits()) {
    if (base != nullptr) factors.push_back(MapHostUnit(base->code, base->power, base->factor));
  }
  return factors;
}

void WriteEntry(WriterContext& context, AttributeTarget target, std::string_view attributeTitle,
                const AttributeEntryData& entry) {
  std::string title(attributeTitle);
  std::string_view entryTitle = HostText(entry.title);
  // With attributeTexts, attribute "Size" and entry "Width" become the one title "Size/Width", and
  // the exchange empties the entry title so that it isn't passed on twice. Otherwise the two
  // titles stay separate.
  if (context.settings.attributeTexts && !entryTitle.empty()) {
    title.append("/").append(std::exchange(entryTitle, {}));
  }
  WriteAttribute(context, target,
                 {title, entryTitle, KindOf(entry), TextOf(entry), UnitsOf(entry)});
}

// Picks an IFC entity's type and GlobalId out of its attributes. The entity also carries the
// GlobalIds of others, such as its property sets; its own is in the attribute named after its type.
class IfcIdentity {
 public:
  void Notice(std::string_view attributeTitle, const AttributeEntryData& entry) {
    if (entry.type != AttributeType::Text) return;
    const std::string_view title = HostText(entry.title);
    if (title == "TYPE") {
      type_ = TextOf(entry);
    } else if (title.find("GlobalId") != std::string_view::npos) {
      // Filed under the attribute's title, not the entry's, since that is what is compared with
      // the type later. If a title comes twice, the first GlobalId stays.
      globalIds_.emplace(attributeTitle, TextOf(entry));
    }
  }

  void SetTypeAndGlobalId(ModelTree& tree, NodeId node) const {
    // The lookup waits for the last entry because TYPE may come after the GlobalIds. With type
    // "IFCWALL", the id found under the attribute "IFCWALL" is taken and those under other titles
    // are ignored. Without a match, neither type nor id is set.
    const auto own = globalIds_.find(type_);
    if (own == globalIds_.end()) return;
    tree.SetEntityType(node, type_);
    tree.SetGlobalId(node, own->second);
  }

 private:
  std::string type_;
  std::map<std::string, std::string> globalIds_;  // by attribute title
};

void WriteMaterialName(WriterContext& context, Entity entity) {
  const HostRecord<MaterialPropertiesData> material(entity);
  if (material->name == nullptr) return;
  context.Tree().AddAttributeNoUnits(context.item.node, "Material", ValueKind::Text,
                                     material->name);
}

}  // namespace

bool WriteAttribute(WriterContext& context, AttributeTarget target,
                    const NodeAttribute& attribute) {
  ModelTree& tree = context.Tree();
  // A face takes precedence if both face and edge are set, and with neither the attribute goes to
  // the node itself.
  if (target.face != kNoIndex) return tree.AddFaceAttribute(target.node, target.face, attribute);
  if (target.edge != kNoIndex) return tree.AddEdgeAttribute(target.node, target.edge, attribute);
  return tree.AddAttribute(target.node, attribute);
}

void WriteAttributes(WriterContext& context, Entity entity, AttributeTarget target,
                     TitleSet* titles) {
  if (!context.settings.attributes) return;
  HostRecord<RootBaseData> base(entity);
  if (!base) return;

  IfcIdentity identity;
  for (const Entity attributeEntity : base->Attributes()) {
    const HostRecord<AttributeData> attribute(attributeEntity);
    const std::string_view title = HostText(attribute->title);
    // The emplace both tests and records a title, so a second attribute of the same title is
    // dropped even within one entity. Unreadable attributes are ruled out first and leave no title
    // behind. Without a title set, repeats are all written.
    if (!attribute || (titles != nullptr && !titles->emplace(title).second)) continue;
    for (const AttributeEntryData& entry : attribute->Entries()) {
      WriteEntry(context, target, title, entry);
      if (context.settings.ifc) identity.Notice(title, entry);
    }
  }
  // Nothing below needs the base record, so it is given back before the same entity is read again
  // for its material.
  base.Release();
  // When the settings don't ask for IFC, identity has noticed nothing and this call has no effect.
  identity.SetTypeAndGlobalId(context.Tree(), target.node);
  WriteMaterialName(context, entity);
}

void WritePersistentId(WriterContext& context, Entity entity, AttributeTarget target) {
  if (!context.settings.attributes) return;
  const HostRecord<RootBaseData> base(entity);
  // A number other than 0 wins, and the text is used only without one.
  const std::string id = base->persistentId != 0 ? std::to_string(base->persistentId)
                                                 : std::string(HostText(base->persistentIdText));
  if (!id.empty()) WriteAttribute(context, target, {.title = "persistentId", .value = id});
}

}  // namespace ZR
