#include "support/mounted_volume.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <fmt/core.h>

#include "support/child_process.h"

namespace ZR::Testing {
namespace {

namespace fs = std::filesystem;

// Enough for the file system's own records and a few small conversions.
constexpr uintmax_t kImageSize = 16 << 20;

// The program of that name on the PATH, or in the folders of root's programs, which a user's PATH
// may leave out; empty where there is none.
std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string folders = std::string(path == nullptr ? "" : path) + ":/usr/sbin:/sbin";
  for (size_t start = 0; start <= folders.size();) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string program = folders.substr(start, end - start) + '/' + name;
    if (end > start && access(program.c_str(), X_OK) == 0) return program;
    start = end + 1;
  }
  return {};
}

// Runs the program `command[0]` with the rest as its arguments, and keeps what it wrote on both
// its outputs in `output`. True when it exits with 0. The output goes through a file, because a
// program that mounts a volume leaves a process behind, which would hold a pipe open.
bool RunTool(const std::vector<std::string>& command, const std::string& outputFile,
             std::string& output) {
  std::vector<char*> arguments;
  for (const std::string& argument : command)
    arguments.push_back(const_cast<char*>(argument.data()));
  arguments.push_back(nullptr);
  const int status = WaitFor(StartChild([&] {
    const int file = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0 || dup2(file, STDOUT_FILENO) < 0 || dup2(file, STDERR_FILENO) < 0) return false;
    execv(arguments[0], arguments.data());
    return false;
  }));
  output = fs::exists(outputFile) ? ReadTextFile(outputFile) : "";
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::unique_ptr<MountedVolume> MountedVolume::Mount(VolumeKind kind, const std::string& options,
                                                    std::string& whyNot) {
  whyNot.clear();
  if (geteuid() != 0) {
    whyNot = "only root can mount a volume from an image file";
    return nullptr;
  }
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    whyNot = "there is no /dev/fuse to mount a volume through";
    return nullptr;
  }
  const bool exFat = kind == VolumeKind::ExFat;
  const bool ext4 = kind == VolumeKind::Ext4;
  const auto find = [&](const std::string& name) {
    const std::string found = FindTool(name);
    if (found.empty() && whyNot.empty()) whyNot = "there is no " + name + " here";
    return found;
  };
  const std::string makeVolume = find(exFat ? "mkfs.exfat" : ext4 ? "mkfs.ext4" : "mkntfs");
  const std::string mount = find(exFat ? "mount.exfat-fuse" : ext4 ? "fuse2fs" : "ntfs-3g");
  const std::string attach = exFat ? find("losetup") : "";
  const std::string unmount = find("umount");
  if (!whyNot.empty()) return nullptr;

  std::unique_ptr<MountedVolume> volume(new MountedVolume);
  const std::string image = volume->place_ / "image";
  WriteTextFile(image, "");
  fs::resize_file(image, kImageSize);
  std::string output;
  const auto run = [&](const std::vector<std::string>& command) {
    if (RunTool(command, volume->place_ / "output", output)) return true;
    whyNot = fmt::format("{} failed: {}", fs::path(command[0]).filename().string(), output);
    return false;
  };

  std::string device = image;
  if (exFat) {
    if (!run({makeVolume, image}) || !run({attach, "--find", "--show", image})) return nullptr;
    device = volume->loopDevice_ = output;
    volume->detach_ = attach;
  } else if (!run(ext4 ? std::vector<std::string>{makeVolume, "-q", "-F", image}
                       : std::vector<std::string>{makeVolume, "-F", "-q", "-f", image})) {
    return nullptr;
  }
  // So that any user may reach the volume, as any may reach a USB stick under /media.
  fs::permissions(volume->place_.Root(), fs::perms::others_exec, fs::perm_options::add);
  fs::create_directory(volume->root_);
  // Without allow_other only root may reach an ext4 volume; without default_permissions the
  // kernel leaves every check of an owner or a mode to fuse2fs, which takes its options last.
  std::vector<std::string> mountOptions;
  const std::string all = ext4 ? "allow_other,default_permissions" : "";
  if (!options.empty() || ext4) {
    mountOptions = {"-o", all + (!all.empty() && !options.empty() ? "," : "") + options};
  }
  std::vector<std::string> mountCommand = {mount};
  if (!ext4) mountCommand.insert(mountCommand.end(), mountOptions.begin(), mountOptions.end());
  mountCommand.insert(mountCommand.end(), {device, volume->root_});
  if (ext4) mountCommand.insert(mountCommand.end(), mountOptions.begin(), mountOptions.end());
  if (!run(mountCommand)) return nullptr;
  volume->unmount_ = unmount;

  struct statfs status {};
  if (statfs(volume->root_.c_str(), &status) != 0 || status.f_type != FUSE_SUPER_MAGIC) {
    whyNot = "the volume was mounted, but another one is in its place";
    return nullptr;
  }
  return volume;
}

MountedVolume::~MountedVolume() {
  std::string output;
  const std::string outputFile = place_ / "output";
  if (!unmount_.empty() && !RunTool({unmount_, root_}, outputFile, output)) {
    // Busy: it goes once nothing uses it any more, and its mount point can go now.
    RunTool({unmount_, "--lazy", root_}, outputFile, output);
  }
  if (!detach_.empty()) RunTool({detach_, "--detach", loopDevice_}, outputFile, output);
}

void MountedVolume::Clear() const {
  for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
}

}  // namespace ZR::Testing
