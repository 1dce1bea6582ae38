#pragma once

// A host SDK that holds its model in memory, for tests and the sample. The plug-in reaches it like
// any host, through KVXGetProcAddress; this is the other side, with which a model is built:
//
//   BrepModel& box = AddBox({0, 0, 0}, {10, 10, 10});
//   box.graphics = Graphics{.style = AddColourStyle(1, 0, 0)};
//   Occurrence& cube = AddOccurrence("cube", AddPart({box}), AddTranslation({5, 0, 0}));
//   const Entity modelFile = AddModelFile({cube});
//
// Every kind of entity is a struct with open fields, made by Add<Kind>(). Fields that name other
// entities are plain handles, so a model can be as malformed as a test needs. There is one model in
// a process, and one thread at a time may use it.

#include "standin/bim.h"
#include "standin/control.h"
#include "standin/control_frames.h"
#include "standin/curves.h"
#include "standin/drawings.h"
#include "standin/font.h"
#include "standin/geometry.h"
#include "standin/graphics.h"
#include "standin/items.h"
#include "standin/markups.h"
#include "standin/object.h"
#include "standin/references.h"
#include "standin/rich_text.h"
#include "standin/semantic_markups.h"
#include "standin/shapes/markup_writer.h"
#include "standin/shapes/meshes.h"
#include "standin/shapes/round_solids.h"
#include "standin/shapes/solids.h"
#include "standin/structure.h"
#include "standin/surfaces.h"
#include "standin/tessellation.h"
#include "standin/topology.h"
