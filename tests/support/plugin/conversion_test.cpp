/*
 * Runs conversions into a temporary folder and reads what they wrote back into a form that a test
 * can query. Both ways of converting end in Collect, which takes over the id records, checks the
 * folder and builds a Converted from the output file. The lookups of Converted throw where nothing
 * matches, so a test can use the reference that it gets without a check.
 */
#include "support/plugin/conversion_test.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "plugin/driver.h"

namespace ZR::Testing {

namespace {

// `list` is a pointer to a member, so that one search serves the geometries and the views alike.
// The result points into the tree and lives no longer than it.
template <typename Node>
const Node& FindNamed(const TreeAssembly& root, std::vector<Node> TreeAssembly::*list,
                      std::string_view name) {
  for (const TreeAssembly* assembly : root.Flatten()) {
    const auto found = std::ranges::find(assembly->*list, name, &Node::name);
    if (found != (assembly->*list).end()) return *found;
  }
  throw std::out_of_range("nothing is named " + std::string(name));
}

}  // namespace

// The members are set in the order that the struct declares them, and it matters: `content` and
// `placed` come from `stream`, and `tree` from `content`.
Converted::Converted(ByteSpan zrs, std::vector<::IdRecord> records)
    : stream(ReadWholeStream(zrs)),
      content(stream.Content()),
      placed(stream.PlacedInstances()),
      tree(ReadTree(content.keyedData)),
      idRecords(std::move(records)) {
  EXPECT_TRUE(stream.Picture().missing.empty()) << "the stream reports entities as missing";
}

const Streamed::PlacedInstance& Converted::Placed(uint32_t instanceKey) const {
  const auto found = std::ranges::find(placed, instanceKey, &Streamed::PlacedInstance::key);
  if (found == placed.end()) throw std::out_of_range("no instance " + std::to_string(instanceKey));
  return *found;
}

const Streamed::PlacedInstance& Converted::PlacedUnder(std::string_view node,
                                                       size_t reference) const {
  return Placed(tree.root.Named(node).references.at(reference).instanceKey);
}

const TreeGeometry& Converted::Geometry(std::string_view name) const {
  return FindNamed(tree.root, &TreeAssembly::geometries, name);
}

const TreeView& Converted::View(std::string_view name) const {
  return FindNamed(tree.root, &TreeAssembly::views, name);
}

// Each character adds six bits, and a byte is taken as soon as eight are there. "TQ==" is cut to
// "TQ", 19 and 16: 19 << 6 | 16 is 1232, and 1232 >> 4 gives 77, an "M". The four bits left over
// are dropped.
Bytes DecodeBase64(std::string_view text) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Bytes bytes;
  size_t bits = 0, bitCount = 0;
  for (const char c : text.substr(0, text.find('='))) {
    bits = bits << 6 | kAlphabet.find(c);
    bitCount += 6;
    if (bitCount < 8) continue;
    bitCount -= 8;
    // Bits already taken stay in `bits` above the new byte; the cast cuts them off.
    bytes.push_back(static_cast<uint8_t>(bits >> bitCount));
  }
  return bytes;
}

void ExpectTheCube(ByteSpan stream) {
  EXPECT_EQ(Converted(stream).PlacedUnder("cube").triangles.size(), kCubeTriangles);
}

void ExpectTheCubeAt(const std::string& path, bool page) {
  ExpectTheCube(page ? DecodeBase64(ReadTextFile(path)) : ReadFile(path));
}

Box3d BoxOf(const Streamed::PlacedInstance& placed) {
  Box3d box;
  const auto merge = [&](const auto& points) {
    for (const Streamed::Point& point : points) box.Merge(LoadVec3(point.data()));
  };
  for (const auto& triangle : placed.triangles) merge(triangle);
  for (const auto& line : placed.lines) merge(line);
  merge(placed.points);
  return box;
}

ConversionTest::ConversionTest() {
  plugin.init(plugin.hostModule, std::malloc, std::free);
  plugin.init2(nullptr, nullptr);
}

Converted ConversionTest::Convert(Entity modelFile, bool exactBrep) {
  UseArgs args{};
  const uint32_t result =
      plugin.use(modelFile.handle, output.c_str(), "ZRS", exactBrep, 1, 0, &args);
  return Collect(result == 1, args);
}

Converted ConversionTest::ConvertWith(Entity modelFile, const ConversionOptions& options) {
  UseArgs args{};
  const bool succeeded =
      RunConversion({plugin.hostModule, std::malloc, std::free},
                    {modelFile, output.c_str(), "ZRS", 1, &args}, options, logger);
  return Collect(succeeded, args);
}

Converted ConversionTest::Collect(bool succeeded, const UseArgs& args) {
  std::vector<::IdRecord> records(args.idRecords, args.idRecords + args.idRecordCount);
  // Freed before the check for success, so that a failed conversion leaks no records. Without
  // records this frees null, which does nothing.
  std::free(args.idRecords);
  if (!succeeded) throw std::runtime_error("the conversion failed");
  EXPECT_THAT(folder.Names(), testing::ElementsAre("model.zrs"));
  return Converted(ReadFile(output), std::move(records));
}

}  // namespace ZR::Testing
