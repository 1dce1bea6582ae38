#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ZR {

struct PmiText {
  std::string title;
  std::string value;

  friend bool operator==(const PmiText&, const PmiText&) = default;
};

// What a markup says, in reading order. A title may come more than once.
using PmiTextList = std::vector<PmiText>;

// Stands for a text that the host doesn't have.
inline constexpr std::string_view kMissingText = "NULL";

void AddPair(PmiTextList& list, std::string_view title, std::string_view value);

// For a text of the host's, which may be null.
void AddPair(PmiTextList& list, std::string_view title, const char* value);

// Writes the number with six decimals, the same under every locale.
void AddNumberPair(PmiTextList& list, std::string_view title, double number);

struct TextOptions {
  bool skipMissing = false;  // A null value adds no pair.
  bool rich = false;         // The value is made plain, unless the host can't read it as rich text.
};

void AddTextPair(PmiTextList& list, std::string_view title, const char* value, TextOptions options);

std::string ConcatText(std::string_view prefix, std::string_view suffix);

}  // namespace ZR
