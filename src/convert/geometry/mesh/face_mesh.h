#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "convert/geometry/mesh/mesh_buffers.h"
#include "traversal/decoders/face_decoder.h"
#include "traversal/visitors/brep_visitors.h"

namespace ZR {

// What an item's topology, which is walked before its tessellation, tells about its mesh.
struct ShellTraits {
  bool closed = false;
  std::vector<uint8_t> faceKinds;
  size_t edgeCount = 0;

  void AddFace(EntityType surface);
  void Clear();
};

// Writes one Tess3D after another into the buffers: a face element for each face record, and a line
// element for each wire around a face.
class FaceMesh {
 public:
  struct Options {
    bool flipV = false;
    bool dropNormals = false;
    bool noFaceWires = false;
  };

  FaceMesh(MeshBuffers& mesh, Options options) : mesh_(mesh), options_(options) {}

  void Start(const Tess3DHolder& tess3D);

  // Call for every face, in order. One that can't be decoded stays an empty element. Where there
  // are flags for the face, only the wires whose flag is set become lines.
  Status AddFace(const TessFaceView& face, const BrepEdgeFlags& edgeFlags);

  // Sets the closed flag, and the element bytes where the topology has as many faces or edges as
  // the mesh has elements.
  void Classify(const ShellTraits& shell, bool forceClosed);

 private:
  void AddTriangles();
  Status AddWires(const TessFaceView& face, const std::vector<bool>& wanted);
  uint32_t ValueOfCorner(size_t corner);

  MeshBuffers& mesh_;
  Options options_;
  FaceCorners corners_;
  std::unordered_map<uint32_t, uint32_t> valueOfColour_;
};

}  // namespace ZR
