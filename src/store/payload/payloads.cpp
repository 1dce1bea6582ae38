/*
 * Appends meshes and images to payload files, and reads them, keyed data and groups back from the
 * offsets that the model's entries hold. A list in a mesh is a 32-bit count followed by its raw
 * items, so a reader must take the fields in exactly the order in which the writer put them. The
 * readers pull bytes through a FileCursor and turn its OutOfBytes into a false result or, for a
 * group, into a single zero word. Other exceptions pass through to the caller.
 */
#include "store/payload/payloads.h"

#include "base/report.h"
#include "store/model_impl.h"
#include "store/records/records.h"

namespace ZR::Store {
namespace {

// A list is its length, then its items.
template <typename List>
void WriteList(ModelFile& file, const List& list) {
  file.Append(BytesOf(CountOf(list)));
  file.Append(AsBytes(list));
}

template <typename T>
void ReadList(FileCursor& in, std::vector<T>& list) {
  in.ReadArray(in.Read<uint32_t>(), list);
}

void WriteElementLists(ModelFile& file, const ElementList& elements) {
  file.Append(BytesOf(CountOf(elements)));
  for (size_t i = 0; i < elements.size(); ++i) WriteList(file, elements[i]);
}

void ReadElementLists(FileCursor& in, ElementList& elements) {
  elements.Clear();
  for (auto left = in.Read<uint32_t>(); left > 0; --left) {
    const auto count = in.Read<uint32_t>();
    // The count comes from the file, so it is held against the bytes that are left before AddZeros
    // makes room for that many indices.
    in.Require<uint32_t>(count);
    const std::span<uint32_t> indices = elements.AddZeros(count);
    in.ReadInto(indices.data(), indices.size_bytes());
  }
}

void ReadElementBits(FileCursor& in, MeshPayload& payload) {
  // The writer stores the sum of the three list sizes here. Only zero or not matters: after a zero
  // not even the lists' own counts follow.
  const bool hasBits = in.Read<uint32_t>() != 0;
  for (auto* bits :
       {&payload.faceElementBits, &payload.lineElementBits, &payload.pointElementBits}) {
    bits->clear();
    if (hasBits) ReadList(in, *bits);
  }
}

}  // namespace

uint64_t AppendMeshPayload(ModelFile& file, const MeshRecord& mesh) {
  // The item begins at the present end of the file, so the file must be open before its size is
  // taken as the offset.
  file.OpenOrThrow();
  const uint64_t offset = file.Size();
  WriteList(file, mesh.points);
  WriteList(file, mesh.normals);
  WriteList(file, mesh.uvs);
  WriteList(file, mesh.values);
  file.Append(BytesOf(mesh.flags));

  // With 12 face entries and no others this word is 12, and lists of 12, 0 and 0 items follow.
  // With none at all, one zero word stands for all three lists.
  const uint32_t bitCount = CountOf(mesh.faceElementBits) + CountOf(mesh.lineElementBits) +
                            CountOf(mesh.pointElementBits);
  file.Append(BytesOf(bitCount));
  if (bitCount != 0) {
    WriteList(file, mesh.faceElementBits);
    WriteList(file, mesh.lineElementBits);
    WriteList(file, mesh.pointElementBits);
  }

  WriteElementLists(file, mesh.faceElements);
  WriteElementLists(file, mesh.lineElements);
  WriteElementLists(file, mesh.pointElements);
  return offset;
}

bool ReadMeshPayload(ModelImpl& model, const MeshEntry& mesh, MeshPayload& payload) {
  try {
    FileCursor in(model.Files().meshes, mesh.payloadOffset);
    ReadList(in, payload.points);
    ReadList(in, payload.normals);
    ReadList(in, payload.uvs);
    ReadList(in, payload.values);
    payload.flags = in.Read<uint32_t>();
    ReadElementBits(in, payload);
    ReadElementLists(in, payload.faceElements);
    ReadElementLists(in, payload.lineElements);
    ReadElementLists(in, payload.pointElements);
    return true;
  } catch (const OutOfBytes&) {
    // Unlike the other readers, this one sends no report, so the result is the caller's only sign
    // of the failure.
    return false;
  }
}

uint64_t AppendImagePayload(ModelFile& file, const ImageHeader& header, ByteSpan pixels) {
  const uint64_t offset = file.Append(BytesOf(header));
  file.Append(pixels);
  return offset;
}

bool ReadImagePixels(ModelImpl& model, const ImageEntry& image, ImagePayload& payload) {
  try {
    FileCursor in(model.Files().images, image.payloadOffset);
    const auto header = in.Read<ImageHeader>();
    payload.width = header.width;
    payload.height = header.height;
    payload.format = header.format;
    in.Require(header.PixelCount());  // so that the product below can't overflow
    // A 4 x 2 image in a format of 4 bytes per pixel reads 8 * 4 = 32 bytes.
    in.ReadArray(header.PixelCount() * BytesPerPixel(header.format), payload.pixels);
    return true;
  } catch (const OutOfBytes&) {
    payload.pixels.clear();
    Report(model.Sink(), "Failed reading ImageId ({} , {})", model.Id(), image.key.id);
    return false;
  }
}

bool ReadKeyedData(ModelImpl& model, DataKey key, Bytes& bytes) {
  bytes.clear();
  const KeyedDataEntry* item = model.Tables().keyedData.Find(key);
  // An absent item and a data file that does not open both give false without a report; only a
  // read that runs out of bytes sends one.
  if (item == nullptr || !model.Files().data.Open()) return false;
  try {
    FileCursor(model.Files().data, item->offset).ReadArray(item->size, bytes);
    return true;
  } catch (const OutOfBytes&) {
    bytes.clear();
    Report(model.Sink(), "Failed reading KeyedData {}", key.id);
    return false;
  }
}

void ReadGroup(ModelImpl& model, GroupEntry& group) {
  // Once filled, the list is never empty, as it begins with its count. That holds after a failure
  // too, so a failed read is neither tried nor reported again.
  if (!group.words.empty()) return;
  try {
    std::vector<uint32_t> words;
    FileCursor(model.Files().data, group.offset)
        .ReadArray(group.byteSize / sizeof(uint32_t), words);
    // A byteSize of 12 gives 3 words, and the group then holds 4: the count 3 and the words
    // themselves.
    words.insert(words.begin(), CountOf(words));
    group.words = std::move(words);
  } catch (const OutOfBytes&) {
    group.words = {0};
    Report(model.Sink(), "Failed reading Group ({})", group.key.id);
  }
}

}  // namespace ZR::Store
