#pragma once

#include "base/byte_writer.h"
#include "store/compression.h"
#include "store/payload/payloads.h"

namespace ZR::Store {

// The memory that one image after another is prepared in.
struct ImageWork {
  ImagePayload payload;
  Bytes resized;
  Bytes preview;
  Bytes png;
  ByteWriter blob;
  ByteWriter compressed;
};

// Stores the stream blobs of an image that is no duplicate, and lists them in its entry and in the
// table of contents. An opaque image loses its alpha channel and a huge one is scaled down. A small
// image is then stored as pixels; a larger one gets a preview, and is sent as a file.
//
// An image that has a list is left alone. One that cannot be read or decoded, or belongs to a
// read-only model, gets a single unusable level. When writing throws, the image stays without a
// list.
void OptimizeStreamImage(ModelImpl& model, ImageEntry& image, ImageWork& work,
                         CompressionMode mode);

}  // namespace ZR::Store
