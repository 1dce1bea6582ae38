/*
 * Decodes the instructions of a markup tessellation into blocks, each a drawing state with what is
 * drawn under it. DecodeMarkupTessellation appends a first block and runs a MarkupDecoder, which
 * moves through two arrays side by side: the codes, with headers and arguments, and the pool of
 * doubles. An operation may correct its own lengths before the decoder steps on. Drawing goes into
 * the last block; once that holds data, a new block is begun from a copy of its state. The other
 * functions fetch the records of markups, leaders and representation items and pass them in.
 */
#include "traversal/decoders/markup_decoder.h"

#include <algorithm>
#include <span>
#include <utility>

#include "host/records/graphics.h"

namespace ZR {
namespace {

// An instruction is a header, the number of doubles that it takes from the pool, and its arguments.
constexpr size_t kFixedWords = 2;
constexpr size_t kMatrixDoubles = 16;

// The second argument of MarkupOp::Font.
constexpr uint32_t kFontStyleShift = 24;
constexpr uint32_t kFontHeightShift = 12;
constexpr uint32_t kFontHeightMask = 0xFFF;
constexpr uint32_t kFontAttributesMask = 0xFF;

// The elements of a matrix that frame-draw mode scales.
constexpr std::array<size_t, 12> kScaledElements = {0, 1, 2, 4, 5, 6, 7, 8, 9, 11, 12, 13};

// Clamps the count, so an instruction that announces more than is left ends the decoding without
// an error. Operations that need the data test for it with Has.
template <typename T>
std::span<const T> Skip(std::span<const T> rest, size_t count) {
  return rest.subspan(std::min(count, rest.size()));
}

// Coordinates left over that don't make up a point are dropped: 7 doubles give 2 points.
std::vector<Vec3d> ToPoints(std::span<const double> coordinates) {
  std::vector<Vec3d> points(coordinates.size() / 3);
  for (size_t i = 0; i < points.size(); ++i) points[i] = LoadVec3(&coordinates[3 * i]);
  return points;
}

struct Instruction {
  uint32_t header;
  size_t argumentCount;  // These two are what the instruction announces, and say where the next
  size_t doubleCount;    // one begins. An operation whose length is fixed corrects them.
  std::span<const uint32_t> arguments;  // These two run on to the end of their arrays.
  std::span<const double> doubles;

  // Measures what is left of the arrays, not what the instruction announces, so an operation can
  // test for more than its announced counts.
  bool Has(size_t wantedArguments, size_t wantedDoubles) const {
    return arguments.size() >= wantedArguments && doubles.size() >= wantedDoubles;
  }
};

// Each step returns false on bad data.
class MarkupDecoder {
 public:
  MarkupDecoder(const TessMarkupData& markup, bool modeArgument, MarkupTessBlockList& blocks,
                double scale)
      : markup_(markup), modeArgument_(modeArgument), scale_(scale), blocks_(blocks) {}

  bool Run(std::span<const double> pool) {
    doublesLeftForFills_ = pool.size();
    for (std::span<const uint32_t> codes = markup_.Codes(); codes.size() >= kFixedWords;) {
      Instruction instruction{.header = codes[0],
                              .argumentCount = codes[0] & MarkupCode::kExtraWordsMask,
                              .doubleCount = codes[1],
                              .arguments = codes.subspan(kFixedWords),
                              .doubles = pool};
      if (!Execute(instruction)) return false;
      codes = Skip(instruction.arguments, instruction.argumentCount);
      pool = Skip(pool, instruction.doubleCount);
    }
    return true;
  }

 private:
  bool Execute(Instruction& in) {
    if ((in.header & MarkupCode::kExtraDataBit) != 0) {
      const bool isSound = ExtraData(in);
      blocks_.back().behaviour = markup_.behaviour;
      return isSound;
    }
    return (in.header & MarkupCode::kMatrixBit) != 0 ? ChangeMatrix(in) : Polyline(in);
  }

  bool ExtraData(Instruction& in) {
    switch (static_cast<MarkupOp>(in.header >> MarkupCode::kOpShift & MarkupCode::kOpMask)) {
      case MarkupOp::Fill: return Fill(in);
      case MarkupOp::Triangles: return Triangles(in);
      case MarkupOp::FaceView: return SwitchMode(in, &MarkupDrawingState::faceView);
      case MarkupOp::FrameDraw: return FrameDraw(in);
      case MarkupOp::FixedSize: return FixedSize(in);
      case MarkupOp::Symbol: return Symbol(in);
      case MarkupOp::Cylinder: return Cylinder(in);
      case MarkupOp::Colour: return Colour(in);
      case MarkupOp::LineStipple: return LineStipple(in);
      case MarkupOp::Font: return Font(in);
      case MarkupOp::Text: return Text(in);
      case MarkupOp::Points: return Points(in);
      case MarkupOp::Polygon: return Polygon(in);
      case MarkupOp::LineWidth: return LineWidth(in);
    }
    return true;  // Other operations are stepped over.
  }

  MarkupTessBlock& StartBlock() {
    // Copies the state alone, without the drawn data, and does so before the list grows, so that
    // no reference into it has to survive that.
    const MarkupDrawingState state = blocks_.back();
    MarkupTessBlock& block = blocks_.emplace_back(MarkupTessBlock{state});
    // Taken from the stack, since the last block's matrix may be scaled for frame-draw mode or
    // belong to a level that has been popped since.
    block.matrix = matrices_.back();
    return block;
  }

  // The block to write into: the last one, unless that holds something already.
  MarkupTessBlock& BeginMarkupTessBlock() {
    // Thus a change of state after drawing opens a new block, while changes in a row share one: a
    // polyline, a colour, a line width and another polyline make two blocks.
    return blocks_.back().HoldsData() ? StartBlock() : blocks_.back();
  }

  bool Polyline(const Instruction& in) {
    if (!in.Has(0, in.doubleCount)) return false;
    MarkupTessBlock& block = BeginMarkupTessBlock();
    block.polylinePoints = ToPoints(in.doubles.first(in.doubleCount));
    block.polylineOffsets = {0, static_cast<uint32_t>(block.polylinePoints.size())};
    if (block.frameDraw) {
      for (Vec3d& point : block.polylinePoints) point *= scale_;
    }
    return true;
  }

  bool ChangeMatrix(Instruction& in) {
    in.argumentCount = 0;
    if (in.doubleCount == 0) {
      // No doubles means a return to the enclosing matrix. The first matrix stays, so surplus
      // returns do nothing. No block changes here; StartBlock takes up the restored matrix when it
      // next runs.
      if (matrices_.size() > 1) matrices_.pop_back();
      return true;
    }
    // The length is fixed: an instruction that announces 3 doubles still takes 16.
    in.doubleCount = kMatrixDoubles;
    if (!in.Has(0, kMatrixDoubles)) return false;

    Matrix4 local;
    std::ranges::copy(in.doubles.first(kMatrixDoubles), local.elements.begin());
    MarkupTessBlock& block = local != matrices_.back() ? StartBlock() : blocks_.back();
    matrices_.push_back(matrices_.back() * local);
    block.behaviour = markup_.behaviour;
    block.matrix = matrices_.back();
    // Only the block's copy is scaled. With the scale in the stack, a nested matrix would have it
    // multiplied in again.
    if (block.frameDraw) {
      for (size_t element : kScaledElements) block.matrix[element] *= scale_;
    }
    return true;
  }

  // The arguments are three parameters and then the number of points in each loop.
  bool Fill(const Instruction& in) {
    MarkupFill fill;
    const size_t parameterCount = fill.parameters.size();
    if (in.argumentCount < parameterCount || !in.Has(in.argumentCount, 0)) return false;
    std::ranges::copy(in.arguments.first(parameterCount), fill.parameters.begin());

    std::span<const double> rest = in.doubles;
    for (size_t pointCount : in.arguments.first(in.argumentCount).subspan(parameterCount)) {
      // The bound shrinks with each loop and lasts across fills. With a pool of 30 doubles, loops
      // of 4 and 3 points use 12 + 9 = 21, and a later loop of 4 points is refused, as it needs 12
      // and only 9 remain.
      if (3 * pointCount > std::min(rest.size(), doublesLeftForFills_)) return false;
      doublesLeftForFills_ -= 3 * pointCount;
      fill.loops.push_back(ToPoints(rest.first(3 * pointCount)));
      rest = rest.subspan(3 * pointCount);
    }
    BeginMarkupTessBlock().fills.push_back(std::move(fill));
    return true;
  }

  bool Triangles(const Instruction& in) {
    if (!in.Has(0, in.doubleCount)) return false;
    BeginMarkupTessBlock().triangleCorners = ToPoints(in.doubles.first(in.doubleCount / 9 * 9));
    return true;
  }

  bool Points(const Instruction& in) {
    if (!in.Has(0, in.doubleCount)) return false;
    BeginMarkupTessBlock().points = ToPoints(in.doubles.first(in.doubleCount));
    return true;
  }

  bool Polygon(const Instruction& in) {
    if (!in.Has(0, in.doubleCount)) return false;
    MarkupTessBlock& block = BeginMarkupTessBlock();
    block.polygonPoints = ToPoints(in.doubles.first(in.doubleCount));
    block.polygonOffsets = {0, static_cast<uint32_t>(block.polygonPoints.size())};
    return true;
  }

  bool Cylinder(const Instruction& in) {
    if (!in.Has(0, 3)) return false;
    BeginMarkupTessBlock().cylinders.push_back(LoadVec3(in.doubles.data()));
    return true;
  }

  // The counts of an instruction that opens a mode cover all that is drawn in it. Only its origin
  // is taken here, and the rest is decoded as instructions of their own.
  bool SwitchMode(Instruction& in, bool MarkupDrawingState::*mode) {
    // A count of 0 closes the mode, and the origin then keeps its value. If an opening announces 5
    // arguments and 12 doubles, the next header is still the word right after the two fixed ones,
    // and only 3 doubles are used up.
    const bool isOn = in.doubleCount != 0;
    in.argumentCount = 0;
    in.doubleCount = isOn ? 3 : 0;
    if (!in.Has(0, in.doubleCount)) return false;

    MarkupDrawingState& state = BeginMarkupTessBlock();
    state.*mode = isOn;
    if (isOn) state.origin = LoadVec3(in.doubles.data());
    return true;
  }

  bool FrameDraw(Instruction& in) {
    if (!SwitchMode(in, &MarkupDrawingState::frameDraw)) return false;
    if (blocks_.back().frameDraw) blocks_.back().frameDrawArgument = modeArgument_;
    return true;
  }

  // The value is the word after the instruction, which is then read again as a header.
  bool FixedSize(Instruction& in) {
    // Tested before SwitchMode can begin a block, and only for an opening, as a closing reads no
    // value.
    if (in.doubleCount != 0 && !in.Has(1, 0)) return false;
    if (!SwitchMode(in, &MarkupDrawingState::fixedSize)) return false;
    if (blocks_.back().fixedSize) blocks_.back().fixedSizeValue = in.arguments[0];
    return true;
  }

  bool Symbol(const Instruction& in) {
    if (!in.Has(0, 3)) return false;
    MarkupTessBlock& block = BeginMarkupTessBlock();
    block.symbol = true;
    block.origin = LoadVec3(in.doubles.data());
    return true;
  }

  bool Colour(const Instruction& in) {
    if (!in.Has(1, 0)) return false;
    // A colour that can't be read repeats the last one that could, so the drawing goes on.
    if (const HostRecord<RgbColourData> colour(in.arguments[0]); colour) {
      lastColour_ = {colour->red, colour->green, colour->blue};
    }
    BeginMarkupTessBlock().colour = lastColour_;
    return true;
  }

  bool LineStipple(const Instruction& in) {
    const bool isOn = in.argumentCount != 0;
    if (isOn && !in.Has(1, 0)) return false;
    BeginMarkupTessBlock().lineStipple = isOn ? in.arguments[0] : kNoIndex;
    return true;
  }

  bool LineWidth(const Instruction& in) {
    const bool isOn = in.doubleCount != 0;
    if (isOn && !in.Has(0, 1)) return false;
    BeginMarkupTessBlock().lineWidth = isOn ? in.doubles[0] : MarkupDrawingState().lineWidth;
    return true;
  }

  bool Font(const Instruction& in) {
    if (!in.Has(2, 0)) return false;
    BeginMarkupTessBlock();
    // The font and attributes are kept in the decoder, and later texts copy them. The second
    // argument packs three values: 0x02064005 gives style 2, height 0x064 = 100 and attributes 5.
    font_.family = in.arguments[0];
    font_.style = in.arguments[1] >> kFontStyleShift;
    font_.height = in.arguments[1] >> kFontHeightShift & kFontHeightMask;
    textAttributes_ = in.arguments[1] & kFontAttributesMask;
    return true;
  }

  bool Text(const Instruction& in) {
    if (!in.Has(1, 0)) return false;
    MarkupTessBlock& block = BeginMarkupTessBlock();
    // An index without a text is passed over and doesn't fail the tessellation. The test comes
    // before the one for doubles, so such an instruction needs no position.
    if (in.arguments[0] >= markup_.Texts().size()) return true;
    if (!in.Has(1, 2)) return false;
    block.texts.push_back({.x = in.doubles[0],
                           .y = in.doubles[1],
                           .font = font_,
                           .attributes = textAttributes_,
                           .text = std::string(HostText(markup_.Texts()[in.arguments[0]]))});
    return true;
  }

  const TessMarkupData& markup_;
  bool modeArgument_;
  double scale_;
  MarkupTessBlockList& blocks_;
  std::vector<Matrix4> matrices_{Matrix4()};  // The last is the current one.
  FontKeyData font_;
  uint32_t textAttributes_ = 0;
  Vec3d lastColour_;  // Stands in for a colour that the host can't give.

  // A fill's loops may take more doubles than it announces. Without this bound, a stream could have
  // each of its fills copy the whole pool.
  size_t doublesLeftForFills_ = 0;
};

// The two records of a markup tessellation, for a caller who minds whether they could be read.
struct MarkupRecords {
  // The base is fetched only if the markup record could be read, so status tells of the first
  // failure. Callers must test it before they use either record.
  explicit MarkupRecords(Entity tessellation) : markup(tessellation) {
    status = markup ? base.Fetch(tessellation) : markup.Status();
  }

  HostRecord<TessMarkupData> markup;
  HostRecord<TessBaseData> base;
  Status status;
};

}  // namespace

// Appends a block even without coordinates, because the decoder writes to the last block and must
// find one that carries no state over from an earlier tessellation. Blocks decoded before an error
// stay in the list.
Status DecodeMarkupTessellation(const TessBaseData& base, const TessMarkupData& markup,
                                bool modeArgument, MarkupTessBlockList& blocks, double scale) {
  blocks.emplace_back();
  if (base.coordinates == nullptr) return Status::Ok;
  MarkupDecoder decoder(markup, modeArgument, blocks, scale);
  return decoder.Run(base.Coordinates()) ? Status::Ok : Status::Error;
}

void DecodeTessMarkup(const TessMarkupHolder& tessellation, MarkupTessBlockList& blocks,
                      double scale) {
  DecodeMarkupTessellation(tessellation.GetBase(), *tessellation, false, blocks, scale);
}

// The markup's own tessellation comes first, then those of its leaders in order. A failure to read
// its own records is returned and leaves the leaders out, whereas bad instructions only cut short
// the tessellation that they are in.
Status DecodeMarkupLeaders(const MarkupHolder& markup, MarkupTessBlockList& blocks, double scale) {
  {
    const MarkupRecords own(markup->tessellation);
    if (Failed(own.status)) return own.status;
    // This reaches the blocks as frameDrawArgument; leaders and representation items pass false.
    const bool isText = markup->type == kTextMarkupType;
    DecodeMarkupTessellation(*own.base, *own.markup, isText, blocks, scale);
  }
  for (Entity entity : markup->Leaders()) {
    if (!entity) continue;
    const HostRecord<LeaderData> leader(entity);
    DecodeTessMarkup(TessMarkupHolder(leader->tessellation), blocks, scale);
  }
  return Status::Ok;
}

// Unlike DecodeMarkupLeaders, this returns an error for bad instructions. An item without a
// tessellation, or with one of another type, adds no blocks, and the other type is not a failure.
Status DecodeRiMarkupTessellation(const HostDataHolder& item, MarkupTessBlockList& blocks,
                                  double scale) {
  const HostRecord<RepresentationItemData> record(item.GetEntity());
  if (!record->tessellation) return record.Status();

  EntityType type = EntityType::Unknown;
  const Status status = Host().KVXEntityGetType(record->tessellation, &type);
  if (Failed(status) || type != EntityType::TessMarkup) return status;

  const MarkupRecords records(record->tessellation);
  if (Failed(records.status)) return records.status;
  return DecodeMarkupTessellation(*records.base, *records.markup, false, blocks, scale);
}

}  // namespace ZR
