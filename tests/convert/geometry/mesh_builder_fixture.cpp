/*
 * Walks a model file with the visitors that the mesh builder depends on, and reads the results
 * back from the store. ConvertOccurrences sets up the chain, ItemReader at its end copies the
 * state of the others whenever an item is left, and the remaining functions turn store keys into
 * plain values. The keys in the returned items refer to the fixture's model, so they can be
 * resolved after the walk has ended.
 */
#include "mesh_builder_fixture.h"

#include <memory>
#include <stdexcept>
#include <unordered_set>

#include "convert/appearance/material_resolver.h"
#include "convert/matrix_writer.h"
#include "store/model_impl.h"
#include "traversal/created_block_list.h"
#include "traversal/walks/model_walk.h"

namespace ZR::Testing {
namespace {

// Plays the tree builder: tells the mesh builder what that would, and notes each item.
class ItemReader : public TreeVisitor {
 public:
  ItemReader(VisitorContainer& owner, const Box3d& box) : TreeVisitor(owner), box_(box) {}

  Box3d GetModelBox() const override { return box_; }

  Status EnterPartDefinition(const PartDefinitionHolder& part) override {
    // The insertion fails for a part that was entered before, so the second occurrence of a part
    // is reported as known. The set lives as long as the reader, which is one walk.
    meshes_->SetPartKnown(!parts_.insert(part.GetEntity()).second);
    return Status::Ok;
  }
  Status EnterRiBrepModel(const RiBrepModelHolder& model) override {
    // The flags have to be set on entering, since the mesh is already built when the item is left.
    meshes_->SetBrepEdgeFlags(FindBrepEdgeFlags(model->brepData));
    return Status::Ok;
  }
  Status LeaveRepresentationItem(const RepresentationItemHolder&) override { return Note(); }
  Status LeaveMarkup(const MarkupHolder&) override { return Note(); }
  Status LeaveDrawingBlockGroup(const DrawingBlockBasicHolder&) override { return Note(); }

  std::vector<SeenItem> items;

 private:
  Status Note() {
    // Copies the state at this moment, because the next item overwrites it in the visitors.
    items.push_back({meshes_->GetItem(), matrices_->GetMatrixKey(), materials_->GetFaceMaterial()});
    return Status::Ok;
  }

  Box3d box_;
  std::unordered_set<Entity> parts_;
  Peer<MeshBuilder> meshes_{Owner()};
  Peer<MatrixWriter> matrices_{Owner()};
  Peer<MaterialResolver> materials_{Owner()};
};

template <typename T>
const T& Required(const T* found) {
  // An exception ends the test with a message, where a failed expectation would go on to follow
  // the null pointer.
  if (found == nullptr) throw std::runtime_error("The model holds no such thing.");
  return *found;
}

}  // namespace

IndexLists ListsOf(const Store::ElementList& elements) {
  IndexLists lists;
  for (size_t i = 0; i < elements.size(); ++i) {
    lists.emplace_back(elements[i].begin(), elements[i].end());
  }
  return lists;
}

std::vector<SeenItem> MeshBuilderTest::ConvertOccurrences(std::vector<Entity> occurrences) {
  // Declared before the container, which holds its address, and so destroyed after it.
  CreatedBlockList created;
  VisitorContainer container;
  // Without this a shared part would not be walked for its second occurrence, and the tests of
  // shared parts would find too few items.
  container.SetWalkSharedPartsAgain(true);
  container.SetCreatedBlocks(&created);
  container.AddVisitor(std::make_unique<MatrixWriter>(container, &model_));
  container.AddVisitor(std::make_unique<MaterialResolver>(nullptr, container, true))
      .SetModel(&model_, true);
  auto& builder = container.AddVisitor(
      std::make_unique<MeshBuilder>(container, options_, lendsModel_ ? &model_ : nullptr));
  // The reader comes last, so that the matrices, materials and meshes of an item are up to date
  // when it notes them.
  auto& reader = container.AddVisitor(std::make_unique<ItemReader>(container, modelBox_));

  const ModelFileHolder file(StandIn::AddModelFile(std::move(occurrences)));
  EXPECT_EQ(WalkModelFile(file, container), Status::Ok);
  extractorResults_ = builder.TakeExtractorResults();
  // The list is copied out, because the container owns the reader and takes it along on return.
  return reader.items;
}

std::vector<SeenItem> MeshBuilderTest::ConvertPart(Entity part) {
  return ConvertOccurrences({StandIn::AddOccurrence("root", part)});
}

std::vector<SeenItem> MeshBuilderTest::ConvertItems(std::vector<Entity> items) {
  return ConvertPart(StandIn::AddPart(std::move(items)));
}

Store::MeshPayload MeshBuilderTest::MeshOf(Store::MeshKey key) {
  const Store::MeshEntry& entry = Required(model_.Impl().Tables().FindMesh(key));
  Store::MeshPayload mesh;
  // A derived mesh stores a base and a matrix. The base is read by the same function, so chains
  // resolve, and then the points are moved. Normals stay as the base has them.
  if (entry.IsDerived()) {
    mesh = MeshOf(entry.base);
    const Matrix4 matrix = MatrixOf(entry.matrix);
    for (Vec3f& point : mesh.points) point = matrix.TransformPoint(point.As<double>()).As<float>();
  } else {
    EXPECT_TRUE(Store::ReadMeshPayload(model_.Impl(), entry, mesh));
  }
  return mesh;
}

Store::MeshSelector MeshBuilderTest::LevelsOf(Store::MeshKey selector) {
  return Required(model_.Impl().Tables().FindSelector(selector));
}

// Without the empty mesh that every model starts with.
size_t MeshBuilderTest::MeshCount() { return model_.Impl().Tables().meshes.size() - 1; }

Matrix4 MeshBuilderTest::MatrixOf(Store::MatrixKey key) {
  return Matrix4::From3x4(model_.Impl().Tables().GetMatrix(key));
}

Store::Rgba MeshBuilderTest::ColourOf(Store::MaterialKey key) {
  return Required(Required(model_.Impl().Tables().materials.Find(key)).AsColour());
}

std::vector<Store::Rgba> MeshBuilderTest::ColoursOf(Store::MaterialMapKey key) {
  std::vector<Store::Rgba> colours;
  for (const auto& run : Required(model_.Impl().Tables().materialMaps.Find(key)).runs) {
    // Runs have to come in ascending order without overlap, or the resize below would cut off
    // colours already written. A gap is filled: runs over elements 0 to 3 and then 5 leave element
    // 4 as kUnmapped.
    EXPECT_GE(run.firstElement, colours.size());
    colours.resize(run.firstElement, kUnmapped);
    colours.insert(colours.end(), run.elementCount, ColourOf(run.material));
  }
  return colours;
}

}  // namespace ZR::Testing
