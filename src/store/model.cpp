/*
 * Hands calls on to the shared ModelImpl after checking that there is one, and gives the model
 * back to the cache with the last handle.
 */
#include "zr/store/model.h"

#include "store/cache_impl.h"
#include "store/model_impl.h"
#include "zr/store/exception.h"

namespace ZR::Store {

// What this handle held is released when `other` goes.
Model& Model::operator=(Model other) noexcept {
  impl_.swap(other.impl_);
  return *this;
}

Model::~Model() {
  // The count still includes this handle, whose pointer is destroyed only after this body.
  if (impl_.use_count() != CacheImpl::kOneHandleAndTheCache) return;
  if (const auto cache = impl_->GetCache()) cache->Release(*impl_);
}

const std::string& Model::GetName() const { return Impl().Name(); }

std::string Model::GetDirectory() const { return Impl().Directory().ToUtf8(); }

ModelImpl& Model::Impl() const {
  if (impl_ == nullptr) throw Exception("Used an invalid Model");
  return *impl_;
}

ModelImpl& Model::Writable() {
  Impl().CheckWritable();
  return *impl_;
}

}  // namespace ZR::Store
