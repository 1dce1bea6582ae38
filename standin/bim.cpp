#include "standin/bim.h"

#include "host/records/bim.h"
#include "standin/references.h"
#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

void DescribeModel(const BimModel& model, BimData& record, Loan& loan) {
  loan.Array(record.relationships, record.relationshipCount, model.relationships);
}

void DescribeElement(const BimElement& element, BimRootData& record, Loan& loan) {
  loan.Characters(record.firstText, element.globalId);
  loan.Characters(record.secondText, element.name);
  record.reference = element.reference;
}

// One object type stands behind six getters, so the object's own type must be compared with the
// getter's. A relation added as BimAggregates is read by the aggregation getter and refused by the
// containment getter.
template <EntityType kType, typename Record>
void DescribeRelation(const BimRelation& relation, Record& record, Loan& loan) {
  if (relation.type != kType) RefuseEntity(relation);
  record.relating = relation.relating;
  loan.Array(record.related, record.relatedCount, relation.related);
}

const Exports exports{
    Getter<DescribeModel>(),
    Getter<DescribeElement>(),
    Getter<DescribeRelation<EntityType::BimContainedInSpatialStructure, BimContainmentData>>(),
    Getter<DescribeRelation<EntityType::BimAggregates, BimAggregationData>>(),
    Getter<DescribeRelation<EntityType::BimFillsElement, BimFillingData>>(),
    Getter<DescribeRelation<EntityType::BimVoidsElement, BimVoidingData>>(),
    Getter<DescribeRelation<EntityType::BimSpaceBoundary, BimSpaceBoundaryData>>(),
    Getter<DescribeRelation<EntityType::BimConnectsPathElements, BimPathConnectionData>>(),
};

}  // namespace

BimModel& AddBimModel(std::vector<Entity> relationships) {
  BimModel& model = Add<BimModel>();
  model.relationships = std::move(relationships);
  return model;
}

BimRelation& AddBimRelation(EntityType kind, Entity relating, std::vector<Entity> related) {
  BimRelation& relation = Add<BimRelation>();
  // BimRelation has no fixed type, so it has to be set here. The kind isn't checked: one that none
  // of the getters expects is refused by all of them.
  relation.type = kind;
  relation.relating = relating;
  relation.related = std::move(related);
  return relation;
}

BimElement& AddBimElement(Text globalId, Text name, Entity entity) {
  BimElement& element = Add<BimElement>();
  element.globalId = std::move(globalId);
  element.name = std::move(name);
  // The element points to a new reference to the entity, not to the entity itself. Without an
  // entity the reference stays null.
  if (entity) element.reference = AddReference(entity);
  return element;
}

}  // namespace ZR::StandIn
