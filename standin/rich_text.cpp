#include "standin/rich_text.h"

#include <charconv>
#include <deque>

#include "host/records/semantic_markups.h"
#include "standin/sdk/exports.h"

namespace ZR::StandIn {
namespace {

struct Field {
  Text text;
  int32_t symbol = RichTextFieldData::kNoSymbol;
};

struct FieldIterator : Object {
  std::deque<Field> unread;
};

// Takes the first field off a text that is not empty.
Field TakeField(std::string_view& text) {
  if (text.front() != '{') {
    const std::string_view run = text.substr(0, text.find('{'));
    text.remove_prefix(run.size());
    return {.text = run};
  }
  Field field;
  const char* const end = text.data() + text.size();
  const auto [close, error] = std::from_chars(text.data() + 1, end, field.symbol);
  if (error != std::errc() || close == end || *close != '}') throw Refusal("malformed rich text");
  text = {close + 1, end};
  return field;
}

void CreateIterator(const char* richText, Entity* out) {
  Entity& entity = Required(out);
  auto iterator = std::make_unique<FieldIterator>();
  for (std::string_view rest = &Required(richText); !rest.empty();) {
    iterator->unread.push_back(TakeField(rest));
  }
  entity = Create(std::move(iterator));
}

// Every text is read until this fails, so the failure is no exception.
Status GetField(Entity iterator, RichTextFieldData* out) {
  RichTextFieldData& record = Checked(out);
  if (!iterator) {
    TakeBack(record);
    return Status::Ok;
  }
  std::deque<Field>& unread = Get<FieldIterator>(iterator).unread;
  if (unread.empty()) return Status::Error;

  Lend(record, [&](Loan& loan) {
    loan.Characters(record.text, unread.front().text);
    record.symbol = unread.front().symbol;
  });
  unread.pop_front();
  return Status::Ok;
}

void DeleteIterator(Entity iterator) { DeleteCreated(Get<FieldIterator>(iterator)); }

const Exports exports{
    Function<&Api::KVXMkpRTFFieldCreate, CreateIterator>(),
    LooseGetter<&Api::KVXMkpRTFFieldGet, GetField>(),
    Deleter<&Api::KVXMkpRTFFieldDelete, DeleteIterator>(),
};

}  // namespace

std::string Symbol(int32_t code) { return '{' + std::to_string(code) + '}'; }

}  // namespace ZR::StandIn
