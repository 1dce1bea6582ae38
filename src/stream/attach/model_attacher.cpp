/*
 * Turns each waiting request into a completed one, with a model or as a failure. An ordered model
 * that has includes is replaced by requests for them: an include of itself completes at once, the
 * others go back into the queue with their `modelId` set. That id marks them as included, so they
 * complete without their own includes being read. Each request that is counted for a key must end
 * in Complete or Retire, or the key could never be closed.
 */
#include "stream/attach/model_attacher.h"

#include <utility>

#include "base/report.h"
#include "base/stopwatch.h"
#include "store/cache_impl.h"
#include "store/payload/stream_files.h"
#include "stream/attach/attach_transforms.h"
#include "stream/attach/model_index.h"
#include "stream/geometry.h"
#include "stream/scene/scene.h"
#include "stream/stream_settings.h"

namespace ZR::Store {
namespace {

Box3f ModelBox(const ModelImpl& model) {
  if (const BoundingTreeBase* tree = model.GetBoundingTree()) return tree->RootBox();
  const Path& directory =
      model.Location().IsBundle() ? model.NominalDirectory() : model.Directory();
  return ReadStoredModelBox(model.GetFileSystem(), directory);
}

}  // namespace

// Opens the default attach key 0; `value` throws if that key is still open.
void ModelAttacher::AttachFirstModel(const Model& model) {
  AttachOrderedModel(models_.Assign(model), queue_.OpenKey({.name = model.GetDirectory()}).value());
}

// Includes that are pushed on the way are carried out and counted in the same call. When one
// request throws, it is first recorded as failed, so that its key's count can still fall, and the
// rest stay in the queue.
void ModelAttacher::ProcessPendingModels() {
  const Stopwatch stopwatch;
  size_t count = 0;
  for (; const std::optional<AttachRequest> request = queue_.PopWaiting(); ++count) {
    try {
      ProcessAttachRequest(*request);
    } catch (...) {
      RecordAttachFailure(*request);
      throw;
    }
  }
  if (count == 0) return;
  Report(cache_.Sink(), "Processed {} {} in {} ms.", count, count == 1 ? "model" : "models",
         stopwatch.Milliseconds());
}

bool ModelAttacher::ProcessNextWithoutThrowing() noexcept {
  const std::optional<AttachRequest> request = queue_.PopWaiting();
  if (!request) return false;
  try {
    try {
      ProcessAttachRequest(*request);
    } catch (...) {
      RecordAttachFailure(*request);
    }
  } catch (...) {
    // Recording the failure has itself thrown, and nothing may leave a noexcept method. A later
    // exception replaces one that was not yet rethrown.
    lostFailure_ = std::current_exception();
  }
  return true;
}

void ModelAttacher::RethrowLostFailure() {
  // The exchange empties the member before the throw, so each exception is reported once.
  if (lostFailure_) std::rethrow_exception(std::exchange(lostFailure_, nullptr));
}

// Only the model that was ordered has its includes followed, so includes can't run in a circle.
void ModelAttacher::ProcessAttachRequest(const AttachRequest& request) {
  const uint32_t modelId = request.modelId ? *request.modelId : FindModelId(request.name);
  StreamedModel* model = modelId != kNoModelId ? models_.Assign(modelId) : nullptr;
  if (model == nullptr) {
    RecordAttachFailure(request);
  } else if (request.modelId) {
    CompleteAttach(*model, request);
  } else {
    AttachOrderedModel(*model, request);
  }
}

// A name that the cache can't find becomes kNoModelId, which ends as a failed attach and not as an
// exception.
uint32_t ModelAttacher::FindModelId(const std::string& name) {
  const std::optional<std::string> key = cache_.FindModel(name);
  if (!key) return kNoModelId;
  const Path directory(*key);
  return directory.IsAbsolute() ? cache_.RegisteredId(*key) : cache_.FindModelId(*key, directory);
}

void ModelAttacher::AttachOrderedModel(StreamedModel& model, const AttachRequest& request) {
  if (model.Tables().includes.empty()) {
    CompleteAttach(model, request);
  } else {
    AttachIncludes(model, request);
    // This must come after AttachIncludes. With three includes counted, a new key goes from 4 to 3
    // here; with none it is still at 1, and Retire marks it as changed.
    queue_.Retire(request);
  }
}

void ModelAttacher::AttachIncludes(StreamedModel& model, const AttachRequest& request) {
  // The unit for the includes is the model's own, or the order's scale when the model's is 0. An
  // order with scale 0 keeps it at 0, so nothing below is scaled.
  double unit = request.scale;
  if (unit != 0 && model.handle.GetUnitScale() != 0) unit = model.handle.GetUnitScale();

  const ModelTables& tables = model.Tables();
  for (const auto [key, include] : tables.includes) {
    AttachRequest included{.key = request.key,
                           .name = {},
                           .transform = request.transform,
                           .scale = request.scale,
                           .includeKey = key,
                           .includedModelId = include.includedModelId};
    // Nobody has checked the include's matrix key.
    if (const Matrix3x4* matrix = tables.matrices.Find(include.matrix)) {
      included.includeMatrix = *matrix;
    }
    if (include.includedModelId == kSelfModelId) {
      AttachSelfInclude(model, std::move(included), unit);
    } else if (tables.includedModels.Contains(include.includedModelId)) {
      // The unit goes into the transform here and is divided out of the child's scale later. With
      // a unit of 2 and a child scale of 6, the child is scaled by 3, placed by the include's
      // matrix, then scaled by 2: 6 in all, while an include offset of 5 becomes 10.
      if (unit != 0) included.transform = ScaleThen(unit, request.transform);
      included.scale = unit;
      QueueIncludedModel(model.Impl(), std::move(included));
    } else {
      // Nothing was queued for this include, so it must not be counted; the key would wait for it
      // forever.
      continue;
    }
    // Counting after the push or completion keeps the count right if either throws.
    AttachQueue::CountRequest(*request.key);
  }
}

void ModelAttacher::AttachSelfInclude(StreamedModel& model, AttachRequest request, double unit) {
  // In synchronous mode the two scales are equal, so their ratio is 1 and the unit has no effect.
  const double childScale = settings_.IsSynchronous() ? request.scale : unit;
  request.transform =
      ComposeAttachTransform(request.scale, childScale, request.transform, request.includeMatrix);
  // Keeps CompleteAttach from applying the scale and the include's matrix a second time.
  request.transformIsFinal = true;
  request.includedModelId = model.streamIndex;
  request.announces = true;
  GrowScene(ModelBox(model.Impl()), request.transform);
  CompleteAttach(model, std::move(request));
}

void ModelAttacher::QueueIncludedModel(const ModelImpl& parent, AttachRequest request) {
  // Find is dereferenced unchecked: the caller must have made sure that the parent's table
  // contains this id.
  const IncludedModel& included = *parent.Tables().includedModels.Find(request.includedModelId);
  FoundModel found = ResolveIncludedModelPath(parent, request);
  if (found.modelId == kNoModelId) {
    // The failure is reported under the directory that the parent has on record, since no
    // registered model was found.
    request.name = included.relativeDirectory;
    RecordAttachFailure(request);
    return;
  }
  request.name = std::move(found.path);
  request.modelId = found.modelId;

  // With its unit known the model can be measured unopened, and the large ones opened first.
  std::optional<double> priority;
  // While the child's unit is unknown, the request is queued with its transform unfinished and
  // without a priority. CompleteAttach finishes it once the model is open.
  const double childScale = settings_.IsSynchronous() ? request.scale : included.unitScale;
  if (childScale != IncludedModel::kUnknownUnitScale) {
    request.transform =
        ComposeAttachTransform(request.scale, childScale, request.transform, request.includeMatrix);
    request.transformIsFinal = true;
    const Box3f modelBox = included.box.IsValid()
                               ? included.box
                               : ReadStoredModelBox(parent.GetFileSystem(), request.name);
    const Box3f box = GrowScene(modelBox, request.transform);
    // A box of 2 by 3 by 4 in the scene gives priority 24, ahead of requests without one, whose
    // numbers are never above 0.
    if (box.IsValid()) priority = BoxVolume(box);
  }
  queue_.Push(std::move(request), priority);
}

ModelAttacher::FoundModel ModelAttacher::ResolveIncludedModelPath(const ModelImpl& parent,
                                                                  const AttachRequest& request) {
  // The path is remembered for each attach key, also when nothing was found, so many includes of
  // one model search the cache once. The id is asked for anew each time.
  auto& paths = request.key->includedPaths;
  auto known = paths.find(request.includedModelId);
  if (known == paths.end()) {
    const IncludedModel& included = *parent.Tables().includedModels.Find(request.includedModelId);
    const Path directory = parent.NominalDirectory() / included.relativeDirectory;
    const auto key = cache_.FindModel(directory.Native().lexically_normal().native());
    known = paths.emplace(request.includedModelId, key.value_or("")).first;
  }
  return {known->second, cache_.RegisteredId(known->second)};
}

Box3f ModelAttacher::GrowScene(const Box3f& modelBox, const Matrix3x4& transform) {
  if (!modelBox.IsValid()) return {};
  const Box3f box = TransformBox(transform, modelBox);
  scene_.Grow(box);
  return box;
}

void ModelAttacher::CompleteAttach(StreamedModel& model, AttachRequest request) {
  if (!request.transformIsFinal) {
    // Here `request.scale` is the parent's unit for an included model, and the order's scale for
    // an ordered one.
    const double unit = settings_.IsSynchronous() ? request.scale : model.handle.GetUnitScale();
    request.transform =
        ComposeAttachTransform(request.scale, unit, request.transform, request.includeMatrix);
  }
  request.model = &model;
  queue_.Complete(std::move(request));
}

void ModelAttacher::RecordAttachFailure(const AttachRequest& request) {
  // The result carries no model, which is how the receiver tells a failure. It still passes
  // through the completed queue, so the key's count falls as it does for a success.
  queue_.Complete({.key = request.key, .name = request.name});
}

}  // namespace ZR::Store
