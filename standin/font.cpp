/*
 * Draws text as closed outlines from a small table of glyphs. A request with a font key lays the
 * text out as a set of characters, each a set of wires, and hands the whole to the caller as one
 * entity. A request without a key takes such an entity back and deletes it. Points go from the
 * glyph grid to height 1 in OutlinesOf, then to the wanted height in LayOut.
 */
#include "standin/font.h"

#include <algorithm>
#include <map>

#include "standin/items.h"
#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

using Outlines = std::vector<std::vector<Point2>>;

// The glyphs are drawn on a grid of 6 by 8.
constexpr double kGridHeight = 8;

// The space has an entry without outlines, as it would otherwise become a hollow box. Outlines are
// left open here because OutlinesOf closes them, and none may be empty, since it reads their first
// point.
const Outlines& GlyphOf(char character) {
  static const std::map<char, Outlines> glyphs = {
      {' ', {}},
      {'-', {{{1, 3}, {5, 3}, {5, 4}, {1, 4}}}},
      {'.', {{{2, 0}, {4, 0}, {4, 2}, {2, 2}}}},
      {'0',
       {{{2, 0}, {4, 0}, {5, 1}, {5, 7}, {4, 8}, {2, 8}, {1, 7}, {1, 1}},
        {{2, 1}, {2, 7}, {4, 7}, {4, 1}}}},
      {'1', {{{3, 0}, {4, 0}, {4, 8}, {3, 8}, {1, 6}, {3, 6}}}},
      {'8',
       {{{1, 0}, {5, 0}, {6, 2}, {5, 4}, {6, 6}, {5, 8}, {1, 8}, {0, 6}, {1, 4}, {0, 2}},
        {{2, 1}, {2, 3}, {4, 3}, {4, 1}},
        {{2, 5}, {2, 7}, {4, 7}, {4, 5}}}},
      {'A',
       {{{6, 0}, {4, 8}, {2, 8}, {0, 0}, {1, 0}, {2, 2}, {4, 2}, {5, 0}},
        {{2, 3}, {3, 7}, {4, 3}}}},
      {'B',
       {{{0, 0}, {5, 0}, {6, 2}, {4, 4}, {6, 6}, {5, 8}, {0, 8}},
        {{1, 1}, {1, 3}, {4, 3}, {4, 1}},
        {{1, 5}, {1, 7}, {4, 7}, {4, 5}}}},
      {'D', {{{0, 0}, {4, 0}, {6, 2}, {6, 6}, {4, 8}, {0, 8}}, {{1, 1}, {1, 7}, {5, 6}, {5, 2}}}},
      {'I', {{{2, 0}, {4, 0}, {4, 8}, {2, 8}}}},
      {'L', {{{0, 0}, {6, 0}, {6, 1}, {1, 1}, {1, 8}, {0, 8}}}},
      {'O',
       {{{1, 0}, {5, 0}, {6, 1}, {6, 7}, {5, 8}, {1, 8}, {0, 7}, {0, 1}},
        {{1, 2}, {1, 6}, {3, 7}, {5, 6}, {5, 2}, {3, 1}}}},
      {'T', {{{2, 0}, {4, 0}, {4, 7}, {6, 7}, {6, 8}, {0, 8}, {0, 7}, {2, 7}}}},
  };
  static const Outlines hollowBox = {{{0, 0}, {6, 0}, {6, 8}, {0, 8}},
                                     {{1, 1}, {1, 7}, {5, 7}, {5, 1}}};
  const auto found = glyphs.find(character);
  return found != glyphs.end() ? found->second : hollowBox;
}

// The set of a text's characters. It takes them and their outlines along when it goes.
struct TextSet : ItemSet {
  template <typename T>
  T& AddMemberTo(ItemSet& set) {
    // The place is made before the object, so running out of memory here can't leave a member that
    // nothing owns. Wires are listed in their character's set, but the text set owns them all.
    Dependent& place = members.emplace_back();
    T& member = Add<T>();
    place = Dependent(member);
    set.items.push_back(member);
    return member;
  }

  std::vector<Dependent> members;
};

std::unique_ptr<TextSet> LayOut(std::string_view text, double height) {
  auto set = std::make_unique<TextSet>();
  for (size_t i = 0; i < text.size(); ++i) {
    // A space gets a set too, though an empty one, so item i belongs to character i.
    ItemSet& character = set->AddMemberTo<ItemSet>(*set);
    for (const auto& outline : OutlinesOf(text[i])) {
      auto& points = set->AddMemberTo<PolyWire>(character).polylines.emplace_back();
      for (const Point2 point : outline) {
        // The shift is added before scaling: at height 10, x 0.5 of the third character lands at
        // (2 + 0.5) * 10 = 25.
        points.push_back(Vec3d{static_cast<double>(i) + point.x, point.y, 0} * height);
      }
    }
  }
  return set;
}

void GetTextTessellation(const FontKeyData* font, const char* text, Entity* out,
                         uint64_t* characterCount) {
  Entity& set = Required(out);
  if (font != nullptr) {
    const std::string_view characters = &Required(text);
    // This counts bytes: a letter that takes two bytes in UTF-8 counts as two and is drawn as two
    // boxes.
    Required(characterCount) = characters.size();
    set = Create(LayOut(characters, std::max(Checked(font).height, 1U)));
  } else if (set) {
    // The caller's entity is cleared before the set goes, so repeating the call with it does
    // nothing.
    DeleteCreated(Get<TextSet>(std::exchange(set, {})));
  }
}

const Exports exports{LooseGetter<&Api::KVXGlobalFontTextTessellationGet, GetTextTessellation>()};

}  // namespace

Outlines OutlinesOf(char character) {
  // This is a copy, as the table is shared by all calls. Dividing by the grid height in both
  // directions keeps the proportions: the corner (6, 8) becomes (0.75, 1), which leaves a gap of
  // 0.25 before the next character.
  Outlines outlines = GlyphOf(character);
  for (auto& outline : outlines) {
    for (Point2& point : outline) point = {point.x / kGridHeight, point.y / kGridHeight};
    // Closing comes after scaling, so the repeated point is already scaled.
    outline.push_back(outline.front());
  }
  return outlines;
}

}  // namespace ZR::StandIn
