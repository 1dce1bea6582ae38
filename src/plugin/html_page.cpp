/*
 * Builds an HTML page by splicing a stream file, in base64, into a template. The template is read
 * and searched first, then the stream is encoded in memory, and only then is the page staged and
 * put in place, so the earlier failures never touch it. File system exceptions are not caught
 * here.
 */
#include "plugin/html_page.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "base/text.h"
#include "store/files/staged_file.h"

namespace ZR {
namespace {

using Store::FileState;

// Matched byte for byte, spaces and case included.
constexpr std::string_view kPlaceholder = "<!-- ZR_MODEL_DATA -->";

// Each group of three bytes, begun or full, takes four characters: 0 bytes give 0, 3 give 4 and 4
// give 8.
constexpr size_t Base64Length(size_t byteCount) { return (byteCount + 2) / 3 * 4; }

void AppendBase64(ByteSpan bytes, std::string& out) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t next = out.size();
  // Filling with '=' first means that padding needs no step of its own: positions that the loop
  // doesn't reach keep it.
  out.resize(next + Base64Length(bytes.size()), '=');
  for (size_t first = 0; first < bytes.size(); first += 3) {
    const size_t count = std::min<size_t>(3, bytes.size() - first);
    uint32_t group = 0;
    for (size_t i = 0; i < count; ++i) group |= uint32_t{bytes[first + i]} << (16 - 8 * i);
    // A group of n bytes yields n + 1 characters. The single byte 77 makes the group 77 << 16,
    // whose top six-bit values are 19 and 16, so the result is "TQ==".
    for (size_t i = 0; i <= count; ++i) out[next++] = kAlphabet[(group >> (18 - 6 * i)) % 64];
  }
}

// Opens the file for reading and gives its size.
std::optional<size_t> OpenAndMeasure(Store::File& file) {
  if (file.OpenForRead(/*create=*/false) != FileState::OpenForRead) return std::nullopt;
  const int64_t size = file.Size();
  // The sign is tested before the cast, which would turn -1 into an enormous size.
  return size < 0 ? std::nullopt : std::optional(static_cast<size_t>(size));
}

std::optional<std::string> ReadText(Store::FileSystem& fileSystem, const Store::Path& path) {
  const Store::FileHandle file = fileSystem.NewFile(path);
  const std::optional<size_t> size = OpenAndMeasure(*file);
  if (!size) return std::nullopt;
  std::string text(*size, '\0');
  // A short read counts as a failure, so a file that shrank after it was measured is not taken for
  // a whole one.
  if (file->Read(text.data(), text.size()) != text.size()) return std::nullopt;
  return text;
}

bool WritePieces(Store::File& file, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) {
    if (file.Write(piece.data(), piece.size()) != piece.size()) return false;
  }
  return true;
}

// An old page stays as it is unless a whole new one takes its place.
bool ReplacePage(Store::FileSystem& fileSystem, const Store::Path& page,
                 std::initializer_list<std::string_view> pieces, std::string* failure) {
  Store::StagedFile staged(fileSystem, page);
  Store::File* const file = staged.Create();
  // The chain stops at the first step that fails, so Commit is reached only with every piece
  // written and the file closed.
  const bool replaced =
      file != nullptr && WritePieces(*file, pieces) && staged.Close() && staged.Commit();
  // Assigned on success too, replacing whatever the string held.
  if (failure != nullptr) *failure = staged.Failure();
  return replaced;
}

// WriteFailed has no fixed text, because its reason, if there is one, comes from the staged file.
const wchar_t* ReasonOf(PageResult result) {
  switch (result) {
    case PageResult::TemplateMissing: return L"HTML template file does not exist.";
    case PageResult::PlaceholderMissing:
      return L"Required data substitution string not found in HTML template file.";
    case PageResult::ReadFailed: return L"Unable to read file.";
    default: return nullptr;
  }
}

}  // namespace

// On failure `out` may already hold the chunks encoded so far.
bool Base64EncodeFile(Store::FileSystem& fileSystem, const Store::Path& path, std::string& out) {
  const Store::FileHandle file = fileSystem.NewFile(path);
  const std::optional<size_t> size = OpenAndMeasure(*file);
  if (!size) return false;
  out.reserve(out.size() + Base64Length(*size));

  // A multiple of three, so that only the last chunk is padded.
  constexpr size_t kChunkSize = 3 * 16 * 1024;
  Bytes chunk;
  // The buffer shrinks for the last chunk: 100000 bytes are read as 49152, 49152 and 1696.
  for (size_t left = *size; left > 0; left -= chunk.size()) {
    chunk.resize(std::min(left, kChunkSize));
    if (file->Read(chunk.data(), chunk.size()) != chunk.size()) return false;
    AppendBase64(chunk, out);
  }
  return true;
}

PageResult WriteHtmlPage(const PagePaths& paths, Store::FileSystem& fileSystem,
                         std::string* failure) {
  if (!fileSystem.Exists(paths.pageTemplate)) return PageResult::TemplateMissing;
  const std::optional<std::string> text = ReadText(fileSystem, paths.pageTemplate);
  if (!text) return PageResult::ReadFailed;

  const size_t position = text->find(kPlaceholder);
  if (position == std::string::npos) return PageResult::PlaceholderMissing;
  // Both views point into `text`, which must stay alive and unchanged until the page is written.
  const std::string_view before = std::string_view(*text).substr(0, position);
  const std::string_view after = std::string_view(*text).substr(position + kPlaceholder.size());

  std::string data;
  if (!Base64EncodeFile(fileSystem, paths.zrs, data)) return PageResult::ReadFailed;

  const bool written = ReplacePage(fileSystem, paths.page, {before, data, after}, failure);
  return written ? PageResult::Written : PageResult::WriteFailed;
}

bool WriteHtmlOutput(const PagePaths& paths, Logger& logger) {
  std::string failure;
  const PageResult result = WriteHtmlPage(paths, Store::FileSystem::Default(), &failure);
  // The reason is passed as the format itself, so the texts in ReasonOf must not contain a percent
  // sign.
  if (const wchar_t* reason = ReasonOf(result)) logger.Log(LogLevel::Error, LogFlag::Error, reason);
  if (!failure.empty()) logger.Log(LogLevel::Error, LogFlag::Error, L"%s", WidenUtf8(failure));
  return result == PageResult::Written;
}

}  // namespace ZR
