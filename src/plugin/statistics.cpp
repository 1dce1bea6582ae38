#include "plugin/statistics.h"

#include <memory>
#include <tuple>

#include "traversal/walks/model_walk.h"

namespace ZR {
namespace {

constexpr bool IsCounted(VisitKind kind) {
  return kind != VisitKind::DrawingBlockBasic && kind != VisitKind::DrawingBlockEntity &&
         kind != VisitKind::Reserved && kind != VisitKind::WireEdge &&
         kind != VisitKind::RiCoordinateSystem;
}

class InfoVisitor final : public VisitorBase {
 public:
  InfoVisitor(VisitorContainer& owner, ModelStats& stats)
      : VisitorBase("Info", &owner), stats_(stats) {}

#define ZR_COUNT(number, name, Holder) \
  Status Enter##name(const Holder&) override { return Count(VisitKind::name); }
  ZR_VISIT_KINDS(ZR_COUNT)
#undef ZR_COUNT

 private:
  Status Count(VisitKind kind) {
    if (IsCounted(kind)) ++stats_.counts[static_cast<size_t>(kind)];
    return Status::Ok;
  }

  ModelStats& stats_;
};

}  // namespace

ModelStats RunInfoPass(Entity modelFile) {
  ModelStats stats;
  const ModelFileHolder holder(modelFile);
  VisitorContainer container;
  container.SetWalkSharedPartsAgain(true);
  container.AddVisitor(std::make_unique<InfoVisitor>(container, stats));
  std::ignore = WalkModelFile(holder, container);  // the passes that convert will meet the same
  stats.valid = true;
  return stats;
}

}  // namespace ZR
