#include "convert/structure/writer/global_graphics.h"

#include <gmock/gmock.h>

#include "convert/structure/tree/model_tree.h"
#include "standin/standin.h"
#include "support/host/host_test.h"

namespace ZR {
namespace {

using namespace StandIn;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;

using GlobalGraphicsTest = Testing::HostTest;

TEST_F(GlobalGraphicsTest, TheTreeGetsAllThreeTablesOrNone) {
  const uint32_t red = AddColour(1, 0, 0), azure = AddColour(0, 0.5, 1);
  const uint32_t material =
      AddMaterial({.ambient = red, .diffuse = azure, .emissiveAlpha = 0.25, .shininess = 8});
  AddStyle({.colourOrMaterial = material, .isMaterial = true, .transparency = 128, .width = 2});

  ModelTree tree;
  WriteGlobalGraphics(tree);
  const GlobalGraphics& tables = tree.GetGlobalGraphics();
  EXPECT_THAT(tables.colours, ElementsAre(1, 0, 0, 0, 0.5, 1));
  // Materials refer to colours by their offset in the flat list of components: azure is the second
  // colour, so its offset is 3. Colours that were not set stay kNoIndex, and alphas that were not
  // set come out as 1.
  EXPECT_THAT(tables.materials, ElementsAre(FieldsAre(ElementsAre(0, 3, kNoIndex, kNoIndex),
                                                      ElementsAre(1, 1, 0.25, 1), 8)));
  EXPECT_THAT(tables.styles, ElementsAre(FieldsAre(2, true, material, 128)));

  for (const char* getter : {"KVXGlobalGetGraphMaterialData", "KVXGlobalGetGraphStyleData"}) {
    ClearFaults();
    FailFunction(getter);
    ModelTree without;
    WriteGlobalGraphics(without);
    EXPECT_THAT(without.GetGlobalGraphics().colours, IsEmpty()) << getter;
  }
}

}  // namespace
}  // namespace ZR
