#pragma once

#include <span>
#include <vector>

#include "stream/attach/model_index.h"
#include "stream/scene/scene.h"
#include "zr/store/stream_request.h"

namespace ZR::Store {

// A group whose stored counts don't fit its bytes has no members.

// Takes and gives pairs of stream index and group key, each once; index 0 stands for the main
// model. With `followSubGroups` the groups that they lead to come after them.
std::vector<IdPair> ExpandGroupIds(ModelIndex& models, Scene& scene, std::span<const IdPair> groups,
                                   bool followSubGroups);

// Takes pairs of stream include key and group key. Gives the instances in those groups as pairs of
// stream index and instance key, each once, by rising instance key. A main model's group may list
// instances of the models that it includes, each under the include's key.
std::vector<IdPair> ExpandInstanceGroupIncludes(ModelIndex& models, Scene& scene,
                                                std::span<const IdPair> groups,
                                                bool followSubGroups);

}  // namespace ZR::Store
