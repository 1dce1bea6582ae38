#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "store/compression.h"

// The records of a .zrz bundle; docs/bundle_format.md has the whole format.

namespace ZR::Store {

inline constexpr std::string_view kBundleExtension = ".zrz";

enum class BundleLayout : uint32_t {
  Stream = 1,   // Compressed; unpacked into a directory before use.
  Indexed = 2,  // Not compressed; read in place.
};

enum class BundleCode : uint32_t {
  Version = 'V',     // u32 version
  Directory = 'D',   // u32 length, name
  File = 'F',        // u32 length, name
  FileData = 'f',    // u32 length, bytes
  IndexEntry = 't',  // u32 length, u64 file size, name
  End = 'T',
  CompressedBlock = kCompressedBlockCode,
};

constexpr uint32_t BundleVersion(BundleLayout layout) {
  return layout == BundleLayout::Stream ? 2 : 3;
}

// Files are copied in pieces of at most this many bytes.
inline constexpr size_t kBundlePieceSize = size_t{1} << 20;

// The name that a Directory record gives the directory that the bundle unpacks into.
inline constexpr std::string_view kBundleRootName = ".";

}  // namespace ZR::Store
