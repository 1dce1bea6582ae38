#pragma once

#include <exception>
#include <string>

#include "stream/attach/attach_queue.h"
#include "zr/base/box.h"

namespace ZR::Store {

class CacheImpl;
class Model;
class ModelImpl;
class ModelIndex;
class Scene;
struct StreamSettings;

// Carries out attach requests: finds and opens each model, works out where it goes and grows the
// scene's box by it. It writes no record; the next stream request sends the results.
class ModelAttacher {
 public:
  // All of these are borrowed.
  ModelAttacher(CacheImpl& cache, ModelIndex& models, AttachQueue& queue, Scene& scene,
                const StreamSettings& settings)
      : cache_(cache), models_(models), queue_(queue), scene_(scene), settings_(settings) {}

  // Attaches a model that is open already under attach key 0, at once.
  void AttachFirstModel(const Model& model);

  // Carries out every waiting request, and those that they give rise to.
  void ProcessPendingModels();

  // For a worker thread: carries out the next request, and is false when none waits. An exception
  // makes the attach a failed one, or is kept for RethrowLostFailure if even that fails.
  bool ProcessNextWithoutThrowing() noexcept;
  void RethrowLostFailure();

 private:
  // An included model's directory, as the cache's registry has it, and its id there.
  struct FoundModel {
    std::string path;
    uint32_t modelId;
  };

  void ProcessAttachRequest(const AttachRequest& request);
  uint32_t FindModelId(const std::string& name);
  void AttachOrderedModel(StreamedModel& model, const AttachRequest& request);
  void AttachIncludes(StreamedModel& model, const AttachRequest& request);
  void AttachSelfInclude(StreamedModel& model, AttachRequest request, double unit);
  void QueueIncludedModel(const ModelImpl& parent, AttachRequest request);
  FoundModel ResolveIncludedModelPath(const ModelImpl& parent, const AttachRequest& request);
  Box3f GrowScene(const Box3f& modelBox, const Matrix3x4& transform);
  void CompleteAttach(StreamedModel& model, AttachRequest request);
  void RecordAttachFailure(const AttachRequest& request);

  CacheImpl& cache_;
  ModelIndex& models_;
  AttachQueue& queue_;
  Scene& scene_;
  const StreamSettings& settings_;
  std::exception_ptr lostFailure_;
};

}  // namespace ZR::Store
