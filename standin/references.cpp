#include "standin/references.h"

#include "host/records/references.h"
#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

// An entity reference stands for the more special reference that it names.
Entity ThroughReference(Entity entity) {
  const auto* reference = Find<EntityReference>(entity);
  return reference != nullptr ? reference->target : entity;
}

void DescribeReference(const EntityReference& reference, EntityReferenceData& record) {
  record.entity = reference.target;
  record.coordinateSystem = reference.coordinateSystem;
}

void DescribeLinkedItem(const LinkedItem& item, LinkedItemData& record) {
  record.targetOccurrence = item.targetOccurrence;
  record.secondOccurrence = item.secondOccurrence;
}

// Callers try this on every reference to learn its kind, so its refusal has to be cheap.
Status GetOnTopology(Entity entity, ReferenceOnTopologyData* out) {
  ReferenceOnTopologyData& record = Checked(out);
  if (!entity) {
    TakeBack(record);
    return Status::Ok;
  }
  const auto* reference = Find<ReferenceOnTopology>(ThroughReference(Get<Object>(entity)));
  if (reference == nullptr) return Status::Error;

  Lend(record, [&](Loan& loan) {
    record.topologyType = reference->topologyType;
    record.brepData = reference->brepData;
    loan.Array(record.indices, record.indexCount, reference->indices);
  });
  return Status::Ok;
}

void DescribeOnCsysItem(Entity entity, ReferenceOnCsysItemData& record) {
  record.coordinateSystem = Get<ReferenceOnCsysItem>(ThroughReference(entity)).coordinateSystem;
}

const Exports exports{
    Getter<DescribeReference>(),
    Getter<DescribeLinkedItem>(),
    Getter<DescribeOnCsysItem>(),
    LooseGetter<&Api::KVXMiscReferenceOnTopologyGet, GetOnTopology>(),
};

}  // namespace

EntityReference& AddReference(Entity target, std::optional<Graphics> graphics) {
  auto& reference = Add<EntityReference>();
  reference.target = target;
  reference.graphics = graphics;
  return reference;
}

LinkedItem& AddLinkedItem(Entity target, Entity targetOccurrence) {
  auto& item = Add<LinkedItem>();
  item.target = target;
  item.targetOccurrence = targetOccurrence;
  item.graphics = Graphics{};
  return item;
}

ReferenceOnTopology& AddTopologyReference(Entity brepData, EntityType topologyType,
                                          std::vector<uint32_t> indices) {
  auto& reference = Add<ReferenceOnTopology>();
  reference.brepData = brepData;
  reference.topologyType = topologyType;
  reference.indices = std::move(indices);
  return reference;
}

}  // namespace ZR::StandIn
