/*
 * Describes the markups of annotations as title and value pairs and writes these to the markup as
 * host attributes, one per pair. The model file has to be entered first, since its unit and
 * modeller type go into the texts. Two checks prevent doubles: the set of markups already
 * described in this traversal, and a comparison of the markup's last attributes with the new list.
 */
#include "convert/pmi/add_pmi_semantic_visitor.h"

#include <algorithm>

#include "convert/pmi/markup_texts.h"
#include "host/owned_entity.h"
#include "host/records/root_base.h"

namespace ZR {
namespace {

bool IsAttributeOf(Entity entity, const PmiText& pair) {
  const HostRecord<AttributeData> attribute(entity);
  if (attribute->titleIsInteger != 0 || attribute->Entries().size() != 1) return false;

  const AttributeEntryData& entry = attribute->Entries().front();
  // The type is tested before the cast: the value is read as characters only for a text entry.
  return HostText(attribute->title) == pair.title && entry.type == AttributeType::Text &&
         HostText(static_cast<const char*>(entry.value)) == pair.value;
}

bool EndsWithPairs(std::span<const Entity> attributes, const PmiTextList& list) {
  // last() needs at least that many attributes, so the size is tested first. An empty list
  // matches, and nothing is written for it.
  return attributes.size() >= list.size() &&
         std::ranges::equal(attributes.last(list.size()), list, IsAttributeOf);
}

Status WritePair(Entity markup, uint32_t persistentId, const PmiText& pair) {
  auto entry = AttributeEntryData();
  entry.type = AttributeType::Text;
  // The record only borrows these strings and the entry, so they must live until the host has been
  // called.
  entry.value = pair.value.c_str();

  auto record = AttributeData();
  record.title = pair.title.c_str();
  record.entryCount = 1;
  record.entries = &entry;

  OwnedEntity attribute;
  const Status status = Host().KVXMiscAttributeCreate(&record, attribute.Receive());
  if (Failed(status)) return status;

  const Entity added = attribute.Get();
  auto rootBase = RootBaseData();
  rootBase.attributeCount = 1;
  rootBase.attributes = &added;
  rootBase.persistentId = persistentId;  // The host would take a 0 for the new identifier.
  return Host().KVXRootBaseSet(markup, &rootBase);
}

}  // namespace

Status AddPMISemanticVisitor::EnterModelFile(const ModelFileHolder& modelFile) {
  unit_ = modelFile->unit;
  modellerType_ = modelFile->modellerType;
  return Status::Ok;
}

Status AddPMISemanticVisitor::EnterAnnotationItem(const AnnotationItemHolder& item) {
  const Entity markup = item->markup;
  if (!markup || described_.contains(markup)) return Status::Ok;

  const HostRecord<MarkupData> record(markup);
  if (!record) return Status::Error;

  // A markup that couldn't be read isn't noted, so its next occurrence tries again.
  described_.insert(markup);
  WritePairsAsAttributes(markup, DescribeMarkup(markup, unit_, modellerType_));
  return Status::Ok;
}

Status WritePairsAsAttributes(Entity markup, const PmiTextList& list) {
  HostRecord<RootBaseData> rootBase(markup);
  if (!rootBase) return rootBase.Status();
  const uint32_t persistentId = rootBase->persistentId;
  const bool isWritten = EndsWithPairs(rootBase->Attributes(), list);

  Status status = rootBase.Release();
  if (Failed(status) || isWritten) return status;
  for (const PmiText& pair : list) status = WritePair(markup, persistentId, pair);
  return status;
}

}  // namespace ZR
