#pragma once

#include <string>
#include <vector>

#include "convert/appearance/material_resolver.h"
#include "convert/geometry/mesh_builder.h"
#include "convert/matrix_writer.h"
#include "convert/structure/instances/instance_tree_builder.h"
#include "convert/structure/writer/model_tree_writer.h"
#include "standin/standin.h"
#include "support/host/host_test.h"
#include "support/keyed_data.h"
#include "support/recording_logger.h"
#include "support/temp_folder.h"
#include "traversal/created_block_list.h"
#include "traversal/walks/model_walk.h"
#include "zr/store/cache.h"

namespace ZR::Testing {

// Runs both passes over a model of the stand-in, and reads the stored tree back.
class TreeWriterTest : public HostTest {
 protected:
  // Each call starts with a new model, tree, log and list of records.
  DecodedTree ConvertFile(Entity modelFile) {
    // The counter gives each conversion a folder of its own: "1" for the first call, "2" for the
    // next.
    model = cache.CreateModel(folder / std::to_string(++conversions_));
    tree = {};
    logger.lines.clear();
    idRecords.clear();

    const ModelFileHolder file(modelFile);
    // Declared ahead of both containers, which are given its address, so it outlives them.
    CreatedBlockList blocks;
    LoggerMessageSink sink;
    VisitorContainer first;
    AddStateVisitors(first, blocks, &model);
    first.AddVisitor(std::make_unique<MeshBuilder>(first, meshOptions, &model));
    // Owned by `first`, which must stay alive through the second walk because the writer is given
    // this builder's address.
    auto& builder = first.AddVisitor(std::make_unique<InstanceTreeBuilder>(sink, first, true));
    builder.SetModel(&model);
    EXPECT_EQ(WalkModelFile(file, first), Status::Ok);

    VisitorContainer second;
    // Null here, so only the first pass gives the matrix writer and the material resolver a model
    // to write to.
    AddStateVisitors(second, blocks, nullptr);
    auto& writer =
        second.AddVisitor(std::make_unique<ModelTreeWriter>(second, tree, logger, settings));
    writer.SetModel(&model);
    writer.SetInstanceTreeBuilder(&builder);
    writer.SetIdRecords(&idRecords);
    EXPECT_EQ(WalkModelFile(file, second), Status::Ok);
    // Decoded from the model's keyed data, not from `tree`.
    return ReadTree(KeyedDataOf(model));
  }

  // The root of the tree of a file with these occurrences.
  TreeAssembly Convert(std::vector<Entity> occurrences) {
    return ConvertFile(StandIn::AddModelFile(std::move(occurrences))).root;
  }

  TreeWriterSettings settings;
  MeshBuilderOptions meshOptions;

  // Declared before the cache and the model, so it is destroyed after them.
  TempFolder folder;
  Store::Cache cache = Store::Cache::Create();
  Store::Model model;
  ModelTree tree;
  RecordingLogger logger;
  std::vector<IdRecord> idRecords;

 private:
  static void AddStateVisitors(VisitorContainer& container, CreatedBlockList& blocks,
                               Store::Model* target) {
    container.SetWalkSharedPartsAgain(true);
    container.SetCreatedBlocks(&blocks);
    container.AddVisitor(std::make_unique<MatrixWriter>(container, target));
    container.AddVisitor(std::make_unique<MaterialResolver>(nullptr, container, true))
        .SetModel(target, /*reset=*/true);
  }

  int conversions_ = 0;
};

}  // namespace ZR::Testing
