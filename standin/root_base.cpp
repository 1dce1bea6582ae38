// Names, attributes, units and the graphics of an entity.

#include "host/records/root_base.h"

#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

// An entity holds its attributes and its graphics by value. Their handles are its own with a
// member number in the high bits: 0 for the entity, then the graphics, then the attributes.
constexpr int kMemberShift = 40;
constexpr uint64_t kGraphicsMember = 1;
constexpr uint64_t kFirstAttributeMember = 2;

Entity MemberOf(Entity owner, uint64_t member) { return {owner.handle | member << kMemberShift}; }
uint64_t MemberNumber(Entity entity) { return entity.handle >> kMemberShift; }
Entity OwnerOf(Entity entity) { return {entity.handle & ((uint64_t{1} << kMemberShift) - 1)}; }

struct CreatedAttribute : Object {
  Attribute attribute;
};

struct CreatedGraphics : Object {
  Graphics graphics;
};

struct Unit : Object {
  std::vector<BaseUnit> baseUnits;
};

std::vector<Entity> units;
const OnReset clearUnits([] { units.clear(); });

const Attribute& AttributeOf(Entity entity) {
  const uint64_t member = MemberNumber(entity);
  if (member < kFirstAttributeMember) return Get<CreatedAttribute>(entity).attribute;
  return Get<Named>(OwnerOf(entity)).attributes.at(member - kFirstAttributeMember);
}

const Graphics& GraphicsOf(Entity entity) {
  if (MemberNumber(entity) != kGraphicsMember) return Get<CreatedGraphics>(entity).graphics;
  return Get<Named>(OwnerOf(entity)).graphics.value();
}

void DescribeRootBase(const Named& named, RootBaseData& record, Loan& loan) {
  uint64_t member = kFirstAttributeMember;
  for (Entity& attribute :
       loan.Elements(record.attributes, record.attributeCount, named.attributes.size())) {
    attribute = MemberOf(named, member++);
  }
  loan.Characters(record.name, named.name);
  record.persistentId = named.persistentId;
  loan.Characters(record.persistentIdText, named.persistentIdText);
}

// Adds the record's attributes to those the entity has. A null text leaves the entity's alone.
void SetRootBase(Entity entity, const RootBaseData* data) {
  const RootBaseData& record = Checked(data);
  Named& named = Get<Named>(entity);
  for (Entity attribute : record.Attributes()) named.attributes.push_back(AttributeOf(attribute));
  if (record.name != nullptr) named.name = record.name;
  if (record.persistentIdText != nullptr) named.persistentIdText = record.persistentIdText;
  named.persistentId = record.persistentId;
}

template <typename T>
void DescribeNumber(AttributeType type, T number, AttributeEntryData& record, Loan& loan) {
  const T* value = nullptr;
  loan.Value(value, number);
  record.type = type;
  record.value = value;
}

void DescribeEntry(const AttributeEntry& entry, AttributeEntryData& record, Loan& loan) {
  loan.Characters(record.title, entry.title);
  record.unit = entry.unit;
  if (const auto* integer = std::get_if<int32_t>(&entry.value)) {
    DescribeNumber(AttributeType::Integer, *integer, record, loan);
  } else if (const auto* real = std::get_if<double>(&entry.value)) {
    DescribeNumber(AttributeType::Real, *real, record, loan);
  } else if (const auto* time = std::get_if<Time>(&entry.value)) {
    DescribeNumber(AttributeType::Time, time->seconds, record, loan);
  } else if (const auto* text = std::get_if<Text>(&entry.value)) {
    const char* characters = nullptr;
    loan.Characters(characters, *text);
    record.type = AttributeType::Text;
    record.value = characters;
  }
}

void DescribeAttribute(Entity entity, AttributeData& record, Loan& loan) {
  const Attribute& attribute = AttributeOf(entity);
  loan.Characters(record.title, attribute.title);
  const auto entries = loan.Elements(record.entries, record.entryCount, attribute.entries.size());
  for (size_t i = 0; i < entries.size(); ++i) DescribeEntry(attribute.entries[i], entries[i], loan);
}

AttributeEntry ReadEntry(const AttributeEntryData& record) {
  AttributeEntry entry{.title = record.title, .unit = record.unit};
  const auto* const integer = static_cast<const int32_t*>(record.value);
  switch (record.type) {
    case AttributeType::Integer: entry.value = Required(integer); break;
    case AttributeType::Time: entry.value = Time{Required(integer)}; break;
    case AttributeType::Real:
      entry.value = Required(static_cast<const double*>(record.value));
      break;
    case AttributeType::Text: entry.value = Text(static_cast<const char*>(record.value)); break;
    case AttributeType::None: break;
  }
  return entry;
}

void CreateAttribute(const AttributeData* data, Entity* out) {
  Entity& entity = Required(out);
  auto created = std::make_unique<CreatedAttribute>();
  created->attribute.title = Checked(data).title;
  for (const AttributeEntryData& entry : data->Entries()) {
    created->attribute.entries.push_back(ReadEntry(Checked(&entry)));
  }
  entity = Create(std::move(created));
}

void GetUnit(uint32_t index, Entity* unit) { Required(unit) = units.at(index); }

void DescribeUnit(const Unit& unit, UnitData& record, Loan& loan) {
  const auto pointers =
      loan.Elements(record.baseUnits, record.baseUnitCount, unit.baseUnits.size());
  for (size_t i = 0; i < pointers.size(); ++i) {
    const BaseUnit& base = unit.baseUnits[i];
    loan.Value(pointers[i], {.code = base.code, .power = base.power, .factor = base.factor});
  }
}

void DescribeMaterialProperties(const Named& named, MaterialPropertiesData& record, Loan& loan) {
  loan.Characters(record.name, named.materialName);
}

void DescribeWithGraphics(const Named& named, RootBaseWithGraphicsData& record) {
  if (named.graphics) record.graphics = MemberOf(named, kGraphicsMember);
}

void SetWithGraphics(Entity entity, const RootBaseWithGraphicsData* data) {
  const Entity graphics = Checked(data).graphics;
  Get<Named>(entity).graphics = graphics ? std::optional(GraphicsOf(graphics)) : std::nullopt;
}

void DescribeGraphics(Entity entity, GraphicsData& record) {
  const Graphics& graphics = GraphicsOf(entity);
  record.layerIndex = graphics.layer;
  record.styleIndex = graphics.style;
  if (graphics.shown) record.behaviour |= GraphicsBehaviour::kShow;
  if (graphics.removed) record.behaviour |= GraphicsBehaviour::kRemoved;
}

void CreateGraphics(const GraphicsData* data, Entity* out) {
  const GraphicsData& record = Checked(data);
  Entity& entity = Required(out);
  CreatedGraphics& created = Create<CreatedGraphics>();
  created.graphics = {.style = record.styleIndex,
                      .layer = record.layerIndex,
                      .shown = (record.behaviour & GraphicsBehaviour::kShow) != 0,
                      .removed = (record.behaviour & GraphicsBehaviour::kRemoved) != 0};
  entity = created;
}

void DeleteGraphics(Entity entity) { DeleteCreated(Get<CreatedGraphics>(entity)); }

const Exports exports{
    Getter<DescribeRootBase>(),
    Getter<DescribeAttribute>(),
    Getter<DescribeUnit>(),
    Getter<DescribeMaterialProperties>(),
    Getter<DescribeWithGraphics>(),
    Getter<DescribeGraphics>(),
    Function<&Api::KVXRootBaseSet, SetRootBase>(),
    Function<&Api::KVXMiscAttributeCreate, CreateAttribute>(),
    Function<&Api::KVXGlobalGetUnit, GetUnit>(),
    Function<&Api::KVXRootBaseWithGraphicsSet, SetWithGraphics>(),
    Function<&Api::KVXGraphicsCreate, CreateGraphics>(),
    Deleter<&Api::KVXGraphicsDelete, DeleteGraphics>(),
};

}  // namespace

uint16_t AddUnit(std::vector<BaseUnit> baseUnits) {
  Unit& unit = Add<Unit>();
  unit.baseUnits = std::move(baseUnits);
  units.push_back(unit);
  return static_cast<uint16_t>(units.size() - 1);
}

}  // namespace ZR::StandIn
