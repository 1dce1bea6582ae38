/*
 * Builds a drawing from the inside out: entities go into a block, the block into a view, the view
 * into a framed sheet, and the sheet into a drawing model. That model hangs on a part made for it
 * alone, which is placed under the root like any other part.
 */
#include <numbers>

#include "sample/scenes/showcase.h"

namespace ZR::Sample {
namespace {

using namespace StandIn;

// The corners run counter-clockwise from the lower left, and the first is not repeated at the end.
std::vector<Vec3d> Rectangle(double left, double right) {
  return {{left, 0, 0}, {right, 0, 0}, {right, 10, 0}, {left, 10, 0}};
}

Entity AddLogo() {
  DrawingPicture& logo = Add<DrawingPicture>("logo");
  // Three bytes a pixel, so 2 x 1 pixels take 6.
  logo.picture = AddPicture({.width = 2, .height = 1, .bytes = {255, 0, 0, 0, 0, 255}});
  logo.position = {50, 0};
  logo.extent = {20, 10};
  logo.graphics = Graphics{};
  return logo;
}

Entity AddFrontView() {
  const Graphics ink = {.style = AddColourStyle(0, 0, 0.5)};
  const uint32_t solid = AddSolidPattern(AddColour(1, 0.5, 0));
  // The angle is in radians: pi / 4 is 45 degrees.
  const uint32_t hatch = AddHatchingPattern({{.offset = {0, 2}, .angle = std::numbers::pi / 4}});
  DrawingBlock& block = AddDrawingBlock({
      AddDrawingEntity(MarkupWriter().Polyline({{0, 15, 0}, {70, 15, 0}, {70, 25, 0}}), ink),
      AddDrawingEntity(MarkupWriter().Font(5).Label("BOLT"), ink),
      AddDrawingEntity(MarkupWriter().Fill(solid, {Rectangle(25, 35)}), ink),
      AddDrawingEntity(MarkupWriter().Fill(hatch, {Rectangle(38, 48)}), ink),
      AddLogo(),
  });

  DrawingView& view = Add<DrawingView>("Front");
  view.position = {10, 20};
  view.blocks = {block};
  return view;
}

}  // namespace

void AddShowcaseDrawing(Occurrence& root) {
  DrawingSheet& sheet = AddFramedSheet("Sheet 1", {105, 74});
  sheet.views = {AddFrontView()};
  Part& part = AddPart({});
  part.drawingModels = {AddDrawingModel({sheet})};
  root.sons.push_back(AddOccurrence("drawing", part, AddTranslation({0, 50, 0})));
}

}  // namespace ZR::Sample
