/*
 * Turns material records of the current and older forms into a key and a material as held in
 * memory. Each reader takes the fixed part first and then any arrays whose lengths it gives, so
 * the order of the reads is the file format itself.
 */
#include "store/digest/material_readers.h"

#include <utility>

#include "base/byte_writer.h"
#include "store/digest/digest_records.h"

namespace ZR::Store {

KeyedMaterial ReadTexturedMaterialRecord(FileCursor& in) {
  const auto header = in.Read<TexturedMaterialHeader>();
  TexturedMaterial material{
      .colours = header.colours, .scalars = header.scalars, .linePattern = header.linePattern};
  // The arrays lie back to back without lengths of their own, so they must be read in just this
  // order.
  in.ReadArray(header.environmentImageCount, material.environmentImages);
  in.ReadArray(header.slotCounts[0], material.diffuseTextures);
  in.ReadArray(header.slotCounts[1], material.textures1);
  in.ReadArray(header.slotCounts[2], material.textures2);
  in.ReadArray(header.slotCounts[3], material.textures3);
  return {header.key, std::move(material)};
}

KeyedMaterial ReadOlderTexturedMaterialRecord(FileCursor& in) {
  constexpr Rgba kWhite{1, 1, 1, 1};
  constexpr Rgba kBlack{0, 0, 0, 1};
  constexpr Rgba kClear{0, 0, 0, 0};

  const auto header = in.Read<OlderTexturedMaterialHeader>();
  // Both older forms share one header layout, and only the code tells them apart. It decides the
  // third colour and whether a line pattern follows.
  const bool firstForm = header.code == RecordCode::TexturedMaterialV1;
  TexturedMaterial material{.colours = {header.colour, kWhite, firstForm ? kBlack : kClear, kWhite},
                            .scalars = header.scalars};
  // Has to be read before the arrays, which would otherwise start at the wrong offset. The first
  // form leaves the member at its default.
  if (!firstForm) material.linePattern = in.Read<LinePatternKey>();
  in.ReadArray(header.environmentImageCount, material.environmentImages);
  in.ReadArray(header.diffuseCount, material.diffuseTextures);
  return {header.key, std::move(material)};
}

// The buffer has the size of today's record, so `size` must not be larger than that. A shorter
// form fills only the front of it.
KeyedMaterial ReadFullMaterialRecord(FileCursor& in, size_t size) {
  ByteWriter bytes;
  bytes.Resize(sizeof(FullMaterialRecord));
  in.ReadInto(bytes.MutableView().data(), size);
  // Reduces each switch to 0 or 1 before the bytes are taken as a record: 1 stays 1, while 0 or 7
  // gives 0.
  for (const size_t offset : kFullMaterialSwitchOffsets) {
    const auto word = ByteReader(bytes.View().subspan(offset)).Read<uint32_t>();
    bytes.Overwrite(offset, uint32_t{word == 1});
  }
  const auto record = ByteReader(bytes.View()).Read<FullMaterialRecord>();
  return {record.key, record.material};
}

KeyedMaterial ReadFullMaterialRecordV1(FileCursor& in) {
  const auto record = in.Read<FullMaterialV1Record>();
  // Copied by name, as this form is laid out differently. Members that it lacks keep the defaults
  // of FullMaterial.
  return {record.key, FullMaterial{.textures = record.textures,
                                   .channels = record.channels,
                                   .baseColour = record.baseColour,
                                   .normalTextureFactor = record.normalTextureFactor,
                                   .metallicFactor = record.metallicFactor,
                                   .roughnessFactor = record.roughnessFactor,
                                   .occlusionTextureFactor = record.occlusionTextureFactor,
                                   .alphaCutOff = record.alphaCutOff,
                                   .alphaMode = record.alphaMode}};
}

}  // namespace ZR::Store
