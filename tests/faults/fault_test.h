#pragma once

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "sample/scenes/scenes.h"
#include "support/host/host_test.h"
#include "support/temp_folder.h"
#include "sweep.h"
#include "zr/store/file_system.h"

namespace ZR::Testing {

// All that a .zrs file says, whatever its compression and the order that the bounding tree gave it.
class StreamContent {
 public:
  // Throws unless the strict reader accepts the file.
  explicit StreamContent(const std::string& path);

  bool operator==(const StreamContent&) const = default;
  friend void PrintTo(const StreamContent& content, std::ostream* out);

 private:
  std::vector<Bytes> sortedRecords_;
};

// Converts one scene again and again, with exact geometry, and checks what each attempt leaves.
class FaultTest : public HostTest {
 protected:
  using Scene = Entity (*)();

  // A conversion changes the host's model, so each gets a new one.
  void Rebuild(Scene scene = Sample::BuildShowcase);

  bool Convert(const std::string& path, Store::FileSystem* fileSystem = nullptr,
               const char* pageTemplate = nullptr) const;

  // Puts the output of an earlier conversion at `output`, which one that fails must leave as it is.
  void PlaceEarlierOutput() const;
  void ExpectEarlierOutput() const;

  // What an undisturbed conversion of the scene gives.
  StreamContent WholeContent(Scene scene = Sample::BuildShowcase);

  // No record or entity of the host, no descriptor, no thread, and no file but the output, which
  // this removes.
  void ExpectNothingLeft();

  // After a conversion to `output`: one that succeeded must have given `whole`, one that failed
  // must have left the earlier output, and one that met no fault must have succeeded.
  Outcome Judge(bool struck, bool succeeded, const StreamContent& whole);

  const TempFolder folder;
  const std::string output = folder / "model.zrs";
  Entity modelFile;

 private:
  size_t descriptors_ = 0;
};

}  // namespace ZR::Testing
