#pragma once

// What the walks hand to the visitors: an entity together with the host's record of it.
//
// A holder lives from just before its entity's enter event until just after the leave event, and
// nothing that points into it may be kept longer. Where the host could not fill a record, or the
// entity is null, the record is empty and the walk goes on with it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/host_record.h"
#include "host/records/drawings.h"
#include "host/records/items.h"
#include "host/records/markups.h"
#include "host/records/semantic_markups.h"
#include "host/records/structure.h"
#include "host/records/tessellation.h"
#include "host/records/topology.h"
#include "traversal/decoders/wire_decoder.h"

namespace ZR {

class HostDataHolder {
 public:
  explicit HostDataHolder(Entity entity) : entity_(entity) {}
  HostDataHolder(const HostDataHolder&) = delete;
  HostDataHolder& operator=(const HostDataHolder&) = delete;

  Entity GetEntity() const { return entity_; }

 private:
  Entity entity_;
};

// A holder of one record, whose fields are reached with an arrow: `shell->Faces()`.
template <typename Record>
class RecordHolder : public HostDataHolder {
 public:
  explicit RecordHolder(Entity entity) : HostDataHolder(entity), record_(entity) {}

  const Record& operator*() const { return *record_; }
  const Record* operator->() const { return &*record_; }
  Status GetStatus() const { return record_.Status(); }

 private:
  HostRecord<Record> record_;
};

// For the kinds that have no record.
using EntityHolder = HostDataHolder;

// Product structure.

using ModelFileHolder = RecordHolder<ModelFileData>;

// Where an occurrence stands in the tree. A walk numbers the occurrences in the order in which it
// meets them, so that each use of a shared subassembly has places of its own, and two walks of one
// model give every occurrence the same place.
enum class OccurrencePlace : uint32_t {};
inline constexpr OccurrencePlace kNoPlace{~0U};

// A key for what belongs to one place: a set under that occurrence, a markup placed through it.
struct EntityAtPlace {
  Entity entity;
  OccurrencePlace place;

  bool operator==(const EntityAtPlace&) const = default;

  struct Hash {
    size_t operator()(const EntityAtPlace& key) const noexcept {
      constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
      return key.entity.handle * kGoldenRatio + static_cast<uint32_t>(key.place);
    }
  };
};

struct ProductOccurrenceHolder : RecordHolder<ProductOccurrenceData> {
  using RecordHolder::RecordHolder;

  Entity father;  // Null for a root.
  OccurrencePlace place = kNoPlace;

  // A TreeVisitor that detects repeats sets this for the visitors after it.
  mutable bool alreadyInstantiated = false;

  // Only a walk that expands references sets these.
  bool reachedThroughPrototype = false;
  bool reachedThroughExternalData = false;
};

struct PartDefinitionHolder : RecordHolder<PartDefinitionData> {
  PartDefinitionHolder(Entity part, Entity walkedUnder)
      : RecordHolder(part), occurrence(walkedUnder) {}

  Entity occurrence;
};

// Representation items.

using RepresentationItemHolder = RecordHolder<RepresentationItemData>;
using RiBrepModelHolder = RecordHolder<RiBrepModelData>;
using RiCoordinateSystemHolder = RecordHolder<RiCoordinateSystemData>;
using RiPointSetHolder = RecordHolder<RiPointSetData>;
using RiPolyBrepModelHolder = RecordHolder<RiPolyBrepModelData>;

struct RiSetHolder : RecordHolder<RiSetData> {
  RiSetHolder(Entity set, Entity walkedUnder) : RecordHolder(set), occurrence(walkedUnder) {}

  Entity occurrence;
};

struct RiCurveHolder : HostDataHolder {
  explicit RiCurveHolder(Entity entity) : HostDataHolder(entity), item(entity), curve(entity) {}

  HostRecord<RepresentationItemData> item;
  HostRecord<RiCurveData> curve;
};

// Topology.

using BrepDataHolder = RecordHolder<BrepData>;
using ConnexHolder = RecordHolder<ConnexData>;
using ShellHolder = RecordHolder<ShellData>;
using FaceHolder = RecordHolder<FaceData>;
using LoopHolder = RecordHolder<LoopData>;
using CoEdgeHolder = RecordHolder<CoEdgeData>;
using EdgeHolder = RecordHolder<EdgeData>;
using UniqueVertexHolder = RecordHolder<UniqueVertexData>;
using MultipleVertexHolder = RecordHolder<MultipleVertexData>;
using SingleWireBodyHolder = RecordHolder<SingleWireBodyData>;
using WireEdgeHolder = RecordHolder<WireEdgeData>;

// Tessellations.

// A tessellation's own record, behind the arrow, and the base record with its coordinates.
template <typename Record>
class TessellationHolder : public HostDataHolder {
 public:
  explicit TessellationHolder(Entity entity)
      : HostDataHolder(entity), record_(entity), base_(entity) {}
  ~TessellationHolder() { record_.Release(); }  // The host gets them back in the order of reading.

  const Record& operator*() const { return *record_; }
  const Record* operator->() const { return &*record_; }
  const TessBaseData& GetBase() const { return *base_; }

  // x, y and z of each point.
  std::span<const double> GetPoints() const { return base_->Coordinates(); }

 private:
  HostRecord<Record> record_;
  HostRecord<TessBaseData> base_;
};

using TessMarkupHolder = TessellationHolder<TessMarkupData>;

class Tess3DHolder : public TessellationHolder<Tess3DData> {
 public:
  using TessellationHolder::TessellationHolder;

  std::span<const double> GetNormals() const { return (*this)->Normals(); }
  std::span<const double> GetTextureCoords() const { return (*this)->TextureCoordinates(); }

  // Whether any face has colours of its own.
  bool HasVertexColours() const;
};

class Tess3DWireHolder : public TessellationHolder<Tess3DWireData> {
 public:
  using TessellationHolder::TessellationHolder;

  // See ReadPolylines.
  Status GetPolylines(Polylines& out) const { return ReadPolylines(**this, GetBase(), out); }
};

// One face of a Tess3D. It is no entity to the host, so its own entity is null.
class TessFaceView : public HostDataHolder {
 public:
  TessFaceView(const Tess3DHolder& tess3D, uint32_t index)
      : HostDataHolder({}),
        tess3D_(tess3D),
        face_(tess3D->Faces()[index]),
        index_(index),
        wires_(*tess3D, tess3D.GetBase(), face_) {}

  const TessFaceData& operator*() const { return face_; }
  const TessFaceData* operator->() const { return &face_; }
  const Tess3DHolder& GetTess3D() const { return tess3D_; }
  uint32_t GetIndex() const { return index_; }

  uint32_t GetWireCount() const { return wires_.Count(); }

  // See FaceWireReader::Read.
  Status GetWire(uint32_t wire, std::span<const uint32_t>& pointOffsets) const {
    return wires_.Read(wire, pointOffsets);
  }

 private:
  const Tess3DHolder& tess3D_;
  const TessFaceData& face_;
  uint32_t index_;
  mutable FaceWireReader wires_;
};

// Annotations.

using AnnotationItemHolder = RecordHolder<AnnotationItemData>;
using AnnotationReferenceHolder = RecordHolder<AnnotationReferenceData>;
using AnnotationSetHolder = RecordHolder<AnnotationSetData>;
using MarkupDatumHolder = RecordHolder<MarkupDatumData>;
using MarkupDimensionHolder = RecordHolder<MarkupDimensionData>;
using MarkupGDTHolder = RecordHolder<MarkupGdtData>;
using MarkupViewHolder = RecordHolder<MarkupViewData>;

class MarkupHolder : public RecordHolder<MarkupData> {
 public:
  explicit MarkupHolder(Entity markup) : RecordHolder(markup) { ReadPosition(); }

  // Whether the markup is pinned to the screen rather than to the model.
  bool IsScreenLocation() const { return isScreenLocation_ != 0; }

  // Where on the screen, from 0 to 1 each way.
  const Vector2dData& GetScreenPosition() const { return screenPosition_; }

 private:
  void ReadPosition();

  uint8_t isScreenLocation_ = 0;
  MarkupPositionData position_;
  Vector2dData screenPosition_;
};

// Drawings. `isBackground` marks the background block of a sheet or view and the blocks below it.

using DrawingModelHolder = RecordHolder<DrawingModelData>;
using DrawingSheetHolder = RecordHolder<DrawingSheetData>;
using DrawingViewHolder = RecordHolder<DrawingViewData>;
using DrawingBlockEntityHolder = RecordHolder<DrawingBlockBasicData>;
using DrawingBlockOperatorHolder = RecordHolder<DrawingBlockOperatorData>;

struct DrawingEntityHolder : HostDataHolder {
  DrawingEntityHolder(Entity entity, bool background)
      : HostDataHolder(entity), isBackground(background) {}

  bool isBackground;
};

struct DrawingBlockBasicHolder : RecordHolder<DrawingBlockBasicData> {
  DrawingBlockBasicHolder(Entity block, bool background)
      : RecordHolder(block), isBackground(background) {}

  bool isBackground;
};

}  // namespace ZR
