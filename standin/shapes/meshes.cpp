/*
 * Flattens meshes and polylines into tessellation arrays and wraps them in items. Points, normals
 * and texture positions go into arrays of doubles, and faces and wires refer to them by the offset
 * of the first double, not by the number of the point. AddTess3D therefore copies the points in
 * their given order before it appends any face, since the face code computes offsets from point
 * numbers alone.
 */
#include "standin/shapes/meshes.h"

#include "standin/shapes/brep_tessellator.h"
#include "standin/topology.h"

namespace ZR::StandIn {
namespace {

// Gives the offset at which the point went.
uint32_t Append(std::vector<double>& coordinates, Vec3d point) {
  const auto offset = static_cast<uint32_t>(coordinates.size());
  coordinates.insert(coordinates.end(), {point.x, point.y, point.z});
  return offset;
}

void AppendTriangles(const TriangleMesh& mesh, const MeshFace& source, TessFace& face,
                     Tess3D& tess) {
  const bool textured = !mesh.uvs.empty();
  face.usedGroups = textured ? TriangleGroup::kTexturedTriangles : TriangleGroup::kTriangles;
  face.textureSetCount = textured ? 1 : 0;
  // Taken before the face adds its own indices, so it marks where they begin in the array that all
  // faces share.
  face.dataStart = static_cast<uint32_t>(tess.indices.size());
  face.sizes = {static_cast<uint32_t>(source.triangles.size())};
  face.coloursHaveAlpha = mesh.coloursHaveAlpha;

  for (const auto& triangle : source.triangles) {
    std::optional<uint32_t> ownNormal;
    // Without given normals, the corners of a triangle share one that is appended here. Its
    // direction follows the right-hand rule, so the order of the corners decides which side is the
    // front.
    if (mesh.normals.empty()) {
      const Vec3d a = mesh.points.at(triangle[0]);
      const Vec3d normal =
          CrossProduct(mesh.points.at(triangle[1]) - a, mesh.points.at(triangle[2]) - a);
      ownNormal = Append(tess.normals, Normalized(normal));
    }
    for (const uint32_t point : triangle) {
      // Each corner writes its normal, then its texture position if there is one, then its point.
      // Point 2 of a textured mesh with normals gives 6, 4, 6.
      tess.indices.push_back(ownNormal.value_or(3 * point));
      if (textured) tess.indices.push_back(2 * point);
      tess.indices.push_back(3 * point);
      // Colours go with corners rather than points, so a point used by two triangles has its bytes
      // written twice.
      if (mesh.colours.empty()) continue;
      const auto& colour = mesh.colours.at(point);
      face.colourBytes.insert(face.colourBytes.end(), colour.begin(),
                              colour.begin() + (mesh.coloursHaveAlpha ? 4 : 3));
    }
  }
}

void AppendWires(const MeshFace& source, TessFace& face, Tess3D& tess) {
  face.wireStart = static_cast<uint32_t>(tess.wireIndices.size());
  for (const auto& wire : source.wires) {
    face.wireSizes.push_back(static_cast<uint32_t>(wire.size()));
    for (const uint32_t point : wire) tess.wireIndices.push_back(3 * point);
  }
}

}  // namespace

Tess3D& AddTess3D(const TriangleMesh& mesh) {
  Tess3D& tess = Add<Tess3D>();
  tess.coordinates.reserve(3 * mesh.points.size());
  tess.normals.reserve(3 * mesh.normals.size());
  for (const Vec3d point : mesh.points) Append(tess.coordinates, point);
  for (const Vec3d normal : mesh.normals) Append(tess.normals, normal);
  for (const Point2 uv : mesh.uvs) {
    tess.textureCoordinates.insert(tess.textureCoordinates.end(), {uv.x, uv.y});
  }
  for (const MeshFace& source : mesh.faces) {
    // The reference holds only until the next face is added, as the vector may then move its
    // elements.
    TessFace& face = tess.faces.emplace_back(TessFace{.style = source.style});
    AppendTriangles(mesh, source, face, tess);
    AppendWires(source, face, tess);
  }
  tess.indices.shrink_to_fit();
  return tess;
}

Tess3DWire& AddTess3DWire(const std::vector<std::vector<Vec3d>>& polylines) {
  Tess3DWire& wire = Add<Tess3DWire>();
  for (const auto& polyline : polylines) {
    // Each polyline is its point count followed by the offsets of its points. Polylines of 2 and 3
    // points give 2, 0, 3, 3, 6, 9, 12.
    wire.words.push_back(static_cast<uint32_t>(polyline.size()));
    for (const Vec3d point : polyline) wire.words.push_back(Append(wire.coordinates, point));
  }
  return wire;
}

PolyBrepModel& AddMesh(const TriangleMesh& mesh) {
  auto& model = Add<PolyBrepModel>();
  model.tessellation = AddTess3D(mesh);
  return model;
}

PolyBrepModel& AddTriangle(Vec3d a, Vec3d b, Vec3d c) {
  // There are no normals here, so the triangle gets its own; the default corners make it point
  // along +z.
  return AddMesh({.points = {a, b, c}, .faces = {{.triangles = {{0, 1, 2}}}}});
}

PolyWire& AddWire(std::vector<std::vector<Vec3d>> polylines) {
  auto& wire = Add<PolyWire>();
  wire.polylines = std::move(polylines);
  // Must come after the polylines are stored, since the call itself passes nothing but parameters.
  wire.Tessellate({});
  return wire;
}

CurveItem& AddCurveItem(Entity curve) {
  auto& edge = Add<WireEdge>();
  edge.curve = curve;
  auto& body = Add<SingleWireBody>();
  body.context = Add<TopologyContext>();
  body.wireEdge = edge;

  const Curve& geometry = Get<Curve>(curve);
  auto& item = Add<CurveItem>();
  item.wireBody = body;
  // The curve is sampled over its own whole interval, with default parameters.
  item.tessellation = AddTess3DWire({SampleCurve(geometry, geometry.interval, {})});
  return item;
}

}  // namespace ZR::StandIn
