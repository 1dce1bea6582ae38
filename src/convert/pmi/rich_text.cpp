/*
 * Turns a rich text into plain wide text by walking its fields in the host and writing symbols out
 * by name.
 */
#include "convert/pmi/rich_text.h"

#include "base/text.h"
#include "convert/pmi/vocabulary.h"
#include "host/host_record.h"
#include "host/owned_entity.h"
#include "host/records/semantic_markups.h"

namespace ZR {

Status RichTextToWide(const char* richText, std::wstring& out) {
  out.clear();
  if (richText == nullptr) return Status::Error;

  OwnedRichTextIterator iterator;
  const Status status = Host().KVXMkpRTFFieldCreate(richText, iterator.Receive());
  if (Failed(status)) return status;

  HostRecord<RichTextFieldData> field;
  // The first field that can't be fetched ends the text; what was read so far is kept and counts
  // as success.
  while (iterator && !Failed(field.Fetch(iterator.Get()))) {
    if (field->symbol == RichTextFieldData::kNoSymbol) {
      out += WidenUtf8(HostText(field->text));
    } else {
      // A symbol at the very start gets no space before it.
      if (!out.empty()) out += L' ';
      out += GdtSymbolName(field->symbol);
      out += L' ';
    }
  }
  return Status::Ok;
}

}  // namespace ZR
