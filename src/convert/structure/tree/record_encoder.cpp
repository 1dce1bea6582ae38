/*
 * Turns nodes of the tree into flagged records at the end of a buffer that the caller owns and
 * cuts into items. Since records are appended as they are visited, the order of the calls is the
 * stored layout: a part's record encloses those of its items, and a view's or geometry's those of
 * its instances. Attribute lists of nodes go into the model at once, and the record keeps their
 * key. Writing items also gathers whether descriptors occurred, so that answer is complete only
 * after the last part.
 */
#include "convert/structure/tree/record_encoder.h"

#include <stdexcept>
#include <utility>

#include "store/structure/tree_format.h"
#include "zr/store/model.h"

namespace ZR {
namespace {

using namespace Store::TreeFormat;

// A stream sends such items when it has nothing else to send.
constexpr uint32_t kAttributePriority = 0;

// No count goes before the values, since the array's type fixes it; a plane is four floats.
template <size_t Size>
void WriteAsFloats(ByteWriter& out, const std::array<double, Size>& values) {
  for (const double value : values) out.Append(static_cast<float>(value));
}

// The projection is not written here: AnnounceViewState turns it into a flag of the view.
void WriteCamera(ByteWriter& out, const Store::ViewCamera& camera) {
  WriteAsFloats(out, camera.position);
  WriteAsFloats(out, camera.target);
  WriteAsFloats(out, camera.up);
  WriteAsFloats(out, std::array{camera.width, camera.height});
}

// The code comes first because the alternatives differ in what follows it. For a
// SurfaceKindDescriptor the code is the whole entry.
template <typename Variant>
void WriteDescriptor(ByteWriter& out, const Variant& variant) {
  std::visit(
      [&]<typename Descriptor>(const Descriptor& descriptor) {
        out.Append(DescriptorCode{descriptor.code});
        if constexpr (!std::is_same_v<Descriptor, SurfaceKindDescriptor>) out.Append(descriptor);
      },
      variant);
}

// The attributes of one face or edge. The list is never stored empty.
void WriteIndexAttributes(ByteWriter& out, const AttributeList& attributes) {
  // Entries are matched to faces or edges by position. When only face 2 has attributes, faces 0
  // and 1 each get this list, with a count of 1. It is built on first use and then shared.
  static const AttributeList kFiller = [] {
    AttributeList filler;
    filler.Add({.kind = ValueKind::Filler});
    return filler;
  }();
  const AttributeList& stored = attributes.Empty() ? kFiller : attributes;
  out.Append(stored.Count());
  out.AppendBytes(stored.Records());
}

void WriteBimMember(ByteWriter& out, const BimMember& member) {
  out.AppendTerminated(member.first);
  out.AppendTerminated(member.second);
  out.Append(member.isNode);
}

// The flags of a view that announce no field.
void AnnounceViewState(FlaggedRecord<uint32_t>& record, const ViewNode& view) {
  const auto& camera = view.contents.camera;
  record.Announce(ViewFlag::kPerspective,
                  camera && camera->projection == Store::Projection::Perspective);
  record.Announce(ViewFlag::kAnnotationView, view.contents.annotationView);
  // The first five are announced when false and the sixth when true, so a view left at its
  // defaults sets only kSixthFlagSet of these six.
  record.Announce(ViewFlag::kFirstFlagClear, !view.flags[0]);
  record.Announce(ViewFlag::kSecondFlagClear, !view.flags[1]);
  record.Announce(ViewFlag::kThirdFlagClear, !view.flags[2]);
  record.Announce(ViewFlag::kFourthFlagClear, !view.flags[3]);
  record.Announce(ViewFlag::kFifthFlagClear, !view.flags[4]);
  record.Announce(ViewFlag::kSixthFlagSet, view.flags[5]);
  record.Announce(ViewFlag::kDefaultView, view.isDefault);
}

}  // namespace

// The check comes before the cast, which would turn 5 GiB into 1 GiB without notice.
uint32_t ItemSize(ByteSpan bytes) {
  if (!std::in_range<uint32_t>(bytes.size())) throw std::length_error("Keyed data too large");
  return static_cast<uint32_t>(bytes.size());
}

NodeRecord RecordEncoder::BeginNodeRecord() { return NodeRecord(out_, NodeFlag::kSecondWord); }

// The list fills an item of its own, so its bytes go without the count that WriteIndexAttributes
// puts in front.
Store::DataKey RecordEncoder::WriteAttributeList(const AttributeList& attributes) {
  const ByteSpan bytes = attributes.Records();
  return model_.InsertKeyedData(ItemSize(bytes), bytes.data(), kAttributePriority);
}

// Shared by the records of assemblies, parts, items and instances; views and geometries have flags
// of their own. The id must name a node, as the result of Find is used unchecked.
void RecordEncoder::WriteNodeCommon(NodeRecord& record, NodeId id) {
  const ModelTreeNode& node = *tree_.Find(id);
  record.Value(NodeFlag::kId, id);
  record.Text(NodeFlag::kName, node.name);
  record.Value(NodeFlag::kVisibility,
               static_cast<uint8_t>((node.shown ? VisibilityBit::kShown : 0) |
                                    (node.removed ? VisibilityBit::kRemoved : 0)));
  if (node.matrix) record.Value(NodeFlag::kMatrix, *node.matrix);
  if (!node.attributes.Empty()) {
    record.Value(NodeFlag::kAttributes, WriteAttributeList(node.attributes));
  }
  record.Text(NodeFlag::kPrcId, node.details->prcId);
  // 0 is a real value and is written; only kNoCascadedValue leaves the field out.
  if (node.cascadedValue != kNoCascadedValue) {
    record.Value(NodeFlag::kCascadedValue, node.cascadedValue);
  }
  // Tests whether there is an index, not its value, because the first type listed has index 0.
  if (const auto index = node.details->entityTypeIndex) {
    record.Value(NodeFlag::kEntityTypeIndex, *index);
  }
  record.Text(NodeFlag::kGlobalId, node.details->globalId);
}

void RecordEncoder::WritePartRecord(NodeId id) {
  NodeRecord record = BeginNodeRecord();
  WriteNodeCommon(record, id);
  record.List(NodeFlag::kItems, tree_.Find<PartNode>(id)->items,
              [this](NodeId item) { WriteItemRecord(item); });
}

void RecordEncoder::WriteItemRecord(NodeId id) {
  const ItemNode& item = *tree_.Find<ItemNode>(id);
  const auto writeDescriptor = [this](const auto& one) { WriteDescriptor(out_, one); };
  const auto writeAttributes = [this](const auto& list) { WriteIndexAttributes(out_, list); };

  NodeRecord record = BeginNodeRecord();
  WriteNodeCommon(record, id);
  // The kind has no flag: it stands in each item record, right after the common fields.
  out_.Append(item.kind);
  record.List(NodeFlag::kFaceDescriptors, item.faceDescriptors, writeDescriptor);
  record.List(NodeFlag::kEdgeDescriptors, item.edgeDescriptors, writeDescriptor);
  if (const auto& properties = item.details->physicalProperties) {
    // One flag covers all three values. The centre comes last, though it is first in
    // PhysicalProperties.
    record.Value(NodeFlag::kPhysicalProperties, std::array{properties->area, properties->volume});
    out_.Append(properties->centre);
  }
  record.List(NodeFlag::kFaceAttributes, item.faceAttributes, writeAttributes);
  record.List(NodeFlag::kEdgeAttributes, item.edgeAttributes, writeAttributes);
  // Keeps what earlier items have set, so one item with descriptors is enough for all that this
  // encoder writes. Face and edge attributes don't count.
  wroteBrepData_ |= !item.faceDescriptors.empty() || !item.edgeDescriptors.empty();
}

void RecordEncoder::WriteInstanceRecord(NodeId id) {
  const InstanceNode& instance = *tree_.Find<InstanceNode>(id);
  const uint32_t bits = (instance.firstFlag ? InstanceBit::kFirst : 0) |
                        (instance.secondFlag ? InstanceBit::kSecond : 0);
  NodeRecord record = BeginNodeRecord();
  WriteNodeCommon(record, id);
  record.Value(NodeFlag::kReferenceKey, instance.key);
  if (bits != 0) record.Value(NodeFlag::kInstanceBits, bits);
  if (instance.target != kNoNode) record.Value(NodeFlag::kTarget, instance.target);
}

void RecordEncoder::WriteViewRecord(NodeId id) {
  const ViewNode& view = *tree_.Find<ViewNode>(id);
  const ViewContents& contents = view.contents;
  FlaggedRecord<uint32_t> record(out_);
  AnnounceViewState(record, view);
  out_.Append(id);
  record.Text(ViewFlag::kName, view.name);
  if (record.Announce(ViewFlag::kCamera, contents.camera.has_value())) {
    WriteCamera(out_, *contents.camera);
  }
  record.List(ViewFlag::kMarkupInstances, contents.markupInstances);
  if (record.Announce(ViewFlag::kViewInstance, view.outline != kNoNode)) {
    WriteInstanceRecord(view.outline);
  }
  record.List(ViewFlag::kShownNodes, contents.shownNodes);
  record.List(ViewFlag::kHiddenNodes, contents.hiddenNodes);
  record.List(ViewFlag::kFilters, contents.filters);
  record.List(ViewFlag::kMatrices, contents.matrices, [this](const auto& entry) {
    out_.Append(entry.first);
    out_.Append(entry.second);
  });
  record.List(ViewFlag::kPlanes, contents.planes,
              [this](const auto& plane) { WriteAsFloats(out_, plane); });
}

void RecordEncoder::WriteGeometryRecord(NodeId id) {
  const GeometryNode& geometry = *tree_.Find<GeometryNode>(id);
  FlaggedRecord<uint32_t> record(out_, geometry.shown ? 0 : GeometryFlag::kHidden);
  out_.Append(id);
  record.Text(GeometryFlag::kName, geometry.name);
  record.Text(GeometryFlag::kPrcId, geometry.details->prcId);
  if (!geometry.attributes.Empty()) {
    record.Value(GeometryFlag::kAttributes, WriteAttributeList(geometry.attributes));
  }
  // A missing count means one instance. None is written as 0 and three as 3, followed by that many
  // records.
  if (geometry.instances.size() != 1) {
    record.Value(GeometryFlag::kInstanceCount, static_cast<uint32_t>(geometry.instances.size()));
  }
  for (const NodeId instance : geometry.instances) WriteInstanceRecord(instance);
  out_.Append(geometry.markup.type);
  out_.Append(geometry.markup.subtype);
  record.List(GeometryFlag::kLinks, geometry.markup.links, [this](const TopologyLink& link) {
    out_.Append(link.instance);
    out_.Append(link.kind);
    out_.Append(link.index);
  });
}

void RecordEncoder::WriteLayerRecord(const OccurrenceLayer& layer) {
  FlaggedRecord<uint32_t> record(out_);
  out_.Append(layer.index);
  record.Text(LayerFlag::kName, layer.name);
}

void RecordEncoder::WriteFilterRecord(const OccurrenceFilter& filter) {
  FlaggedRecord<uint32_t> record(out_);
  out_.Append(filter.fromList);
  record.Value(FilterFlag::kIndex, filter.index);
  record.Text(FilterFlag::kName, filter.name);
  out_.Append(filter.filterFlag);
  // The flag is stored only along with its list. A filter with nodes but no layers has an
  // entityFlag and no layerFlag.
  if (!filter.layers.empty()) out_.Append(filter.layerFlag);
  record.List(FilterFlag::kLayers, filter.layers);
  if (!filter.nodes.empty()) out_.Append(filter.entityFlag);
  record.List(FilterFlag::kNodes, filter.nodes);
}

void RecordEncoder::WriteBimRecord(const BimRelationship& relationship) {
  // Both flags are set from the start because the kind and the relating member are written
  // unconditionally, even when the member's texts are empty.
  FlaggedRecord<uint32_t> record(out_, BimFlag::kKind | BimFlag::kRelating);
  out_.Append(relationship.kind);
  WriteBimMember(out_, relationship.relating);
  record.List(BimFlag::kRelated, relationship.related,
              [this](const BimMember& member) { WriteBimMember(out_, member); });
}

}  // namespace ZR
