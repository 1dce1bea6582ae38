// Boxes and physical properties, worked out from the tessellation.

#include "standin/items.h"
#include "standin/sdk/exports.h"
#include "standin/structure.h"
#include "standin/tessellation.h"

namespace ZR::StandIn {
namespace {

template <typename T>
const T* TessellationOf(Item& item) {
  if (!item.tessellation) item.Tessellate({});
  return Find<T>(item.tessellation);
}

Vec3d PointAt(const Tessellation& tessellation, size_t offset) {
  if (offset + 3 > tessellation.coordinates.size()) throw Refusal("an index outside the points");
  return LoadVec3(&tessellation.coordinates[offset]);
}

// Gathers the box of what an entity holds, without the placement of the entity itself.
class BoxGatherer {
 public:
  Box3d Measure(Entity entity) {
    constexpr int kDeepest = 256;  // Ends a structure that holds itself.
    if (++depth_ > kDeepest) throw Refusal("a structure too deep");
    const ScopeExit leave([this] { --depth_; });

    if (const auto* occurrence = Find<Occurrence>(entity)) return OfOccurrence(*occurrence);
    if (const auto* file = Find<ModelFile>(entity)) return OfAll(file->occurrences);
    if (const auto* part = Find<Part>(entity)) return OfAll(part->items);
    if (const auto* set = Find<ItemSet>(entity)) return OfAll(set->items);
    return OfItem(Get<Item>(entity));
  }

 private:
  static Matrix4 PlacementOf(Entity entity) {
    if (const auto* occurrence = Find<Occurrence>(entity)) {
      const Occurrence* placed = FindAlongPrototypes(
          *occurrence, [](const Occurrence& link) { return static_cast<bool>(link.location); });
      return placed != nullptr ? MatrixOf(placed->location) : Matrix4{};
    }
    const auto* system = Find<CoordinateSystem>(Get<Item>(entity).coordinateSystem);
    return system != nullptr ? MatrixOf(system->transformation) : Matrix4{};
  }

  static Box3d OfItem(Item& item) {
    Box3d box;
    if (const auto* set = Find<PointSet>(item)) {
      for (const Vec3d point : set->points) box.Merge(point);
    } else if (const auto* tessellation = TessellationOf<Tessellation>(item)) {
      for (size_t i = 0; i < tessellation->coordinates.size(); i += 3) {
        box.Merge(PointAt(*tessellation, i));
      }
    }
    return box;
  }

  Box3d OfAll(const std::vector<Entity>& entities) {
    Box3d box;
    for (Entity entity : entities) box.Merge(PlacementOf(entity).TransformBox(Measure(entity)));
    return box;
  }

  Box3d OfOccurrence(const Occurrence& occurrence) {
    if (!occurrence.part && occurrence.sons.empty()) {
      const Entity source = occurrence.prototype ? occurrence.prototype : occurrence.externalData;
      return source ? Measure(source) : Box3d{};
    }
    Box3d box = OfAll(occurrence.sons);
    if (occurrence.part) box.Merge(Measure(occurrence.part));
    return box;
  }

  int depth_ = 0;
};

void DescribeBox(const Named& named, BoundingBoxData& record) {
  if (const auto* boxed = Find<Boxed>(named)) record = ToRecord(boxed->box);
}

void ComputeBox(Entity entity, Entity /*context*/, BoundingBoxData* out) {
  BoundingBoxData& record = Checked(out);
  record = ToRecord(BoxGatherer().Measure(entity));
}

// Calls `visit(a, b, c)` for every triangle. Fans, strips and shared normals are refused.
void ForEachTriangle(const Tess3D& tess, auto visit) {
  for (const TessFace& face : tess.faces) {
    if (face.sizes.empty()) continue;
    const bool textured = face.usedGroups == TriangleGroup::kTexturedTriangles;
    if (!textured && face.usedGroups != TriangleGroup::kTriangles) {
      throw Refusal("a face that is not plain triangles");
    }
    const size_t stride = 2 + size_t{textured ? face.textureSetCount : 0};  // The point is last.
    const auto corner = [&](size_t i) {
      return PointAt(tess, tess.indices.at(face.dataStart + (i + 1) * stride - 1));
    };
    for (size_t i = 0; i < 3 * size_t{face.sizes.front()}; i += 3) {
      visit(corner(i), corner(i + 1), corner(i + 2));
    }
  }
}

// The centre is that of the surface. The volume means something only for a closed one.
template <typename Model>
void ComputeProperties(Entity entity, const Vector3dData* scale, PhysicalPropertiesData* out) {
  PhysicalPropertiesData& record = Checked(out);
  if (scale != nullptr) throw Refusal("a scale");
  const Tess3D* tess = TessellationOf<Tess3D>(Get<Model>(entity));
  if (tess == nullptr) throw Refusal("nothing to measure");

  double area = 0;
  double volume = 0;
  Vec3d moment;
  ForEachTriangle(*tess, [&](Vec3d a, Vec3d b, Vec3d c) {
    const Vec3d normal = CrossProduct(b - a, c - a);
    const double ownArea = Length(normal) / 2;
    area += ownArea;
    moment += (a + b + c) * ownArea;
    volume += Dot(a, normal);
  });
  record.centreOfGravity = Vector3dData::From(area > 0 ? moment / (3 * area) : Vec3d{});
  record.area = area;
  record.volume = volume / 6;
}

const Exports exports{
    Getter<DescribeBox>(),
    Function<&Api::KVXMiscComputeBoundingBox, ComputeBox>(),
    Function<&Api::KVXComputePhysicalProperties, ComputeProperties<BrepModel>>(),
    Function<&Api::KVXComputePolyBrepPhysicalProperties, ComputeProperties<PolyBrepModel>>(),
};

}  // namespace

}  // namespace ZR::StandIn
