#pragma once

#include <array>

namespace ZR::Store {

class FileSystem;
class Path;

inline constexpr const char* kDataFileName = "_data.zri";
inline constexpr const char* kDigestFileName = "_digest.zri";
inline constexpr const char* kMeshesFileName = "_meshes.zri";
inline constexpr const char* kImagesFileName = "_images.zri";
inline constexpr const char* kStreamBoundingFileName = "_stream_bounding.zrd";
inline constexpr const char* kStreamImagesFileName = "_stream_images.zrd";
inline constexpr const char* kStreamImagesTocFileName = "_stream_images_toc.zrd";
inline constexpr const char* kStreamMeshesFileName = "_stream_meshes.zrd";
inline constexpr const char* kStreamMeshesTocFileName = "_stream_meshes_toc.zrd";

// The files of a model directory.
inline constexpr std::array kModelFileNames = {
    kDataFileName,
    kDigestFileName,
    kMeshesFileName,
    kImagesFileName,
    kStreamBoundingFileName,
    kStreamImagesFileName,
    kStreamImagesTocFileName,
    kStreamMeshesFileName,
    kStreamMeshesTocFileName,
};

// The name of the previous digest while a new one is being written.
inline constexpr const char* kOldDigestFileName = "_digest.zri_old";

// Whether `directory` has a digest under either name: a write that was cut short may have left only
// the previous one.
bool HoldsDigest(FileSystem& fileSystem, const Path& directory);

// The path without the separators and "." elements at its end, which name the same directory: a
// model's registry key and its name come from what is left. A root stays as it is.
Path WithoutTrailingSeparator(Path directory);

}  // namespace ZR::Store
