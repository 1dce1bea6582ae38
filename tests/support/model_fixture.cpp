/*
 * Replaces or extends a closed model's digest file, then opens the model again.
 */
#include "support/model_fixture.h"

#include "support/packed.h"

namespace ZR::Testing {

void ModelFixture::ReopenWithRecords(ByteSpan records) {
  Close();
  WriteFile(PathOf("_digest.zri"), Packed(86, 76, Bytes(records.begin(), records.end())));
  Reopen();
}

void ModelFixture::ReopenWithMoreRecords(ByteSpan records) {
  // Closed before the digest is read, so the copy includes whatever closing writes.
  Close();
  const std::string digest = PathOf("_digest.zri");
  WriteFile(digest, Packed(ReadFile(digest), Bytes(records.begin(), records.end())));
  Reopen();
}

}  // namespace ZR::Testing
