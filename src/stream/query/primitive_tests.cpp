/*
 * Tests the triangles, lines and points of a placed mesh against a selection volume and merges the
 * findings into one containment and one nearest distance. PrimitiveTester takes the kinds in that
 * order and carries the total along, so a decided total skips the kinds that remain. Each
 * primitive is classified whole first, since that rejects it without a look at the clip pieces.
 * Only one that the pieces cut partly is really clipped and classified again by its remains.
 */
#include "stream/query/primitive_tests.h"

#include <algorithm>
#include <limits>

namespace ZR::Store {
namespace {

using enum Containment;
using Point = std::array<Vec3d, 1>;

// In ascending order, because HowCut compares the values with min and max.
enum class Cut { Not, Partly, Wholly };

// By the vertices alone, so what is cut partly may turn out to be left whole.
Cut HowCut(std::span<const ClipPiece> pieces, std::span<const Vec3d> vertices) {
  // A piece is the overlap of its planes, so the plane that holds the fewest vertices limits its
  // cut, and the piece that cuts most decides. A triangle with two vertices inside one plane and
  // three inside the other is cut partly; with none inside either plane, that piece doesn't cut
  // it.
  Cut most = Cut::Not;
  for (const ClipPiece& piece : pieces) {
    Cut least = Cut::Wholly;
    for (const Plane& plane : piece) {
      const auto inside =
          std::ranges::count_if(vertices, [&](Vec3d vertex) { return plane.Contains(vertex); });
      least = std::min(least, inside == 0                     ? Cut::Not
                              : inside < std::ssize(vertices) ? Cut::Partly
                                                              : Cut::Wholly);
    }
    most = std::max(most, least);
  }
  return most;
}

class PrimitiveTester {
 public:
  explicit PrimitiveTester(const MeshTest& test) : test_(test) {}

  template <typename Primitive>
  void TestKind(std::span<const Vec3d> vertices, uint32_t kind) {
    if ((test_.kinds & kind) == 0 || vertices.empty() || IsDecided(total_)) return;
    Containment ofKind = Untested;
    Primitive primitive;
    // Corners left over at the end, too few for a primitive, are ignored.
    for (; vertices.size() >= primitive.size() && !IsDecided(ofKind);
         vertices = vertices.subspan(primitive.size())) {
      std::copy_n(vertices.begin(), primitive.size(), primitive.begin());
      if (const Containment found = Test(primitive); Touches(found)) ofKind = ofKind | found;
    }
    // A kind that has corners but touches nowhere counts as Outside, whereas a kind that is
    // missing or not asked for leaves the total alone.
    total_ = total_ | (ofKind == Untested ? Outside : ofKind);
  }

  MeshContact Result() const { return {total_, test_.volume.InsideIsFinal() ? 0 : nearest_}; }

 private:
  bool IsDecided(Containment found) const {
    // No later primitive can undo Crossing, but one could still turn Inside into Crossing, which
    // matters when `whole` is set. Where being inside isn't final nothing is ever decided, so that
    // the search for the nearest contact sees every primitive.
    return test_.volume.InsideIsFinal() && (found == Crossing || (found == Inside && !test_.whole));
  }

  Containment Classify(const Triangle& triangle, Vec3d& contact) const {
    return test_.volume.ClassifyTriangle(triangle, contact);
  }
  Containment Classify(const Segment& segment, Vec3d& contact) const {
    return test_.volume.ClassifySegment(segment, contact);
  }
  Containment Classify(const Point& point, Vec3d& contact) const {
    contact = point[0];
    return test_.volume.ContainsPoint(contact) ? Inside : Outside;
  }

  template <typename Primitive>
  Containment Test(const Primitive& primitive) {
    Vec3d contact;
    Containment found = Classify(primitive, contact);
    if (found == Outside) return Outside;

    const Cut cut = HowCut(test_.clipPieces, primitive);
    if (cut == Cut::Wholly) return Untested;
    // A point has a single vertex, so it is never cut partly, and ClipByPieces takes no points.
    if constexpr (!std::is_same_v<Primitive, Point>) {
      if (cut == Cut::Partly) {
        // The verdict on the whole primitive is dropped, as the part that touched the volume may
        // be the part cut away.
        found = Untested;
        for (const Primitive& rest : ClipByPieces(test_.clipPieces, primitive))
          found = found | Classify(rest, contact);
      }
    }
    if (Touches(found)) nearest_ = std::min(nearest_, test_.volume.SquaredDistance(contact));
    return found;
  }

  const MeshTest& test_;
  Containment total_ = Untested;
  double nearest_ = std::numeric_limits<double>::max();
};

}  // namespace

MeshContact TestPrimitives(const ParsedMesh& mesh, const MeshTest& test) {
  PrimitiveTester tester(test);
  tester.TestKind<Triangle>(mesh.OfKind(0), InstanceFlags::kFacesShown);
  tester.TestKind<Segment>(mesh.OfKind(1), InstanceFlags::kLinesShown);
  tester.TestKind<Point>(mesh.OfKind(2), InstanceFlags::kPointsShown);
  return tester.Result();
}

}  // namespace ZR::Store
