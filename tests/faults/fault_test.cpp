#include "fault_test.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "plugin/driver.h"
#include "prc2zr/prc2zr.h"
#include "process.h"
#include "standin/control.h"
#include "support/stream_reader.h"

namespace ZR::Testing {
namespace {

class SilentLogger final : public Logger {
  void Write(LogLevel, LogFlag, std::wstring_view) override {}
};

constexpr std::string_view kEarlierOutput = "what an earlier conversion wrote\n";

}  // namespace

StreamContent::StreamContent(const std::string& path) {
  const StreamReader stream = ReadStreamFile(path);
  for (const RawRecord& record : stream.Records()) sortedRecords_.push_back(record.bytes);
  // Sorted, so that equality ignores the order of the records but still counts duplicates.
  std::ranges::sort(sortedRecords_);
}

void PrintTo(const StreamContent& content, std::ostream* out) {
  size_t size = 0;
  for (const Bytes& record : content.sortedRecords_) size += record.size();
  *out << content.sortedRecords_.size() << " records of " << size << " bytes";
}

void FaultTest::Rebuild(Scene scene) {
  StandIn::Reset();
  modelFile = scene();
  descriptors_ = DescriptorCount();
}

bool FaultTest::Convert(const std::string& path, Store::FileSystem* fileSystem,
                        const char* pageTemplate) const {
  const TemplateArgs templateArgs = {.templatePath = pageTemplate};
  UseArgs args = {.templateArgs = &templateArgs};
  SilentLogger logger;
  const bool succeeded =
      RunConversion({StandInModule(), std::malloc, std::free},
                    {modelFile, path.c_str(), pageTemplate != nullptr ? "HTML" : "ZRS", 1, &args},
                    {.exactBrep = true, .fileSystem = fileSystem}, logger);
  // Comes from the malloc handed to the conversion, and is freed after a failure too.
  std::free(args.idRecords);
  return succeeded;
}

void FaultTest::PlaceEarlierOutput() const { WriteTextFile(output, kEarlierOutput); }

void FaultTest::ExpectEarlierOutput() const {
  // An output that can't be read counts as a failed expectation and doesn't end the sweep.
  EXPECT_NO_THROW(EXPECT_EQ(ReadTextFile(output), kEarlierOutput) << "the earlier output is lost");
}

StreamContent FaultTest::WholeContent(Scene scene) {
  Rebuild(scene);
  if (!Convert(output)) throw std::runtime_error("an undisturbed conversion failed");
  // Read before the check below, which removes the output.
  StreamContent whole(output);
  ExpectNothingLeft();
  return whole;
}

void FaultTest::ExpectNothingLeft() {
  EXPECT_THAT(StandIn::Ledger(), testing::IsEmpty());
  EXPECT_EQ(DescriptorCount(), descriptors_);
  EXPECT_TRUE(IsOnlyThread());
  // The output goes first, so whatever the loop still finds is a leftover. Removing that too keeps
  // one leak from being reported again by later attempts.
  std::filesystem::remove(output);
  for (const std::string& name : folder.Names()) {
    ADD_FAILURE() << "left behind: " << name;
    std::filesystem::remove_all(folder / name);
  }
}

Outcome FaultTest::Judge(bool struck, bool succeeded, const StreamContent& whole) {
  EXPECT_TRUE(succeeded || struck) << "it failed without a fault";
  if (succeeded) {
    EXPECT_NO_THROW(EXPECT_EQ(StreamContent(output), whole));
  } else {
    ExpectEarlierOutput();
  }
  ExpectNothingLeft();
  // A fault that was never met means that the sweep has gone past the last step; one that was met
  // is told apart by whether the conversion still succeeded.
  if (!struck) return Outcome::NotReached;
  return succeeded ? Outcome::Survived : Outcome::Failed;
}

}  // namespace ZR::Testing
