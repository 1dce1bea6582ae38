#pragma once

#include <array>
#include <set>
#include <string>
#include <utility>

#include "store/files/model_file_names.h"
#include "store/files/paged_reader.h"
#include "store/payload/model_file.h"

namespace ZR::Store {

// Pages one of a model's two blob files.
class StreamFileAccessor final : public PagedReader {
 public:
  explicit StreamFileAccessor(ModelFile& file) : file_(file) {}

 private:
  File& GetFile() override { return file_.Unbuffered(); }

  ModelFile& file_;
};

// The files that a model keeps at hand. The digest and the bounding tree are not among them: those
// are open only while they are read or written.
class ModelFiles {
 public:
  explicit ModelFiles(FileSource fileSource) : source(std::move(fileSource)) {}
  ModelFiles(const ModelFiles&) = delete;
  ModelFiles& operator=(const ModelFiles&) = delete;

  // Writes what was appended to any file. Throws as ModelFile::Flush does.
  void Flush();

  // Flushes and closes every file; each reopens on its next use. The first failure is thrown once
  // all are closed.
  void Close();

  FileSource source;

  ModelFile meshes{source, kMeshesFileName};
  ModelFile images{source, kImagesFileName};
  ModelFile data{source, kDataFileName};
  ModelFile streamMeshes{source, kStreamMeshesFileName};
  ModelFile streamMeshesToc{source, kStreamMeshesTocFileName, streamMeshes};
  ModelFile streamImages{source, kStreamImagesFileName};
  ModelFile streamImagesToc{source, kStreamImagesTocFileName, streamImages};

  StreamFileAccessor streamMeshReader{streamMeshes};
  StreamFileAccessor streamImageReader{streamImages};

 private:
  // A table of contents comes first, because writing it may open its blob file again.
  std::array<ModelFile*, 7> All() {
    return {&meshes,       &images,          &data,        &streamMeshesToc,
            &streamMeshes, &streamImagesToc, &streamImages};
  }
};

// The names of the files that go into a bundle.
std::set<std::string> ListModelFiles(bool withStreamFiles, bool withMeshPayload);

}  // namespace ZR::Store
