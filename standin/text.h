#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace ZR::StandIn {

// A text as a host record gives it: absent, which is not the same as empty, or zero-terminated. It
// is one pointer wide, since most texts of most entities are absent.
class Text {
 public:
  Text() = default;
  Text(std::string_view text) : characters_(std::make_unique<char[]>(text.size() + 1)) {
    text.copy(characters_.get(), text.size());
  }
  Text(const std::string& text) : Text(std::string_view(text)) {}
  Text(const char* text) {
    if (text != nullptr) *this = std::string_view(text);
  }
  Text(const Text& other) : Text(other.Get()) {}
  Text(Text&&) noexcept = default;

  Text& operator=(Text other) noexcept {
    characters_.swap(other.characters_);
    return *this;
  }

  // Null when absent.
  const char* Get() const { return characters_.get(); }
  std::string_view View() const { return characters_ ? Get() : ""; }

 private:
  std::unique_ptr<char[]> characters_;
};

}  // namespace ZR::StandIn
