/*
 * Builds B-rep models from lists of corners and faces, or from faces made elsewhere. AddBox
 * supplies the lists for AddPolyhedron, which has a FaceMaker make the faces one by one and
 * remember the edges that still lack a second face. AddBrepModel then wraps the faces in a shell,
 * a connex, a B-rep and a model.
 */
#include "standin/shapes/solids.h"

#include <map>

namespace ZR::StandIn {
namespace {

// Makes the faces of a polyhedron, which share their vertices and edges.
class FaceMaker {
 public:
  explicit FaceMaker(const std::vector<Vec3d>& corners) {
    for (const Vec3d corner : corners) {
      vertices_.push_back(&Add<UniqueVertex>());
      vertices_.back()->point = corner;
    }
  }

  Entity AddFace(const std::vector<uint32_t>& corners) {
    Loop& loop = Add<Loop>();
    for (size_t i = 0; i < corners.size(); ++i) {
      loop.coEdges.push_back(AddCoEdge(corners[i], corners[(i + 1) % corners.size()]));
    }

    // The plane comes from the first three corners, so a face needs at least three, and those must
    // not lie in a line. Taken counter-clockwise, they give a normal that points outward.
    const Vec3d origin = Point(corners.at(0));
    const Vec3d firstAxis = Normalized(Point(corners.at(1)) - origin);
    const Vec3d normal = Normalized(CrossProduct(firstAxis, Point(corners.at(2)) - origin));
    Face& face = Add<Face>();
    face.surface = AddPlane({origin, firstAxis, CrossProduct(normal, firstAxis)});
    face.loops = {loop};
    return face;
  }

  // Whether every edge so far has a face on both sides.
  bool IsClosed() const { return openEdges_.empty(); }

 private:
  Vec3d Point(uint32_t corner) const { return vertices_.at(corner)->point; }

  Entity AddCoEdge(uint32_t from, uint32_t to) {
    CoEdge& coEdge = Add<CoEdge>();
    // Neighbouring faces run along a shared edge in opposite directions, so the second one finds
    // it under the swapped key. In a box, the first face opens 0 to 4 and the third takes it over
    // as 4 to 0. Extracting it leaves in the map just the edges with one face.
    if (const auto opposite = openEdges_.extract({to, from})) {
      coEdge.edge = opposite.mapped();
      coEdge.reversed = true;
      return coEdge;
    }
    Edge& edge = Add<Edge>();
    edge.curve = AddLine(Point(from), Point(to));
    edge.startVertex = *vertices_[from];
    edge.endVertex = *vertices_[to];
    coEdge.edge = openEdges_[{from, to}] = edge;
    return coEdge;
  }

  std::vector<UniqueVertex*> vertices_;
  std::map<std::pair<uint32_t, uint32_t>, Entity> openEdges_;
};

}  // namespace

BrepModel& AddBrepModel(std::vector<Entity> faces, bool isClosed) {
  Shell& shell = Add<Shell>();
  shell.faces = std::move(faces);
  // The caller's word is taken for this; the faces are not checked.
  shell.isClosed = isClosed;
  Connex& connex = Add<Connex>();
  connex.shells = {shell};
  Brep& brep = Add<Brep>();
  brep.connexes = {connex};
  brep.context = Add<TopologyContext>();
  BrepModel& model = Add<BrepModel>();
  model.brepData = brep;
  return model;
}

BrepModel& AddPolyhedron(const std::vector<Vec3d>& corners,
                         const std::vector<std::vector<uint32_t>>& faces) {
  FaceMaker maker(corners);
  std::vector<Entity> made;
  made.reserve(faces.size());
  for (const auto& face : faces) made.push_back(maker.AddFace(face));
  // Closedness can be asked only after the last face is made. A single square leaves four open
  // edges and gives an open shell.
  return AddBrepModel(std::move(made), maker.IsClosed());
}

BrepModel& AddBox(Vec3d min, Vec3d max) {
  // The lists below rely on bit 0 of a corner's number choosing the larger x, bit 1 the larger y
  // and bit 2 the larger z. Corners 0, 4, 6 and 2 are thus those at the smallest x.
  const auto corners = Box3d{min, max}.Corners();
  return AddPolyhedron(
      {corners.begin(), corners.end()},
      {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}});
}

}  // namespace ZR::StandIn
