/*
 * Turns the store's values into records, each appended to a ByteWriter as a fixed struct and then
 * the lists that the struct counts. The record code comes from the struct's default member value,
 * so the writers fill in just keys, counts and values. A reader splits the lists by those counts,
 * which is why the order of the appends must match the order described beside each header struct.
 * The buffer may already hold other records, so positions within a record are taken from its own
 * start.
 */
#include "store/records/record_writers.h"

namespace ZR::Store {

void WriteColourMaterialRecord(ByteWriter& out, MaterialKey key, const Rgba& colour) {
  out.Append(ColourMaterialRecord{.key = key, .colour = colour});
}

void WriteTexturedMaterialRecord(ByteWriter& out, MaterialKey key,
                                 const TexturedMaterial& material) {
  out.Append(TexturedMaterialHeader{
      .key = key,
      .colours = material.colours,
      .scalars = material.scalars,
      .environmentImageCount = CountOf(material.environmentImages),
      .slotCounts = {CountOf(material.diffuseTextures), CountOf(material.textures1),
                     CountOf(material.textures2), CountOf(material.textures3)},
      .linePattern = material.linePattern,
  });
  // The environment images come first, then the four slot lists in the order of slotCounts.
  // Changing one order without the other would make a reader cut the lists in the wrong places.
  out.AppendArray(material.environmentImages);
  out.AppendArray(material.diffuseTextures);
  out.AppendArray(material.textures1);
  out.AppendArray(material.textures2);
  out.AppendArray(material.textures3);
}

void WriteFullMaterialRecord(ByteWriter& out, MaterialKey key, const FullMaterial& material) {
  // The switch offsets count from the first byte of this record, not of the buffer.
  const size_t start = out.Size();
  out.Append(FullMaterialRecord{.key = key, .material = material});
  for (const size_t offset : kFullMaterialSwitchOffsets) {
    // Tests the one-byte switch, then overwrites four bytes, so that its padding gets a fixed
    // value as well. For the switch at offset 148, bytes 148 to 151 become the word 0 or 1.
    out.Overwrite(start + offset, uint32_t{out.View()[start + offset] != 0});
  }
}

void WriteLinePatternRecord(ByteWriter& out, LinePatternKey key, const LinePattern& pattern) {
  out.Append(
      LinePatternHeader{.key = key, .length = pattern.length, .unitCount = CountOf(pattern.units)});
  out.AppendArray(pattern.units);
  // The units took one byte each, and this fills up the rest: 3 units are 3 bytes and 3 * 7 = 21
  // more, which makes 3 * kBytesPerUnit = 24.
  out.AppendFill(pattern.units.size() * (LinePatternHeader::kBytesPerUnit - 1));
}

void WriteMaterialMapRecord(ByteWriter& out, MaterialMapKey key, const MaterialMapEntry& map) {
  // Runs take precedence: a map that has any is written in that form, and its keys are left out.
  if (map.runs.empty()) {
    out.Append(MaterialMapHeader{
        .key = key, .form = MaterialMapForm::Keys, .wordCount = CountOf(map.keys)});
    out.AppendArray(map.keys);
  } else {
    // The count is in 32-bit words, not in runs, so that a reader can tell the length of the list
    // without regard to the form.
    out.Append(MaterialMapHeader{.key = key,
                                 .form = MaterialMapForm::Runs,
                                 .wordCount = CountOf(map.runs) * MaterialMapHeader::kWordsPerRun});
    out.AppendArray(map.runs);
  }
}

void WriteMatrixRecord(ByteWriter& out, MatrixKey key, const Matrix3x4& matrix) {
  out.Append(MatrixRecord{.key = key, .columns = matrix});
}

void WriteMeshSelectorRecord(ByteWriter& out, MeshKey key, std::span<const MeshKey> meshes,
                             uint32_t chosen) {
  out.Append(MeshSelectorHeader{.key = key, .meshCount = CountOf(meshes), .chosen = chosen});
  out.AppendArray(meshes);
}

void WritePolyPolygonRecord(ByteWriter& out, PolyPolygonKey key, const PolyPolygon& polyPolygon) {
  // The points of all loops lie in one list, and the loop sizes divide it: sizes 4 and 3 go with 7
  // points. Nothing here compares the sum with the point count.
  out.Append(PolyPolygonHeader{.key = key,
                               .loopCount = CountOf(polyPolygon.loopSizes),
                               .pointCount = CountOf(polyPolygon.points)});
  out.AppendArray(polyPolygon.loopSizes);
  out.AppendArray(polyPolygon.points);
}

void WriteClipRegionRecord(ByteWriter& out, ClipRegionKey key, std::span<const ClipItem> items) {
  // The header holds the length of the whole record and precedes the items, so the sum is made in
  // a pass of its own. Two items with 3 and 1 keys give 16 + (12 + 12) + (12 + 4) = 56. Whatever
  // the second loop appends must be counted here too.
  size_t length = sizeof(ClipRegionHeader);
  for (const ClipItem& item : items) {
    length += sizeof(ClipItemHeader) + AsBytes(item.polyPolygons).size();
  }
  out.Append(ClipRegionHeader{
      .key = key, .length = static_cast<uint32_t>(length), .itemCount = CountOf(items)});

  for (const ClipItem& item : items) {
    ClipItemHeader header{.keyCount = CountOf(item.polyPolygons), .matrix = item.matrix};
    // Only the value 1 sets a bit, and any other value leaves it clear. With both options at 1 the
    // word is 3.
    if (item.option1 == 1) header.options |= ClipItemHeader::kOption1;
    if (item.option2 == 1) header.options |= ClipItemHeader::kOption2;
    out.Append(header);
    out.AppendArray(item.polyPolygons);
  }
}

void WriteInstanceAttributeRecord(ByteWriter& out, InstanceKey key,
                                  const InstanceAttributeData& attribute) {
  out.Append(InstanceAttributeRecord{.instance = key,
                                     .data64 = attribute.data64,
                                     .data32 = attribute.data32,
                                     .real = attribute.real,
                                     .kind = attribute.kind});
}

void WriteInstanceOverrideRecord(ByteWriter& out, InstanceOverrideKey key,
                                 const InstanceOverride& values) {
  // The pair's first key is the include and its second the instance.
  out.Append(
      InstanceOverrideRecord{.include = key.first, .instance = key.second, .values = values});
}

void WriteCameraRecord(ByteWriter& out, ViewKey key, const ViewCamera& camera) {
  out.Append(CameraRecord{.view = key,
                          .projection = camera.projection,
                          .position = camera.position,
                          .target = camera.target,
                          .up = camera.up,
                          .width = camera.width,
                          .height = camera.height});
}

void WriteViewExtrasRecord(ByteWriter& out, const ViewEntry& view) {
  out.Append(ViewExtrasHeader{
      .view = view.key, .values = view.values, .imageCount = CountOf(view.images)});
  out.AppendArray(view.images);
}

void WriteAckRecord(ByteWriter& out, uint32_t kind, uint32_t id, bool complete) {
  // A kind of 5 is stored as 5 when complete and as 0x80000005 when not.
  out.Append(AckRecord{.kind = complete ? kind : kind | AckRecord::kIncomplete, .id = id});
}

void WriteIdKindRecord(ByteWriter& out, uint32_t id, uint32_t kind) {
  out.Append(IdKindRecord{.id = id, .kind = kind});
}

void WriteBoundingResultRecord(ByteWriter& out, const Box3f& box, uint32_t count,
                               uint32_t requestId) {
  out.Append(BoundingResultRecord{.box = box, .count = count, .requestId = requestId});
}

size_t WriteStringRecord(ByteWriter& out, bool compact, uint32_t id, std::string_view text,
                         size_t room) {
  // The size takes in the zero byte, so "abc" has size 4 and an empty text has size 1.
  const uint32_t size = CountOf(text) + 1;
  const size_t length =
      (compact ? sizeof(CompactTextHeader) : sizeof(TextHeader)) + PaddedSize(size);
  // This comes before the first append, so a record that does not fit leaves the buffer as it was.
  // A result of 0 can't be mistaken for a length, since a written record has at least its header.
  if (length > room) return 0;

  const size_t start = out.Size();
  if (compact) {
    out.Append(CompactTextHeader{.size = size});
  } else {
    out.Append(TextHeader{.id = id, .size = size});
  }
  out.AppendTerminated(text);
  // Padding is measured from the record's start, so that what was in the buffer before has no
  // influence on it.
  out.Pad(start);
  return length;
}

}  // namespace ZR::Store
