/*
 * Views are handled in two steps. During the walk, EnterMarkupView sorts out the views to skip,
 * lets a default view choose the shown markups, and queues a task that holds the view's owner and
 * placement. The task runs ConvertMarkupView, which gathers camera, annotation instances, filters,
 * linked items and clipping planes into one ViewContents and then adds the node. Annotation
 * instances are looked up in context_.batches, so the batches must still be there when the tasks
 * run.
 */
#include "convert/structure/views/view_writer.h"

#include <algorithm>
#include <functional>

#include "convert/appearance/material_resolver.h"
#include "convert/structure/instances/instance_tree_builder.h"
#include "convert/structure/views/linked_items.h"
#include "convert/structure/views/outline_instance.h"
#include "convert/structure/views/view_camera.h"
#include "convert/structure/views/view_outline.h"
#include "host/records/root_base.h"
#include "traversal/visitors/transformation_visitor.h"
#include "traversal/walks/nesting_guard.h"

namespace ZR {
namespace {

constexpr Store::Rgba kOutlineYellow = {1, 1, 0, 1};

using MarkupHandler = std::function<void(Entity markup)>;

// What becomes of an annotation item or set whose record the host can't give.
enum class Unreadable { Skip, Fail };

// Hands on the markup of each annotation item, also of those in sets. An annotation of unreadable
// type always ends it.
Status CollectAnnotationItems(VisitorContainer& container, std::span<const Entity> annotations,
                              Unreadable unreadable, const MarkupHandler& handle) {
  for (const Entity annotation : annotations) {
    EntityType type = EntityType::Unknown;
    if (const Status status = Host().KVXEntityGetType(annotation, &type); Failed(status)) {
      return status;
    }

    if (type == EntityType::AnnotationItem) {
      const HostRecord<AnnotationItemData> item(annotation);
      if (!item && unreadable == Unreadable::Fail) return item.Status();
      if (item) handle(item->markup);
    } else if (type == EntityType::AnnotationSet) {
      // Sets can contain sets, so this function calls itself. A set that the guard refuses is
      // passed over without an error, and the remaining annotations are still handled.
      const NestingGuard guard(container, annotation);
      if (!guard) continue;
      const HostRecord<AnnotationSetData> set(annotation);
      if (!set && unreadable == Unreadable::Fail) return set.Status();
      const Status status =
          CollectAnnotationItems(container, set->Annotations(), unreadable, handle);
      if (Failed(status)) return status;
    }
  }
  return Status::Ok;
}

Status AddClippingPlanes(std::span<const Entity> planes, const Matrix4& placement,
                         ViewContents& view) {
  for (const Entity entity : planes) {
    // Null entries are skipped, but a plane that can't be read ends the loop with its error, and
    // the caller then adds no view.
    if (!entity) continue;
    const HostRecord<PlaneData> plane(entity);
    if (!plane) return plane.Status();
    view.planes.push_back(PlaneEquation(*plane, placement));
  }
  return Status::Ok;
}

void WriteViewFlags(ModelTree& tree, Entity view, NodeId node) {
  const HostRecord<MarkupViewFlagsData> record(view);
  if (!record) return;
  ViewFlagValues flags;
  // Only a byte of exactly 1 counts as set, so a 2 becomes false just as a 0 does.
  std::ranges::transform(record->flags, flags.begin(), [](uint8_t flag) { return flag == 1; });
  tree.SetViewFlags(node, flags);
}

}  // namespace

// What the annotations of one view yield: the keys go into the view's contents, while the extents
// shape its outline and anyVisible decides whether that outline is shown.
struct ViewWriter::Annotations {
  std::vector<Store::InstanceKey> instances;
  bool anyVisible = false;
  AnnotationExtents extents;
};

Status ViewWriter::EnterMarkupView(const MarkupViewHolder& view) {
  if (!context_.settings.markupViews || !context_.owners.InnermostOwn()) return Status::Ok;
  const Entity entity = view.GetEntity();
  const HostRecord<RootBaseWithGraphicsData> base(entity);
  // One test serves two cases. A base that was read but has no graphics returns Ok, which skips
  // the view quietly, and a failed read returns its error.
  if (!base->graphics) return base.Status();
  if (HostRecord<GraphicsData>(base->graphics)->behaviour & GraphicsBehaviour::kRemoved)
    return Status::Ok;
  if (context_.styles && context_.styles->IsRemovedTarget(entity)) return Status::Ok;

  // A view that can't be read in full is no view, and chooses no markups either.
  if (const HostRecord<RootBaseData> named(entity); !named) return named.Status();
  if (Failed(view.GetStatus())) return view.GetStatus();
  if (const Status status = view->isDefault ? TakeDefaultView(view) : Status::Ok; Failed(status))
    return status;

  // The placement is taken now because the top transformation belongs to the current point of the
  // walk and will be another one when the task runs.
  const Matrix4 placement =
      context_.placement ? context_.placement->NewTopTransformation().GetGlobalMatrix() : Matrix4();
  const ViewOwner owner{context_.owners.Innermost(), context_.owners.InnermostNode(),
                        context_.owners.InnermostPlace()};
  // The task copies the entity, owner and placement but holds only a pointer to this writer, which
  // must therefore outlive the queued tasks.
  context_.viewTasks.emplace_back(
      [this, entity, owner, placement] { return ConvertMarkupView(entity, owner, placement); });
  return Status::Ok;
}

Status ViewWriter::TakeDefaultView(const MarkupViewHolder& view) {
  // Flags that can't be read leave the choice of the previous default view in force, or true if
  // there was none.
  if (const HostRecord<MarkupViewFlagsData> flags{view.GetEntity()})
    defaultViewSelects_ = flags->SelectsMarkups();

  std::unordered_set<Entity> markups;
  const Status status =
      CollectAnnotationItems(context_.container, view->Annotations(), Unreadable::Fail,
                             [&](Entity markup) { markups.insert(markup); });
  // Each default view replaces the choice of the one before. A view that doesn't select passes no
  // set, which hands visibility back to the instances, whereas an empty set hides every batch.
  context_.batches.SetShownMarkups(defaultViewSelects_ ? std::optional(std::move(markups))
                                                       : std::nullopt);
  return status;
}

Status ViewWriter::ConvertMarkupView(Entity entity, const ViewOwner& owner,
                                     const Matrix4& placement) {
  const HostRecord<RootBaseData> base(entity);
  if (!base) return base.Status();
  const HostRecord<MarkupViewData> view(entity);
  const HostRecord<SceneDisplayParametersData> scene(view->displayParameters);
  const std::string_view name = HostText(base->name);

  // A view is seen through its camera, or else it looks at its plane.
  const bool facesPlane = !scene->camera && view->plane;
  // A view without a camera also passes through this test on its way to its plane, so the record
  // of a null entity must not count as failed. The same holds for the plane of a view that has a
  // camera.
  const HostRecord<CameraData> camera(scene->camera);
  if (!camera) return camera.Status();
  const HostRecord<PlaneData> plane(facesPlane ? view->plane : Entity{});
  if (!plane) return plane.Status();
  // Only a named view that looks at its plane is an annotation view. With neither camera nor
  // plane, contents.camera keeps its initial value.
  ViewContents contents{.annotationView = facesPlane && !name.empty()};
  if (scene->camera) contents.camera = ToViewCamera(*camera, placement);
  if (facesPlane) contents.camera = CameraFacing(*plane, placement);

  Annotations annotations;
  // The outline needs the extents and visibility later, so only the instance keys are moved out of
  // annotations below.
  Status status = CollectAnnotations(view->Annotations(), owner.place, annotations);
  if (Failed(status)) return status;
  contents.markupInstances = std::move(annotations.instances);
  for (const Entity filter : view->Filters())
    filters_.AppendIndices(filter, owner.place, contents.filters);
  status = AddLinkedItems(context_, view->LinkedItems(), owner.occurrence, owner.place, contents);
  if (!Failed(status)) status = AddClippingPlanes(scene->ClippingPlanes(), placement, contents);
  if (Failed(status)) return status;

  // The outline comes last, so that a view that fails leaves no instance without a node.
  ModelTree& tree = context_.Tree();
  // A view whose owner has no node hangs under the root. Only a view that faces its plane can get
  // an outline, as the plane's placement is what the annotations are framed in.
  const NodeId node =
      tree.AddView(owner.node != kNoNode ? owner.node : tree.Root(), name, std::move(contents),
                   facesPlane ? AddOutline(*plane, annotations) : std::nullopt);
  WriteViewFlags(tree, entity, node);
  tree.SetViewDefaultFlag(node, view->isDefault == 1);
  return Status::Ok;
}

// Only the instances that were placed through the view's own occurrence, and where they lie there:
// another use of its part has views of its own.
Status ViewWriter::CollectAnnotations(std::span<const Entity> entities, OccurrencePlace place,
                                      Annotations& annotations) const {
  return CollectAnnotationItems(context_.container, entities, Unreadable::Skip, [&](Entity markup) {
    // Batches and builder are asked separately: a markup without a batch at this place adds no
    // keys but can still widen the outline, and without a builder the keys are collected and the
    // extents stay empty.
    if (const InstanceBatch* batch = context_.batches.Find(markup, place)) {
      for (const BatchInstance& instance : batch->instances) {
        annotations.instances.push_back(instance.key);
        annotations.anyVisible |= instance.visible;
      }
    }
    const InstanceTreeBuilder* builder = context_.builder;
    if (builder == nullptr) return;
    if (const Box3d* box = builder->FindItemBox(markup, place)) {
      annotations.extents.boxes.push_back(*box);
    }
    // The second box is kept with the translation of the item's matrix, or with (0, 0, 0) when the
    // item has none.
    if (const Box3d* text = builder->FindItemSecondBox(markup, place)) {
      const Matrix4* matrix = builder->FindItemMatrix(markup, place);
      annotations.extents.texts.push_back(
          {*text, matrix != nullptr ? matrix->GetTranslation() : Vec3d{}});
    }
  });
}

std::optional<ViewOutline> ViewWriter::AddOutline(const PlaneData& plane,
                                                  const Annotations& annotations) {
  // Without corners to draw, or without a model to put the instance in, the view simply gets no
  // outline. The same shown value goes to the inserted instance and to the returned outline, so
  // the two agree.
  const auto corners = FrameAnnotations(plane.placement, annotations.extents);
  if (!corners || context_.model == nullptr) return std::nullopt;
  const bool shown = annotations.anyVisible;
  return ViewOutline{InsertOutline(*context_.model, *corners, OutlineMaterial(), shown), shown};
}

Store::MaterialKey ViewWriter::OutlineMaterial() {
  MaterialResolver* styles = context_.styles.Get();
  if (styles == nullptr) return Store::kDefaultMaterial;
  // The material is made for the first outline and its key kept, so later outlines of this writer
  // share it.
  if (!outlineMaterial_) {
    // The second pass's resolver makes no materials, unless it is lent the model for a moment.
    const bool isLent = styles->GetModel() == nullptr;
    if (isLent) styles->SetModel(context_.model, /*reset=*/false);
    outlineMaterial_ = styles->GetMaterialKey(MaterialDesc::PlainColour(kOutlineYellow));
    // Only a model that was lent above is taken away again; a resolver that came with its own
    // keeps it.
    if (isLent) styles->SetModel(nullptr, /*reset=*/true);
  }
  return *outlineMaterial_;
}

}  // namespace ZR
