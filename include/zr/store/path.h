#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace ZR::Store {

// The name of a file or directory, in the platform's grammar. Narrow text is UTF-8 and reaches the
// operating system byte for byte, whatever the locale. Only Absolute() and Normalized() look beyond
// the text.
class Path {
 public:
  // Yields the root directory if there is one, then each name, then one empty element when a
  // separator follows the last name. Valid while the path is unchanged.
  class Iterator {
   public:
    Path Get() const { return Path(position_->native()); }
    void Next() { ++position_; }
    bool operator==(const Iterator&) const = default;

    Path operator*() const { return Get(); }
    Iterator& operator++() {
      Next();
      return *this;
    }

   private:
    friend class Path;
    explicit Iterator(std::filesystem::path::const_iterator position) : position_(position) {}

    std::filesystem::path::const_iterator position_;
  };

  Path() = default;
  Path(const char* text) : path_(text) {}
  Path(std::string text) : path_(std::move(text)) {}
  Path(std::string_view text) : path_(text) {}
  // Throws std::system_error when the text is not valid Unicode.
  explicit Path(std::wstring_view text);

  // A path that was moved from is empty.
  Path(Path&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  Path& operator=(Path&& other) noexcept {
    path_ = std::exchange(other.path_, {});
    return *this;
  }
  Path(const Path&) = default;
  Path& operator=(const Path&) = default;

  static Path FromUtf8(std::string_view text) { return Path(text); }

  void Assign(const Path& other) { *this = other; }
  void Swap(Path& other) noexcept { path_.swap(other.path_); }

  // Adds `tail` after a separator. An absolute `tail` replaces the whole path.
  Path& Append(const Path& tail);
  Path operator/(const Path& tail) const;
  // Adds `text` with no separator.
  Path& Concat(std::string_view text);
  // The leading dot of `extension` is optional; an empty one only removes the old extension.
  Path& ReplaceExtension(const Path& extension);

  // "/a/b" and "/a/" give "/a", "/" gives "/", and "a" gives the empty path.
  Path ParentPath() const;
  // The last name; empty when the text ends in a separator.
  Path Filename() const;
  std::string FilenameUtf8() const;
  // With its dot: ".gz" for "a.tar.gz", "." for "a.", nothing for ".profile".
  std::string ExtensionUtf8() const;

  bool HasFilename() const { return path_.has_filename(); }
  bool HasRootPath() const { return path_.has_root_path(); }
  bool IsAbsolute() const { return path_.is_absolute(); }
  bool IsEmpty() const { return path_.empty(); }

  std::string ToUtf8() const { return path_.native(); }
  // The text in the encoding of the system's file calls, which here is UTF-8 too.
  std::string ToAnsi() const { return path_.native(); }
  // Throws std::system_error when the text is not valid UTF-8.
  std::wstring WideString() const;
  // Valid while the path is unchanged.
  const char* CStr() const { return path_.c_str(); }
  const std::filesystem::path& Native() const { return path_; }

  // Compares element by element, so "a//b" equals "a/b".
  bool operator==(const Path& other) const { return path_ == other.path_; }
  // Whether `other` is this path or lies under it. The empty path is the prefix of nothing.
  bool IsPrefixOf(const Path& other) const;
  // The way from `base` to `target`, by their texts alone. Empty for equal paths.
  static Path LexicallyRelative(const Path& base, const Path& target);

  // Resolved against the current directory; the empty path stays empty. Throws FileSystemError.
  Path Absolute() const;
  // FileSystem::Normalize of the default file system.
  Path Normalized() const;

  Iterator Begin() const { return Iterator(path_.begin()); }
  Iterator End() const { return Iterator(path_.end()); }
  friend Iterator begin(const Path& path) { return path.Begin(); }
  friend Iterator end(const Path& path) { return path.End(); }

 private:
  std::filesystem::path path_;
};

}  // namespace ZR::Store
