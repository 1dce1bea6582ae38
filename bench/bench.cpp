// Converts the large scenes with the sample host and prints a table of what it cost.
//
// The format fixes zstd at level 15 on the calling thread, so no conversion can be faster than zstd
// alone on what the output's blocks hold. That time is the floor.

#include <fmt/core.h>
#include <zstd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "base/stopwatch.h"
#include "sample/loaded_plugin.h"
#include "support/stream_records.h"
#include "support/temp_folder.h"

namespace ZR {
namespace {

// PrintRow takes the best of this many rounds, since interference from the rest of the machine can
// only make a run slower.
constexpr int kRuns = 3;
constexpr int kZstdLevel = 15;
constexpr double kMib = 1024 * 1024;

struct Scene {
  const char* name;
  const char* counted;
  uint32_t size;
};

// The names go to the sample host as its --scene argument. Every size divides evenly by 100 and
// then by 10, so a tiny run of 50,000 items still converts 500 and 50.
constexpr Scene kScenes[] = {
    {"terrain", "triangles", 4'000'000},
    {"assembly", "occurrences", 100'000},
    {"subassemblies", "placed leaves", 100'000},
    {"styled", "items", 50'000},
};

// Starts at infinity so that the first KeepBest takes that run's figures whole.
struct Cost {
  double seconds = INFINITY;
  double peakMib = INFINITY;
  double bytes = 0;

  // The two minima are taken apart, so the kept time and the kept memory may come from different
  // runs. The size is simply that of the latest run.
  void KeepBest(const Cost& run) {
    *this = {std::min(seconds, run.seconds), std::min(peakMib, run.peakMib), run.bytes};
  }
};

// Each conversion has a process of its own, so that none finds memory that another has warmed.
Cost Convert(const char* scene, uint32_t size, const std::string& output) {
  const std::string host = Sample::BuildFolder() / "bin" / "sample-host";
  setenv("BENCH_HOST", host.c_str(), 1);  // paths reach the shell as values, never as its text
  setenv("BENCH_OUTPUT", output.c_str(), 1);
  // The scene name stands unquoted in the command, so it must remain a single shell word.
  const std::string command =
      fmt::format(R"("$BENCH_HOST" --scene {} --size {} "$BENCH_OUTPUT" 2>/dev/null)", scene, size);

  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + host);
  char line[4096] = {};
  const bool printed = std::fgets(line, sizeof line, pipe) != nullptr;
  Cost cost;
  // pclose comes first, so the child is waited for even when it printed nothing, and sscanf runs
  // only on a line that was read. The line is expected to begin with the output path, which is
  // skipped by its length. The id record count is matched but not stored, hence 3 conversions and
  // not 4.
  if (pclose(pipe) != 0 || !printed ||
      std::sscanf(line + output.size(), ": %lf bytes, %*u id records, %lf s, +%lf MiB", &cost.bytes,
                  &cost.seconds, &cost.peakMib) != 3) {
    throw std::runtime_error(fmt::format("converting {} failed", scene));
  }
  return cost;
}

// Splits the stream and copies its blocks out before the stopwatch starts, so that reading and
// unpacking the file don't count towards the floor.
double FloorSeconds(const std::string& zrs) {
  std::vector<Bytes> blocks;
  size_t largest = 0;
  Testing::Wrappers wrappers{.onBlock = [&](ByteSpan block) {
    blocks.emplace_back(block.begin(), block.end());
    largest = std::max(largest, block.size());
  }};
  Testing::SplitStream(Testing::ReadFile(zrs), &wrappers);

  const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(),
                                                                     ZSTD_freeCCtx);
  // Sized for the largest block, so one buffer serves them all.
  Bytes packed(ZSTD_compressBound(largest));
  const Stopwatch stopwatch;
  for (const Bytes& block : blocks) {
    const size_t size = ZSTD_compressCCtx(context.get(), packed.data(), packed.size(), block.data(),
                                          block.size(), kZstdLevel);
    if (ZSTD_isError(size)) throw std::runtime_error(ZSTD_getErrorName(size));
  }
  return stopwatch.Seconds();
}

// Recurses on the thousands: 4000000 gives WithCommas(4000) and ",000", and 4000 gives "4" and
// ",000". The padding to three digits keeps those zeros.
std::string WithCommas(uint32_t number) {
  return number < 1000 ? fmt::format("{}", number)
                       : fmt::format("{},{:03}", WithCommas(number / 1000), number % 1000);
}

void PrintRow(const Scene& scene, uint32_t size) {
  const Testing::TempFolder folder;
  const std::string output = folder / "model.zrs";
  Cost tenth, whole;
  double floor = INFINITY;
  for (int run = 0; run < kRuns; ++run) {
    tenth.KeepBest(Convert(scene.name, size / 10, output));
    // Both sizes write to the same path. The whole one must come second, because FloorSeconds
    // reads whatever was written last.
    whole.KeepBest(Convert(scene.name, size, output));
    floor = std::min(floor, FloorSeconds(output));
  }
  // A cost that grows in step with the size shows about 10 in the column for the tenfold size.
  fmt::print("| {}, {} {} | {:.2f} s | {:.2f} | {:.1f} times | {:.0f} MiB | {:.1f} MiB |\n",
             scene.name, WithCommas(size), scene.counted, whole.seconds, whole.seconds / floor,
             whole.seconds / tenth.seconds, whole.peakMib, whole.bytes / kMib);
  std::fflush(stdout);
}

}  // namespace
}  // namespace ZR

int main(int argc, char** argv) try {
  const bool tiny = argc == 2 && std::string_view(argv[1]) == "--tiny";
  if (argc > 1 && !tiny) throw std::invalid_argument("usage: bench [--tiny]");

  fmt::print(
      "| scene | time | time / floor | ten times the size takes | memory above the host's | output "
      "|\n"
      "|---|---|---|---|---|---|\n");
  for (const ZR::Scene& scene : ZR::kScenes)
    ZR::PrintRow(scene, tiny ? scene.size / 100 : scene.size);
  return EXIT_SUCCESS;
} catch (const std::exception& error) {
  std::fprintf(stderr, "%s\n", error.what());
  return EXIT_FAILURE;
}
