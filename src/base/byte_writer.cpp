/*
 * Appends bytes, which must not be a view of this same buffer.
 */
#include "base/byte_writer.h"

namespace ZR {

void ByteWriter::AppendBytes(ByteSpan bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

}  // namespace ZR
