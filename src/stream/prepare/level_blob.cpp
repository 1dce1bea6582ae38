/*
 * Turns the stored level blobs of a mesh into one run of stream records at the end of the caller's
 * buffer. Each blob is read into the scratch buffer, where its first word tells whether to unpack
 * it or copy it as it is. The first level that fails ends the work and undoes what earlier ones
 * appended.
 */
#include "stream/prepare/level_blob.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "store/compression.h"
#include "store/files/paged_reader.h"

namespace ZR::Store {
namespace {

bool AppendLevel(const MeshBlobEntry& level, PagedReader& reader, Bytes& scratch, Bytes& out) {
  // The code word below can only be read from a blob that is at least that long.
  if (!level.IsUsable() || level.size < sizeof(LevelBlobCode)) return false;
  if (!reader.Read(level.offset, level.size, scratch)) return false;

  const auto code = ByteReader(scratch).Read<uint32_t>();
  if (code == kCompressedBlockCode) return DecompressBlockRecord(scratch, out);
  switch (LevelBlobCode{code}) {
    case LevelBlobCode::Indexed:
    case LevelBlobCode::Unindexed:
    case LevelBlobCode::VertexChunk:
      out.insert(out.end(), scratch.begin(), scratch.end());
      return true;
  }
  return false;
}

}  // namespace

bool ReadStreamBlob(std::span<const MeshBlobEntry> levels, PagedReader& reader, Bytes& scratch,
                    Bytes& out) {
  const size_t start = out.size();
  const bool complete = std::ranges::all_of(
      levels, [&](const MeshBlobEntry& level) { return AppendLevel(level, reader, scratch, out); });
  if (!complete) out.resize(start);
  return complete;
}

}  // namespace ZR::Store
