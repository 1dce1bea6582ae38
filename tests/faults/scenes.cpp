#include "scenes.h"

#include "sample/scenes/scenes.h"
#include "standin/standin.h"
#include "support/image_files.h"

namespace ZR::Testing {

using namespace StandIn;

Entity BuildPictures() {
  constexpr size_t kPngEndChunkSize = 12;
  const TestImage small = TestImage::Gradient(8, 8, 3);
  Bytes pngForTheFallback = small.AsPng();
  // A PNG ends with a chunk of 12 bytes: length, type and checksum, without data. Cutting it off
  // leaves the pixel data whole but the file incomplete.
  pngForTheFallback.resize(pngForTheFallback.size() - kPngEndChunkSize);
  const TestImage tooWide = TestImage::Gradient(2100, 1, 1);

  // Of one grey, so that it is quick to encode.
  constexpr uint32_t kWidth = 192, kHeight = 65;
  // One byte a pixel, so 192 * 65 = 12480 bytes.
  const Picture largeEnoughForAFile = {PictureFormat::Grey, kWidth, kHeight,
                                       Bytes(kWidth * kHeight, 7)};

  std::vector<Entity> boxes;
  for (const Picture& picture : {
           Picture{.format = PictureFormat::Png, .bytes = small.AsPng()},
           Picture{.format = PictureFormat::Png, .bytes = pngForTheFallback},
           Picture{.format = PictureFormat::Jpeg, .bytes = small.AsJpeg()},
           Picture{.format = PictureFormat::Bmp, .bytes = small.AsBmp()},
           Picture{PictureFormat::Grey, tooWide.width, tooWide.height, tooWide.pixels},
           largeEnoughForAFile,
       }) {
    // Each picture gets a material, a texture and a box of its own.
    const uint32_t texture = AddTextureApplication(
        {.material = AddMaterial({.diffuse = AddColour(1, 1, 1)}),
         .definition = AddTextureDefinition({.picture = AddPicture(picture)})});
    BrepModel& box = AddBox();
    box.graphics = Graphics{.style = AddMaterialStyle(texture)};
    boxes.push_back(box);
  }
  return AddModelFile({AddOccurrence("pictures", AddPart(boxes))});
}

Entity BuildCrowd() {
  // In one place, so that no octant of the tree takes any of them away from the clustering.
  const Entity part = AddPart({AddBox()});
  Occurrence& root = AddOccurrence("crowd", part);
  // The root carries the part as well, so the box occurs 201 times.
  for (int n = 0; n < 200; ++n) root.sons.push_back(AddOccurrence("box", part));
  return AddModelFile({root});
}

Entity BuildLargeMeshes() { return Sample::BuildTerrain(25'000); }

}  // namespace ZR::Testing
