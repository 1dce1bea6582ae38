#include "store/payload/payloads.h"

#include <random>

#include "support/image_files.h"
#include "support/model_fixture.h"
#include "support/noise.h"
#include "support/packed.h"
#include "support/test_mesh.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

using PayloadsTest = ModelFixture;

constexpr uint32_t kHuge = 0xFFFFFFF0;

Bytes SomeMeshPayload() {
  return Packed(1, 1.f, 2.f, 3.f, 1, 4.f, 5.f, 6.f, 1, 7.f, 8.f, 2, 9, 10, 6,  //
                3, 1, Bytes{11}, 0, 2, Bytes{12, 13},                          //
                1, 2, 14, 15, 0, 2, 0, 1, 16);
}

TEST_F(PayloadsTest, ItemsHaveTheirLayouts) {
  const MeshKey mesh = model.InsertMesh(TestMesh{.points = {{1, 2, 3}},
                                                 .normals = {{4, 5, 6}},
                                                 .uvs = {{7, 8}},
                                                 .values = {9, 10},
                                                 .record = {.faceElements = {{14, 15}},
                                                            .pointElements = {{}, {16}},
                                                            .faceElementBits = {11},
                                                            .pointElementBits = {12, 13},
                                                            .flags = 6}});
  EXPECT_EQ(Tables().FindMesh(mesh)->payloadOffset, 36);

  const Bytes pixel{1, 2, 3, 4};
  model.InsertRgbaImage(1, 1, pixel);
  model.InsertGreyAlphaImage(1, 2, pixel);
  model.InsertGreyImage(3, 1, pixel);
  const Bytes file = TestImage::Gradient(1, 1, 3).AsBmp();
  for (const uint32_t format : {0u, 1u, 2u}) model.InsertEncodedImage(file, ImageFormat{format});

  model.ReplaceKeyedData(model.InsertKeyedData(3, "old", 0), 4, "new");
  Close();

  EXPECT_EQ(ReadFile(PathOf("_meshes.zri")),
            Packed(0, 0, 0, 0, 17522, 0, 0, 0, 0, SomeMeshPayload()));
  const int size = static_cast<int>(file.size());
  EXPECT_EQ(ReadFile(PathOf("_images.zri")),
            Packed(1, 1, 0, pixel, 1, 2, 3, pixel, 3, 1, 2, Bytes{1, 2, 3},  //
                   size, 1, 5, file, size, 1, 4, file, size, 1, 6, file));
  EXPECT_EQ(ReadFile(PathOf("_data.zri")), Packed("oldnew"));
}

TEST_F(PayloadsTest, AMeshIsNotReadFromTooFewBytes) {
  MeshPayload payload;
  const auto reads = [&](const Bytes& bytes) {
    model.Impl().Files().Close();
    WriteFile(PathOf("_meshes.zri"), bytes);
    return ReadMeshPayload(model.Impl(), {.payloadOffset = 0}, payload);
  };
  for (Bytes bytes = SomeMeshPayload(); !bytes.empty();) {
    bytes.pop_back();
    EXPECT_FALSE(reads(bytes)) << bytes.size();
  }
  EXPECT_FALSE(reads(Packed(kHuge, Bytes(64))));
  EXPECT_FALSE(reads(Packed(Bytes(24), kHuge, Bytes(64))));
  EXPECT_FALSE(reads(Packed(Bytes(24), 1, kHuge, Bytes(64))));

  // Nothing of the mesh before stays in a payload that is used again.
  ASSERT_TRUE(reads(SomeMeshPayload()));
  ASSERT_TRUE(reads(Bytes(36)));
  EXPECT_TRUE(payload.points.empty() && payload.faceElements.empty() &&
              payload.pointElementBits.empty());
}

TEST_F(PayloadsTest, AnImageWhoseSizeOverflowsIsNotRead) {
  // These sizes are 0 in 32 bits, and in 64 bits.
  WriteFile(PathOf("_images.zri"), Packed(0x8000, 0x8000, 0, 0x80000000, 0x80000000, 0));
  for (const uint64_t offset : {0ul, 12ul, kNoOffset}) {
    ImagePayload image{.pixels = {1}};
    EXPECT_FALSE(ReadImagePixels(model.Impl(), {.key = {7}, .payloadOffset = offset}, image));
    EXPECT_THAT(image.pixels, IsEmpty());
  }
  EXPECT_THAT(sink.Messages(), Contains("Failed reading ImageId (2 , 7)").Times(3));
}

TEST_F(PayloadsTest, KeyedDataAndGroupsMustLieInTheFile) {
  model.InsertKeyedData(4, "data", 0);
  Bytes bytes{1};
  EXPECT_TRUE(ReadKeyedData(model.Impl(), kModelStructureData, bytes));
  EXPECT_THAT(bytes, IsEmpty());
  EXPECT_FALSE(ReadKeyedData(model.Impl(), {9}, bytes));

  Tables().keyedData.Find({2})->size = kHuge;
  EXPECT_FALSE(ReadKeyedData(model.Impl(), {2}, bytes));
  EXPECT_THAT(sink.Messages(), Contains("Failed reading KeyedData 2"));

  GroupEntry group{.key = {5}, .byteSize = kHuge, .offset = 0};
  ReadGroup(model.Impl(), group);
  ReadGroup(model.Impl(), group);
  EXPECT_THAT(group.words, ElementsAre(0));
  EXPECT_THAT(sink.Messages(), Contains("Failed reading Group (5)").Times(1));
}

TEST_F(PayloadsTest, AFileReadsBackWhateverWasAppendedWhereverItIsByNow) {
  ModelFile& file = model.Impl().Files().data;
  const Bytes content = Noise(3'000'000);
  std::mt19937 random(1);
  const auto someSize = [&](size_t most) {
    return random() % std::min(most + 1, 2ul << random() % 19);
  };

  for (size_t size = 0; size < content.size();) {
    const ByteSpan piece = ByteSpan(content).subspan(size, someSize(content.size() - size));
    ASSERT_EQ(file.Append(piece), size);
    size += piece.size();
    if (random() % 16 == 0) file.Close();

    const size_t offset = size - someSize(size);
    Bytes read(someSize(size - offset));
    ASSERT_TRUE(file.ReadAt(offset, read));
    ASSERT_TRUE(std::equal(read.begin(), read.end(), content.data() + offset));
  }
  file.Close();
  EXPECT_TRUE(ReadFile(PathOf("_data.zri")) == content);
}

TEST_F(PayloadsTest, SmallItemsDoNotCostAFileOperationEach) {
  const TestMesh triangle = TestMesh::Triangle();
  for (uint32_t i = 0; i < 2000; ++i) {
    model.InsertMesh(triangle);
    model.InsertKeyedData(sizeof(i), &i, 0);
  }
  Reopen();
  Bytes bytes;
  for (auto [key, item] : Tables().keyedData) ASSERT_TRUE(ReadKeyedData(model.Impl(), key, bytes));
  EXPECT_LT(disk.OperationCount(), 50);
}

}  // namespace
}  // namespace ZR::Store
