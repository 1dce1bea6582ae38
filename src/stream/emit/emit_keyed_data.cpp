/*
 * Gathers keyed data into batches and hands each full batch to the output as a chunk of its own.
 * StreamKeyedData takes items from the back of the list, AppendKeyedData copies their bytes into
 * keyedDataBatch_, and TouchedModels limits the files left open on the way.
 */
#include <unordered_set>

#include "base/report.h"
#include "store/files/open_files.h"
#include "stream/emit/entity_emitter.h"

namespace ZR::Store {
namespace {

// Closes the files of the models that were read from, before the process runs out of files.
class TouchedModels {
 public:
  // A limit of 1024 gives a budget of 974 files. Below 100 the budget stays at 50, since a plain
  // subtraction would leave little or go negative.
  explicit TouchedModels(uint32_t openFileLimit)
      : openFileBudget_(openFileLimit < 2 * kSpareFiles ? kSpareFiles
                                                        : openFileLimit - kSpareFiles) {}

  void Touch(StreamedModel& model) {
    // Closing comes before the insert. The other way round, this model would be dropped from the
    // set just before its file is opened, and CloseFiles would miss it.
    if (OpenFileCount() > openFileBudget_) CloseFiles();
    models_.insert(&model);
  }

  void CloseFiles() {
    for (StreamedModel* model : models_) model->CloseFiles();
    models_.clear();
  }

 private:
  static constexpr int64_t kSpareFiles = 50;

  int64_t openFileBudget_;
  std::unordered_set<StreamedModel*> models_;
};

}  // namespace

void EntityEmitter::StreamKeyedData(std::vector<PendingKeyedData>& items, uint64_t budget) {
  TouchedModels touched(openFileLimit_);
  keyedDataBatch_.Clear();
  uint64_t sent = 0;
  while (sent < budget && !items.empty()) {
    // A copy, because pop_back destroys the element.
    const PendingKeyedData item = items.back();
    items.pop_back();
    touched.Touch(*item.model);
    AppendKeyedData(item);
    if (keyedDataBatch_.Size() < output_.FullSize()) continue;
    sent += output_.FlushKeyedDataBatch(keyedDataBatch_.View());
    keyedDataBatch_.Clear();
    if (!output_.Accepting() && budget != kNoBudget) break;
  }
  // The batch holds copies of the data, so the files can go before the last flush. Something is
  // left to flush only when the items ran out before the batch was full.
  touched.CloseFiles();
  if (!keyedDataBatch_.Empty()) output_.FlushKeyedDataBatch(keyedDataBatch_.View());
}

void EntityEmitter::AppendKeyedData(const PendingKeyedData& item) {
  StreamedModel& model = *item.model;
  const KeyedDataEntry& data = *item.entry;
  if (!model.sent.keyedData.Insert(data.key.id)) return;
  ++counts_.keyedData;
  if (model.sent.idleWorkQueued) --statistics_.keyedDataLeft;  // not for a detached model
  const StreamKeyedDataHeader header{
      .streamIndex = model.streamIndex, .key = data.key, .size = data.size};
  if (!AppendWithPayload(keyedDataBatch_, BytesOf(header), model.Impl().Files().data, data.offset,
                         data.size)) {
    Report(model.Impl().Sink(), "Failed reading KeyedData ({},{})", model.streamIndex, data.key.id);
    EmitUnreadable(model, data.key.id, EntityKindCode::KeyedData);
  }
}

}  // namespace ZR::Store
