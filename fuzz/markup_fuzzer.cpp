// The code stream of a markup tessellation.

#include <array>
#include <string_view>

#include "fuzz/sections.h"
#include "fuzz/target.h"
#include "host/binding.h"
#include "host/records/graphics.h"
#include "traversal/decoders/markup_decoder.h"

namespace ZR::Fuzz {
namespace {

// Indices 0, 3, 6 and so on succeed and the rest fail, so codes can reach both outcomes. The
// colour record is left as the caller passed it.
Status GetColour(uint32_t index, RgbColourData*) {
  return index % 3 == 0 ? Status::Ok : Status::Error;
}

// A host that has colours and nothing else.
void* LookUp(const char* name, uint32_t) {
  // Any other function resolves to abort, so a decoder that calls one ends the run as a crash.
  return std::string_view(name) == "KVXGlobalGetGraphRgbColorData"
             ? reinterpret_cast<void*>(GetColour)
             : reinterpret_cast<void*>(std::abort);
}

}  // namespace

void TestOneInput(ByteSpan input) {
  // Bound once for the process, on the first input.
  static const bool isBound = LoadHostApi(LookUp);
  Require(isBound, "the host is bound");

  Sections sections(input);
  const auto codes = sections.NextArray<uint32_t>();
  const auto coordinates = sections.NextArray<double>();
  // An ordinary text, an empty one and a null one, for the codes to refer to.
  const std::array<const char*, 3> texts = {"A0", "", nullptr};

  MarkupTessBlockList blocks;
  DecodeMarkupTessellation({.coordinateCount = static_cast<uint32_t>(coordinates.size()),
                            .coordinates = coordinates.data()},
                           {.codeCount = static_cast<uint32_t>(codes.size()),
                            .codes = codes.data(),
                            .textCount = texts.size(),
                            .texts = texts.data()},
                           /*modeArgument=*/true, blocks, /*scale=*/2);

  // Holds for empty input too: even without codes the decoder has to give a block.
  Require(!blocks.empty(), "there is a block");
  for (const MarkupTessBlock& block : blocks) {
    Require(block.triangleCorners.size() % 3 == 0, "triangles are whole");
  }
}

}  // namespace ZR::Fuzz
