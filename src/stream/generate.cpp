// The operations of Model that write it out as one file.

#include <exception>

#include "base/report.h"
#include "store/bundle/bundle_writer.h"
#include "store/digest/digest.h"
#include "store/files/file_errors.h"
#include "store/files/staged_file.h"
#include "store/model_impl.h"
#include "stream/output/file_streamer.h"
#include "stream/prepare/prepare_stream.h"
#include "zr/store/exception.h"
#include "zr/store/stream_state.h"

namespace ZR::Store {
namespace {

// A file has no camera, no limit and no second chance: everything goes into it, packed tightly.
constexpr uint32_t kFileControlFlags =
    StreamControlFlags::kStreamCulled | StreamControlFlags::kStreamKeyedDataOnIdle |
    StreamControlFlags::kNoStreamLimit | StreamControlFlags::kAggressiveCompression |
    StreamControlFlags::kSynchronous;
constexpr uint32_t kFileLimitMiB = 0x3FFFFF;
// This is 131072 bytes. StreamOutput::Open doubles it, so its full size is 262144 bytes plus the
// header reserve.
constexpr uint32_t kFileChunkSize = 128 << 10;

// The extension is added to the default path only. A path from the caller is made absolute and
// keeps the ending it has.
Path OutputPath(const ModelImpl& model, std::string_view path, std::string_view extension) {
  if (!path.empty()) return Path::FromUtf8(path).Absolute();
  return (model.Directory() / model.Name()).Concat(extension);
}

}  // namespace

std::string Model::GenerateZrs(std::string_view path) {
  const ModelImpl& model = Impl();
  const Path output = OutputPath(model, path, ".zrs");
  StagedFile staged(model.GetFileSystem(), output);
  // The streamer keeps references to the staged file and to the output path, so both are declared
  // before it and outlive it.
  FileStreamer streamer(CreateOrThrow(staged, output, model.Sink()), output, model.Sink());
  streamer.chunkSize = kFileChunkSize;

  StreamState state(*this, kFileControlFlags);
  state.SetLimitMiB(kFileLimitMiB);
  state.SetMeshLevel(0);
  state.SetStreamCutoffScale(1);
  // The digest is requested first, so that it stands in the file before the streamed entities.
  state.Stream(streamer, {.kind = RequestKind::Digest});
  state.Stream(streamer, {.kind = RequestKind::Stream});
  // Closing can still fail, for instance when the last bytes can't be written. It throws then, and
  // Commit is not reached.
  CloseOrThrow(staged, output, model.Sink());
  // Only now does the new file take the output's place.
  if (!staged.Commit()) ThrowUnableToOpen(model.Sink(), output);

  Report(model.Sink(), "Generated .zrs file: {}", output.ToUtf8());
  return output.ToUtf8();
}

std::string Model::GenerateZrz(std::string_view path, bool withStreamFiles, bool withMeshPayload,
                               bool indexedLayout) {
  ModelImpl& model = Impl();
  // The bundle is made from the files in the model's directory, so changes held in memory have to
  // be written there first. The stream files are prepared next, and the model's files are closed
  // before CreateBundle reads them.
  if (model.IsDirty()) WriteDigest(model);
  if (withStreamFiles) Store::PrepareStream(model, CompressionMode::Default);
  model.Files().Close();

  const Path output = OutputPath(model, path, kBundleExtension);
  FileSystem& fileSystem = model.GetFileSystem();
  // A failure in here becomes one Exception that names the output, without the first error's text.
  // Errors from the digest or from preparing the stream are thrown outside and pass unchanged.
  try {
    CreateBundle(output, ListModelFiles(withStreamFiles, withMeshPayload), model.Directory(),
                 indexedLayout ? BundleLayout::Indexed : BundleLayout::Stream, fileSystem,
                 model.Sink());
  } catch (const std::exception&) {
    // What was at the output path is still there, as it was.
    throw Exception("Failed to generate .zrz file: " + output.ToUtf8());
  }
  Report(model.Sink(), "Generated .zrz file: {}", output.ToUtf8());
  return output.ToUtf8();
}

uint64_t Model::GetUnreadableDataCount() const { return Impl().UnreadableDataCount(); }

}  // namespace ZR::Store
