// The scenes that come in any size. Their noise is seeded, so that runs repeat.

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "sample/scenes/scenes.h"
#include "standin/standin.h"

namespace ZR::Sample {
namespace {

using namespace StandIn;

// Numbers from 0 up to 1, the same with every standard library.
class Noise {
 public:
  double operator()() { return static_cast<double>(engine_()) * 0x1p-32; }

 private:
  std::mt19937 engine_;
};

constexpr uint32_t kTileCells = 100;  // along each side
constexpr uint32_t kTilePoints = kTileCells + 1;
constexpr uint32_t kTileTriangles = 2 * kTileCells * kTileCells;

TriangleMesh MakeTile(uint32_t triangleCount, Noise& noise) {
  const auto at = [](uint32_t x, uint32_t y) { return y * kTilePoints + x; };
  TriangleMesh tile;
  for (uint32_t y = 0; y < kTilePoints; ++y) {
    for (uint32_t x = 0; x < kTilePoints; ++x) tile.points.push_back({1.0 * x, 1.0 * y, noise()});
  }

  std::vector<std::array<uint32_t, 3>>& triangles = tile.faces.emplace_back().triangles;
  for (uint32_t y = 0; y < kTileCells; ++y) {
    for (uint32_t x = 0; x < kTileCells; ++x) {
      triangles.push_back({at(x, y), at(x + 1, y), at(x + 1, y + 1)});
      triangles.push_back({at(x, y), at(x + 1, y + 1), at(x, y + 1)});
    }
  }

  tile.normals.resize(tile.points.size());
  for (const auto [a, b, c] : triangles) {
    const Vec3d normal =
        CrossProduct(tile.points[b] - tile.points[a], tile.points[c] - tile.points[a]);
    for (const uint32_t corner : {a, b, c}) tile.normals[corner] += normal;
  }
  for (Vec3d& normal : tile.normals) normal = Normalized(normal);

  triangles.resize(triangleCount);
  return tile;
}

// The place of the nth thing in rows of `width`.
Vec3d GridPosition(uint32_t n, uint32_t width, double pitch) {
  const uint32_t row = n / width;
  return {pitch * (n % width), pitch * row, 0};
}

Entity AddRandomPlacement(double range, Noise& noise) {
  constexpr double kTurn = 2 * std::numbers::pi;
  const Vec3d angles = Vec3d{noise(), noise(), noise()} * kTurn;
  const Matrix4 rotation = Matrix4::FromRotationAngles(angles.x, angles.y, angles.z);
  return AddPlacement({.origin = Vec3d{noise(), noise(), noise()} * range,
                       .firstAxis = rotation.Column(0),
                       .secondAxis = rotation.Column(1)});
}

// Gathers the occurrences in tens, and those in tens again, until one is left.
Entity AddTreeOver(std::vector<Entity> level) {
  constexpr size_t kWidth = 10;
  size_t groupCount = 0;
  while (level.size() > kWidth) {
    std::vector<Entity> above;
    for (size_t first = 0; first < level.size(); first += kWidth) {
      const auto sons = std::span(level).subspan(first, std::min(kWidth, level.size() - first));
      above.push_back(
          AddAssembly(fmt::format("group {}", groupCount++), {sons.begin(), sons.end()}));
    }
    level = std::move(above);
  }
  return AddAssembly("assembly", std::move(level));
}

constexpr size_t kBoxPartCount = 100;

// Parts of one B-rep box each, of sizes from 1 to 5 along each axis and colours of their own.
std::vector<Entity> AddBoxParts(Noise& noise) {
  std::vector<Entity> parts;
  while (parts.size() < kBoxPartCount) {
    BrepModel& box = AddBox({0, 0, 0}, Vec3d{1, 1, 1} + Vec3d{noise(), noise(), noise()} * 4.0);
    const Vec3d colour = {noise(), noise(), noise()};
    box.graphics = Graphics{.style = AddColourStyle(colour.x, colour.y, colour.z)};
    parts.push_back(AddPart({box}));
  }
  return parts;
}

// Subassemblies of ten sons, ten distinct ones at each depth, shared through prototypes. One of
// depth d places 10^d boxes: each of its sons is a use of one of depth d - 1, or of a part at depth
// 1, and every use of it shares those sons.
class SubassemblyKinds {
 public:
  static constexpr uint32_t kWidth = 10;
  static constexpr size_t kKindsAtADepth = 10;

  SubassemblyKinds(uint32_t deepest, Noise& noise) : noise_(noise) {
    kinds_.push_back(AddBoxParts(noise));
    for (uint32_t depth = 1; depth <= deepest; ++depth) {
      std::vector<Entity>& ofDepth = kinds_.emplace_back();
      for (size_t kind = 0; kind < kKindsAtADepth; ++kind) {
        std::vector<Entity> sons;
        for (uint32_t son = 0; son < kWidth; ++son) {
          // Each part in one subassembly of depth 1, so that all of them are used.
          sons.push_back(depth == 1 ? AddLeaf(kinds_[0][(kind * kWidth + son) % kBoxPartCount])
                                    : AddUse(depth - 1));
        }
        ofDepth.push_back(
            AddAssembly(fmt::format("subassembly {}.{}", depth, kind), std::move(sons)));
      }
    }
  }

  // A placed use of one of the subassemblies of that depth, or a placed part at depth 0.
  Entity AddUse(uint32_t depth) {
    const std::vector<Entity>& ofDepth = kinds_.at(depth);
    const Entity kind =
        ofDepth[static_cast<size_t>(noise_() * static_cast<double>(ofDepth.size()))];
    if (depth == 0) return AddLeaf(kind);
    Occurrence& use =
        AddOccurrence(fmt::format("{}:{}", Get<Occurrence>(kind).name.View(), useCount_++), {},
                      AddPlacementAt(depth));
    use.prototype = kind;
    return use;
  }

 private:
  // Deeper subassemblies are placed farther apart, three times as far for each depth.
  Entity AddPlacementAt(uint32_t depth) {
    return AddRandomPlacement(10 * std::pow(3.0, depth), noise_);
  }

  Entity AddLeaf(Entity part) {
    return AddOccurrence(fmt::format("box {}", leafCount_++), part, AddPlacementAt(0));
  }

  Noise& noise_;
  std::vector<std::vector<Entity>> kinds_;  // parts at depth 0
  uint32_t leafCount_ = 0;
  uint32_t useCount_ = 0;
};

}  // namespace

Entity BuildTerrain(uint32_t triangleCount) {
  constexpr uint32_t kTilesInARow = 50;
  Noise noise;
  const uint32_t green = AddColourStyle(0.3, 0.6, 0.2);
  std::vector<Entity> tiles;
  for (uint32_t left = triangleCount, n = 0; left > 0; ++n) {
    const uint32_t count = std::min(left, kTileTriangles);
    PolyBrepModel& mesh = AddMesh(MakeTile(count, noise));
    mesh.graphics = Graphics{.style = green};
    tiles.push_back(AddOccurrence(fmt::format("tile {}", n), AddPart({mesh}),
                                  AddTranslation(GridPosition(n, kTilesInARow, kTileCells))));
    left -= count;
  }
  return AddModelFile({AddAssembly("terrain", std::move(tiles))});
}

Entity BuildAssembly(uint32_t leafCount) {
  constexpr double kRange = 1000;
  Noise noise;
  const std::vector<Entity> parts = AddBoxParts(noise);
  std::vector<Entity> leaves;
  for (uint32_t n = 0; n < leafCount; ++n) {
    leaves.push_back(AddOccurrence(fmt::format("box {}", n), parts[n % kBoxPartCount],
                                   AddRandomPlacement(kRange, noise)));
  }
  return AddModelFile({AddTreeOver(std::move(leaves))});
}

Entity BuildSubassemblies(uint32_t leafCount) {
  constexpr uint32_t kDeepest = 4;
  uint32_t deepest = 0;
  uint32_t leavesOfAUse = 1;
  for (; deepest < kDeepest && leavesOfAUse * SubassemblyKinds::kWidth <= leafCount; ++deepest) {
    leavesOfAUse *= SubassemblyKinds::kWidth;
  }
  Noise noise;
  SubassemblyKinds kinds(deepest, noise);

  // The deepest subassemblies as often as they fit, then one digit's worth of each shallower depth.
  std::vector<Entity> uses;
  for (uint32_t depth = deepest, left = leafCount;;
       --depth, leavesOfAUse /= SubassemblyKinds::kWidth) {
    for (; left >= leavesOfAUse; left -= leavesOfAUse) uses.push_back(kinds.AddUse(depth));
    if (depth == 0) break;
  }
  return AddModelFile({AddAssembly("product", std::move(uses))});
}

Entity BuildStyled(uint32_t itemCount) {
  constexpr uint32_t kItemsInARow = 250;
  std::vector<Entity> items;
  std::vector<Entity> references;
  for (uint32_t n = 0; n < itemCount; ++n) {
    const Vec3d corner = GridPosition(n, kItemsInARow, 2);
    PolyBrepModel& item = AddTriangle(corner, corner + Vec3d{1, 0, 0}, corner + Vec3d{0, 1, 0});
    const auto channel = [n](uint32_t byte) {
      return static_cast<uint8_t>(n >> (8 * byte)) / 255.0;
    };
    item.graphics = Graphics{.style = AddColourStyle(channel(0), channel(1), channel(2))};
    items.push_back(item);
    references.push_back(AddReference(item, Graphics{}));
  }
  Occurrence& root = AddOccurrence("styled", AddPart(std::move(items)));
  root.references = std::move(references);
  return AddModelFile({root});
}

}  // namespace ZR::Sample
