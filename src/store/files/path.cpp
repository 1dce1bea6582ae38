/*
 * Wraps std::filesystem::path, keeping the text as UTF-8. Joining, splitting and comparing work on
 * the text alone, while Absolute and Normalized may depend on the system. Wide text is converted
 * both ways and compared, so that a lossy conversion throws.
 */
#include "zr/store/path.h"

#include <algorithm>
#include <system_error>

#include "base/text.h"
#include "zr/store/file_system.h"

namespace ZR::Store {
namespace {

// The text conversions drop what is not valid, and a path that lost a character names another file.
[[noreturn]] void ThrowInvalidText() {
  throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence));
}

}  // namespace

Path::Path(std::wstring_view text) : path_(NarrowToUtf8(text)) {
  if (WidenUtf8(path_.native()) != text) ThrowInvalidText();
}

std::wstring Path::WideString() const {
  std::wstring text = WidenUtf8(path_.native());
  if (NarrowToUtf8(text) != path_.native()) ThrowInvalidText();
  return text;
}

Path& Path::Append(const Path& tail) {
  // The copy lets a path be appended to itself.
  path_ /= std::filesystem::path(tail.path_);
  return *this;
}

Path Path::operator/(const Path& tail) const {
  Path joined = *this;
  // An absolute tail replaces what came before: "a" / "/b" gives "/b".
  joined.path_ /= tail.path_;
  return joined;
}

Path& Path::Concat(std::string_view text) {
  path_ += text;
  return *this;
}

Path& Path::ReplaceExtension(const Path& extension) {
  path_.replace_extension(extension.path_);
  return *this;
}

Path Path::ParentPath() const { return path_.parent_path().native(); }

Path Path::Filename() const { return FilenameUtf8(); }

std::string Path::FilenameUtf8() const { return path_.filename().native(); }

std::string Path::ExtensionUtf8() const { return path_.extension().native(); }

bool Path::IsPrefixOf(const Path& other) const {
  // Compares whole elements: "a/b" is a prefix of "a/b/c" and of itself, but not of "a/bc". A
  // trailing slash adds an empty element, so "a/" is no prefix of "a/b".
  return !IsEmpty() && std::ranges::mismatch(path_, other.path_).in1 == path_.end();
}

Path Path::LexicallyRelative(const Path& base, const Path& target) {
  auto [inBase, inTarget] = std::ranges::mismatch(base.path_, target.path_);
  Path relative;
  for (; inBase != base.path_.end(); ++inBase) {
    // One step up for each element left in the base: from "a/b" to "a/c/d" gives "../c/d". The
    // empty element of a trailing slash and "." are no level to climb.
    if (!inBase->empty() && inBase->native() != ".") relative.path_ /= "..";
  }
  for (; inTarget != target.path_.end(); ++inTarget) relative.path_ /= *inTarget;
  return relative;
}

Path Path::Absolute() const {
  // An empty path stays empty and never reaches the library call.
  if (IsEmpty()) return {};
  std::error_code error;
  Path absolute;
  absolute.path_ = std::filesystem::absolute(path_, error);
  if (error) throw FileSystemError("absolute", *this, error);
  return absolute;
}

// May read the disk and throw, since the default file system checks for linked directories before
// it drops a "..".
Path Path::Normalized() const { return FileSystem::Default().Normalize(*this); }

}  // namespace ZR::Store
