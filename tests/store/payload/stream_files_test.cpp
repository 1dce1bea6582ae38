/*
 * Appends blobs to a model's stream files, writes their table-of-contents records, and checks both
 * the raw bytes and the entries found when the model is opened again. An append updates the entry
 * in memory and the blob file; a separate call then writes the entry's record, so it has to follow
 * the last append. A damaged table of contents makes the opening throw, whereas a damaged bounding
 * file merely yields an empty box.
 */
#include "store/payload/stream_files.h"

#include "store/bundle/bundle_writer.h"
#include "support/model_fixture.h"
#include "support/packed.h"
#include "support/test_mesh.h"
#include "support/thrown_text.h"

namespace ZR::Store {
namespace {

using namespace Testing;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

class StreamFilesTest : public ModelFixture {
 protected:
  void AppendBlob(MeshEntry& mesh, MeshBlobKind kind, size_t size) {
    AppendStreamMeshBlob(model.Impl(), mesh, kind, Bytes(size), CompressionMode::Fast, scratch);
  }

  ByteWriter scratch;
};

TEST_F(StreamFilesTest, MeshBlobsComeBackThroughTheTableOfContents) {
  Reopen();
  MeshEntry& mesh = *Tables().FindMesh(kEmptyMesh);
  // The two blobs make 65540 bytes, which count as 64 KiB: the 4 bytes left over are dropped, not
  // rounded up.
  AppendBlob(mesh, MeshBlobKind::Header, 32768);
  AppendBlob(mesh, MeshBlobKind::Chunk, 32772);
  mesh.elementKinds = 5;
  EXPECT_EQ(mesh.streamSizeKiB, 64);
  WriteStreamMeshToc(model.Impl(), mesh);
  // This record for key 9 reaches the file but belongs to no mesh of the model, so the message
  // after reopening counts only 1.
  WriteStreamMeshToc(model.Impl(), {.key = {9}, .levels = {MeshBlobEntry{}}});

  const MeshEntry written = mesh;
  Reopen();
  EXPECT_EQ(*Tables().FindMesh(kEmptyMesh), written);
  EXPECT_THAT(sink.Messages(), Contains(StartsWith("read 1 stream mesh tocs in ")));

  const Bytes blobs = ReadFile(PathOf("_stream_meshes.zrd"));
  // The first blob is stored as it is and fills 32768 bytes, so the second starts here. Its
  // compressed size is taken from the rest of the file.
  const ByteSpan block = ByteSpan(blobs).subspan(32768);
  EXPECT_EQ(block[0], 'Z');
  EXPECT_EQ(ReadFile(PathOf("_stream_meshes_toc.zrd")),
            Packed(77, 0, 2, 5, 0L, 32768, 2, 32768L, static_cast<int>(block.size()), 4,  //
                   77, 9, 1, 0, -1L, -1, 0));
}

TEST_F(StreamFilesTest, ImageBlobsAreCompressedOnlyOnRequest) {
  const ImageKey key = model.InsertGreyImage(0, 0, {});
  ImageEntry& image = *Tables().images.Find(key);
  // The same 40000 bytes go in twice, first raw and then compressed, so the second level starts at
  // offset 40000.
  for (const bool mayCompress : {false, true}) {
    AppendStreamImageBlob(model.Impl(), image, ImageBlobKind::Full, ImageDataFormat::GreyAlpha,
                          Bytes(40000), mayCompress, CompressionMode::Fast, scratch);
  }
  WriteStreamImageToc(model.Impl(), image);
  const ImageEntry written = image;
  EXPECT_LT(written.levels[1].size, 1000);

  Reopen();
  EXPECT_EQ(*Tables().images.Find(key), written);
  EXPECT_EQ(ReadFile(PathOf("_stream_images_toc.zrd")),
            Packed(69, 1, 2, 0L, 40000, 2, 3, 0, 40000L, written.levels[1].size, 2, 3, 0));
}

TEST_F(StreamFilesTest, AReplacedMeshDoesNotGetItsOldBlobsBack) {
  const MeshKey key = model.InsertMesh(TestMesh::Triangle());
  AppendBlob(*Tables().FindMesh(key), MeshBlobKind::Indexed, 96);
  WriteStreamMeshToc(model.Impl(), *Tables().FindMesh(key));
  model.ReplaceMesh(key, TestMesh::Grid(2));
  Reopen();
  EXPECT_THAT(Tables().FindMesh(key)->levels, IsEmpty());
}

TEST_F(StreamFilesTest, ADamagedTableOfContentsFailsTheOpening) {
  const std::string path = PathOf("_stream_meshes_toc.zrd");
  // A level takes 16 bytes, so the third case lacks 8 of them. In the fourth, 0x10000000 levels
  // would need 2^32 bytes, which is 0 in 32-bit arithmetic; the count must be refused all the
  // same. Three stray bytes after a whole record do no harm.
  const std::pair<Bytes, std::string> cases[] = {
      {Packed(69, 0, 0, 0), "Unexpected code: " + path},
      {Packed(77, 0), "File corrupt: " + path},
      {Packed(77, 0, 1, 0, 0L), "File corrupt: " + path},
      {Packed(77, 0, 0x10000000, 0), "File corrupt: " + path},
      {Packed(77, 0, 0, 0, Bytes(3)), kNothingThrown},
  };
  for (const auto& [content, text] : cases) {
    WriteFile(path, content);
    EXPECT_EQ(ThrownText([&] { Reopen(); }), text);
  }
}

TEST_F(StreamFilesTest, TheStoredBoxIsReadWithoutOpeningTheModel) {
  Close();
  EXPECT_EQ(ReadStoredModelBox(disk, folder / "nowhere"), Box3f{});
  EXPECT_EQ(ReadStoredModelBox(disk, directory), Box3f{});
  EXPECT_THAT(folder.Names("model"), ElementsAre("_digest.zri", "_meshes.zri"));

  const std::string path = PathOf("_stream_bounding.zrd");
  const Bytes rest = Packed(Bytes(16), 1.f, 2.f, 3.f, 4.f, 5.f, 6.f);
  // The valid record is 60 bytes long and says so in its second word. Each variant departs from it
  // in one respect: the code, the last word before the rest, a size too small or too large, or a
  // missing end.
  for (const Bytes& damaged :
       {Packed(112, 60, 0L, 79, rest), Packed(111, 60, 0L, 80, rest), Packed(111, 20, 0L, 79, rest),
        Packed(111, 0xFFFFFFF0, 0L, 79, rest), Packed(111, 60, 0L)}) {
    WriteFile(path, damaged);
    EXPECT_EQ(ReadStoredModelBox(disk, directory), Box3f{});
  }

  WriteFile(path, Packed(111, 60, 0L, 79, rest));
  CreateBundle(folder / "packed.zrz", ListModelFiles(true, false), directory, BundleLayout::Indexed,
               disk, nullptr);
  // The bundle is found with or without its extension.
  for (const std::string& name : {directory, folder / "packed", folder / "packed.zrz"}) {
    EXPECT_EQ(ReadStoredModelBox(disk, name), (Box3f{{1, 2, 3}, {4, 5, 6}})) << name;
    EXPECT_TRUE(cache.CreateModel(name, /*readOnly=*/true).Impl().HasStoredBoundingTree());
  }
}

}  // namespace
}  // namespace ZR::Store
