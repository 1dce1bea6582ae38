#include "store/bundle/bundle_input.h"

#include <algorithm>

#include "store/compression.h"
#include "store/files/file_errors.h"

namespace ZR::Store {
namespace {

// No system opens a longer path, and taking one apart costs many times its length in memory.
constexpr uint32_t kMaxNameLength = 32767;

bool StaysInside(std::string_view name) {
  // The system would end the name at a zero byte, and so see other elements than we do.
  if (name.find('\0') != std::string_view::npos) return false;
  const Path path(name);
  for (const Path& element : path) {
    if (element.HasRootPath() || element == "..") return false;
  }
  return true;
}

}  // namespace

BundleInput::BundleInput(File& bundle, MessageSink* sink) : bundle_(bundle), sink_(sink) {
  const int64_t size = bundle_.Size();
  if (size < 0 || bundle_.Seek(0, SeekOrigin::Begin) != 0) FailAsCorrupt();
  size_ = static_cast<uint64_t>(size);
}

ByteSpan BundleInput::ReadBytes(size_t count) {
  const ByteSpan fromBlock =
      ByteSpan(expanded_).subspan(expandedPosition_, std::min(count, ExpandedLeft()));
  expandedPosition_ += fromBlock.size();
  const size_t fromFile = count - fromBlock.size();
  if (fromFile == 0) return fromBlock;

  if (fromFile > FileBytesLeft()) FailAsCorrupt();
  field_.resize(count);
  std::ranges::copy(fromBlock, field_.begin());
  if (bundle_.Read(&field_[fromBlock.size()], fromFile) != fromFile) FailAsCorrupt();
  position_ += fromFile;
  return field_;
}

std::string BundleInput::ReadName(uint32_t length) {
  if (length > kMaxNameLength) FailAsCorrupt();
  const std::string_view name = ByteReader(ReadBytes(length)).ReadText(length);
  if (!StaysInside(name)) FailAsCorrupt();
  return std::string(name);
}

void BundleInput::ReadVersion(BundleLayout layout) {
  const auto version = Read<uint32_t>();
  if (version == BundleVersion(layout)) return;
  ThrowVersionMismatched(sink_, bundle_.GetPath(), BundleVersion(layout), version);
}

void BundleInput::ExpandBlock() {
  // No writer puts a block inside a block, and one that expands to itself would never end.
  if (ExpandedLeft() > 0) FailAsCorrupt();

  const CompressedBlockHeader header{.method = Read<CompressionMethod>(),
                                     .compressedSize = Read<uint32_t>(),
                                     .uncompressedSize = Read<uint32_t>()};
  expanded_.clear();
  expandedPosition_ = 0;
  if (!DecompressBlock(header, ReadBytes(PaddedSize(header.compressedSize)), expanded_)) {
    FailAsCorrupt();
  }
}

void BundleInput::FailAsCorrupt() const { ThrowFileCorrupt(sink_, bundle_.GetPath()); }

void BundleInput::FailAsUnexpectedCode() const { ThrowUnexpectedCode(sink_, bundle_.GetPath()); }

}  // namespace ZR::Store
