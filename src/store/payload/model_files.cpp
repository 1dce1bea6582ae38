/*
 * Flushes or closes a model's files as one group, in the order that All() gives, and lists the
 * file names for a bundle.
 */
#include "store/payload/model_files.h"

#include <exception>

namespace ZR::Store {

void ModelFiles::Flush() {
  // The first file that throws ends the loop, so those after it in All() are not flushed by this
  // call.
  for (ModelFile* file : All()) file->Flush();
}

void ModelFiles::Close() {
  std::exception_ptr firstFailure;
  for (ModelFile* file : All()) {
    try {
      file->Close();
    } catch (...) {
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
}

std::set<std::string> ListModelFiles(bool withStreamFiles, bool withMeshPayload) {
  std::set<std::string> names = {kImagesFileName, kDataFileName, kDigestFileName};
  if (withMeshPayload) names.insert(kMeshesFileName);
  if (withStreamFiles) {
    names.insert({kStreamMeshesFileName, kStreamMeshesTocFileName, kStreamImagesFileName,
                  kStreamImagesTocFileName, kStreamBoundingFileName});
  }
  return names;
}

}  // namespace ZR::Store
