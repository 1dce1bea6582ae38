#pragma once

#include "store/model_impl.h"
#include "support/temp_folder.h"
#include "zr/store/cache.h"

namespace ZR::Testing {

// A new model, and what it holds by key. A key that names nothing throws.
class StoredModel {
 public:
  Store::Model* Get() { return &model_; }
  const Store::ModelTables& Tables() const { return model_.Impl().Tables(); }

  const Store::InstanceEntry& Instance(Store::InstanceKey key) const {
    Tables().CheckInstanceKey(key);
    return *Tables().instances.Find(key);
  }

  const Store::Matrix3x4& MatrixOf(Store::InstanceKey key) const {
    return Tables().GetMatrix(Instance(key).matrix);
  }

  Vec3d PositionOf(Store::InstanceKey key) const { return LoadVec3(&MatrixOf(key)[9]); }

  // All zero when the material is no plain colour.
  Store::Rgba FaceColourOf(Store::InstanceKey key) const {
    const Store::MaterialKey material = Instance(key).materials[0];
    Tables().CheckMaterialKey(material);
    const Store::Rgba* colour = Tables().materials.Find(material)->AsColour();
    return colour != nullptr ? *colour : Store::Rgba{};
  }

 private:
  TempFolder folder_;
  Store::Cache cache_ = Store::Cache::Create();
  Store::Model model_ = cache_.CreateModel(folder_ / "model");
};

}  // namespace ZR::Testing
