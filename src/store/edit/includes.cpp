// How a Model includes another.

#include <string>
#include <utility>

#include "store/model_impl.h"
#include "store/payload/stream_files.h"
#include "zr/store/model.h"

namespace ZR::Store {
namespace {

Box3f BoxOf(const ModelImpl& model) {
  if (const BoundingTreeBase* tree = model.GetBoundingTree()) return tree->RootBox();
  if (!model.HasStoredBoundingTree()) return {};
  return ReadStoredModelBox(model.GetFileSystem(), model.Directory());
}

// The id under which `model` knows `other`, which is described in it when it is new there.
uint32_t FindOrDescribe(ModelImpl& model, const Model& other) {
  const ModelImpl& included = other.Impl();
  std::string directory =
      Path::LexicallyRelative(model.NominalDirectory(), included.NominalDirectory()).ToUtf8();
  if (directory.empty()) return kSelfModelId;

  // Ids that came from the digest were given by another cache, and may stand for other models.
  auto& known = model.Tables().includedModels;
  uint32_t id = included.Id();
  for (; known.Contains(id); ++id) {
    if (known.Find(id)->relativeDirectory == directory) return id;
  }
  known.Insert(id, {.relativeDirectory = std::move(directory),
                    .unitScale = other.GetUnitScale(),
                    .box = BoxOf(included)});
  return id;
}

}  // namespace

IncludeKey Model::IncludeModel(const Model& other, MatrixKey placement) {
  const bool isSelf = &Impl() == &other.Impl();
  ModelImpl& model = Writable();
  const uint32_t id = isSelf ? kSelfModelId : FindOrDescribe(model, other);

  auto& includes = model.Tables().includes;
  model.MarkDirty();
  return includes.Add({.key = includes.NextKey(), .includedModelId = id, .matrix = placement});
}

}  // namespace ZR::Store
