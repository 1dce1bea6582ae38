#pragma once

// Tables for what is noted of every occurrence. They allocate nothing for each entry, so an
// insertion moves the others.

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include "host/entity.h"

namespace ZR {

template <typename Value>
using EntityMap = boost::unordered_flat_map<Entity, Value, std::hash<Entity>>;

using EntitySet = boost::unordered_flat_set<Entity, std::hash<Entity>>;

}  // namespace ZR
