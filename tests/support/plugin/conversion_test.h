#pragma once

#include <gmock/gmock.h>

#include <string>
#include <string_view>
#include <vector>

#include "plugin/conversion_options.h"
#include "sample/loaded_plugin.h"
#include "support/host/host_test.h"
#include "support/near.h"
#include "support/recording_logger.h"
#include "support/stream_reader.h"
#include "support/temp_folder.h"
#include "support/tree_reader.h"

namespace ZR::Testing {

// A .zrs file as a viewer would see it, and the id records that came with it.
struct Converted {
  explicit Converted(ByteSpan zrs, std::vector<::IdRecord> records = {});
  Converted(const Converted&) = delete;  // `placed` points into `stream`

  // These throw when there is none.
  const Streamed::PlacedInstance& Placed(uint32_t instanceKey) const;
  // The instance that the nth reference of the first node with that name leads to.
  const Streamed::PlacedInstance& PlacedUnder(std::string_view node, size_t reference = 0) const;

  // The first geometry node or view with that name, under whichever node.
  const TreeGeometry& Geometry(std::string_view name) const;
  const TreeView& View(std::string_view name) const;

  // The material of an instance's faces, lines or points, which must be of that class.
  template <typename Material = Streamed::Colour>
  const Material& MaterialOf(const Streamed::PlacedInstance& of,
                             size_t kind = Streamed::kFaces) const {
    return std::get<Material>(content.materials.at(of.instance.materials[kind]));
  }

  StreamReader stream;
  const Streamed::ModelContent& content;
  std::vector<Streamed::PlacedInstance> placed;
  DecodedTree tree;
  std::vector<::IdRecord> idRecords;
};

// The bytes of base64 text, as a page holds a stream, up to its padding.
Bytes DecodeBase64(std::string_view text);

// The triangles of the sample cube.
inline constexpr size_t kCubeTriangles = 12;

// Expects the whole cube in a stream that the strict reader takes.
void ExpectTheCube(ByteSpan stream);
// The same of the output at `path`: a stream, or a page that holds nothing but the stream's base64.
void ExpectTheCubeAt(const std::string& path, bool page);

// Around all triangles, lines and points of the instance.
Box3d BoxOf(const Streamed::PlacedInstance& placed);

MATCHER_P2(Fills, min, max, "") {
  const Box3d box = BoxOf(arg);
  *result_listener << "which fills " << box;
  return Length(box.min - min) < 1e-4 && Length(box.max - max) < 1e-4;
}

// Matches a placed instance with that box.
inline auto Spans(Vec3d min, Vec3d max) { return Fills(min, max); }

// Converts models of the stand-in into a temporary folder. Besides a clean ledger, every
// conversion must leave nothing in the folder but its output.
class ConversionTest : public HostTest {
 protected:
  ConversionTest();

  // Through the exported functions of the loaded plug-in. Throws when the conversion fails.
  Converted Convert(Entity modelFile, bool exactBrep = false);

  // Through the driver, for the options that no host can set. Lines go to `logger`.
  Converted ConvertWith(Entity modelFile, const ConversionOptions& options);

  const Sample::LoadedPlugin plugin = Sample::LoadPlugin();
  const TempFolder folder;
  const std::string output = folder / "model.zrs";
  RecordingLogger logger;

 private:
  Converted Collect(bool succeeded, const UseArgs& args);
};

}  // namespace ZR::Testing
