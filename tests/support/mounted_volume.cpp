#include "support/mounted_volume.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <utility>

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

// Where Debian's openssh-sftp-server puts the program that serves a folder over sftp.
constexpr const char* kSftpServer = "/usr/lib/openssh/sftp-server";

}  // namespace

std::unique_ptr<MountedVolume> MountedVolume::Mount(VolumeKind kind, const std::string& options,
                                                    std::string& whyNot, uint32_t server) {
  whyNot.clear();
  if (geteuid() != 0) {
    whyNot = "only root can mount a volume for the users of the tests";
    return nullptr;
  }
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    whyNot = "there is no /dev/fuse to mount a volume through";
    return nullptr;
  }
  const auto find = [&](const std::string& name) {
    const std::string found = FindTool(name);
    if (found.empty() && whyNot.empty()) whyNot = "there is no " + name + " here";
    return found;
  };
  constexpr struct {
    const char* makeVolume;  // null for a folder that is shown
    const char* mount;
  } kTools[] = {
      {"mkfs.exfat", "mount.exfat-fuse"},
      {"mkntfs", "ntfs-3g"},
      {"mkfs.ext4", "fuse2fs"},
      {"mkfs.fat", "fusefat"},
      {nullptr, "sshfs"},
      {nullptr, "bindfs"},
  };
  const auto& tools = kTools[static_cast<int>(kind)];
  const std::string makeVolume = tools.makeVolume == nullptr ? "" : find(tools.makeVolume);
  const std::string mount = find(tools.mount);
  const std::string attach = kind == VolumeKind::ExFat ? find("losetup") : "";
  const std::string asServer = kind == VolumeKind::Sshfs && server != 0 ? find("setpriv") : "";
  const std::string unmount = find("umount");
  if (kind == VolumeKind::Sshfs && access(kSftpServer, X_OK) != 0 && whyNot.empty()) {
    whyNot = "there is no sftp-server here";
  }
  if (!whyNot.empty()) return nullptr;

  std::unique_ptr<MountedVolume> volume(new MountedVolume);
  std::string output;
  const auto run = [&](const std::vector<std::string>& command) {
    return volume->Run(command, output, whyNot);
  };
  std::string device;  // what is mounted
  std::string fixedOptions;
  if (tools.makeVolume != nullptr) {
    device = volume->place_ / "image";
    WriteTextFile(device, "");
    fs::resize_file(device, kImageSize);
    if (!run(kind == VolumeKind::Ext4 ? std::vector<std::string>{makeVolume, "-q", "-F", device}
             : kind == VolumeKind::Ntfs
                 ? std::vector<std::string>{makeVolume, "-F", "-q", "-f", device}
                 : std::vector<std::string>{makeVolume, device})) {
      return nullptr;
    }
  } else {
    device = volume->served_ = volume->place_ / "served";
    fs::create_directory(device);
    if (chown(device.c_str(), server, server) != 0) {
      whyNot = "the folder to be shown can't be given to its user";
      return nullptr;
    }
    fs::permissions(device, kind == VolumeKind::Sshfs ? fs::perms(0755) : fs::perms::all);
  }
  if (kind == VolumeKind::ExFat) {
    if (!run({attach, "--find", "--show", device})) return nullptr;
    device = volume->loopDevice_ = output;
    volume->detach_ = attach;
  } else if (kind == VolumeKind::Ext4) {
    // Without allow_other only root may reach an ext4 volume; without default_permissions the
    // kernel leaves every check of an owner or a mode to fuse2fs.
    fixedOptions = "allow_other,default_permissions";
  } else if (kind == VolumeKind::Fat) {
    fixedOptions = "rw+";  // else fusefat mounts it to be read only
  } else if (kind == VolumeKind::Sshfs) {
    // sshfs runs this in place of ssh, and speaks sftp through its standard input and output. It
    // starts in the folder shown, as a login starts at home: sshfs's idmap=user takes the server's
    // user to be the owner of that folder.
    const std::string serve = volume->place_ / "serve";
    const std::string asUser =
        asServer.empty()
            ? ""
            : fmt::format("{} --reuid={} --regid={} --clear-groups ", asServer, server, server);
    WriteTextFile(serve,
                  fmt::format("#!/bin/sh\ncd {} && exec {}{}\n", device, asUser, kSftpServer));
    fs::permissions(serve, fs::perms::owner_all);
    fixedOptions = "ssh_command=" + serve;
    device = "localhost:" + device;
  }
  // So that any user may reach the volume, as any may reach a USB stick under /media.
  fs::permissions(volume->place_.Root(), fs::perms::others_exec, fs::perm_options::add);
  fs::create_directory(volume->root_);
  const std::string all =
      fixedOptions + (!fixedOptions.empty() && !options.empty() ? "," : "") + options;
  std::vector<std::string> mountOptions;
  if (!all.empty()) mountOptions = {"-o", all};
  // fuse2fs takes its options last, the others first.
  const bool last = kind == VolumeKind::Ext4;
  std::vector<std::string>& command = volume->mount_;
  command = {mount};
  if (!last) command.insert(command.end(), mountOptions.begin(), mountOptions.end());
  command.insert(command.end(), {device, volume->root_});
  if (last) command.insert(command.end(), mountOptions.begin(), mountOptions.end());
  if (!run(command)) return nullptr;
  volume->unmount_ = unmount;

  struct statfs status {};
  if (statfs(volume->root_.c_str(), &status) != 0 || status.f_type != FUSE_SUPER_MAGIC) {
    whyNot = "the volume was mounted, but another one is in its place";
    return nullptr;
  }
  return volume;
}

bool MountedVolume::Run(const std::vector<std::string>& command, std::string& output,
                        std::string& whyNot) {
  if (RunTool(command, place_ / "output", output)) return true;
  whyNot = fmt::format("{} failed: {}", fs::path(command[0]).filename().string(), output);
  return false;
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

std::vector<std::string> MountedVolume::Names() {
  if (!served_.empty()) return place_.Names("served");
  MountAgain();
  return place_.Names(kMountPoint);
}

void MountedVolume::Clear() {
  // Each name as the volume holds it, removed through the mount, the deepest first, so that a
  // listing that the mount keeps in its cache leaves nothing.
  if (served_.empty()) MountAgain();
  const std::string own = served_.empty() ? root_ : served_;
  std::vector<fs::path> names;
  for (const auto& entry : fs::recursive_directory_iterator(own)) {
    names.push_back(fs::relative(entry.path(), own));
  }
  for (auto name = names.rbegin(); name != names.rend(); ++name) fs::remove(root_ / *name);
}

void MountedVolume::MountAgain() {
  std::string output;
  std::string whyNot;
  if (!Run({unmount_, root_}, output, whyNot) || !Run(mount_, output, whyNot)) {
    throw std::runtime_error("the volume can't be mounted again: " + whyNot);
  }
}

VolumesThatKeepOwners::VolumesThatKeepOwners(const std::string& local) {
  places_.push_back({"the local disk", local, local});
  const struct {
    const char* name;
    VolumeKind kind;
    const char* options;
  } kVolumes[] = {
      {"an ext4 volume through FUSE", VolumeKind::Ext4, ""},
      {"bindfs ignoring chmod", VolumeKind::Bindfs, "chmod-ignore"},
      {"bindfs refusing chmod", VolumeKind::Bindfs, "chmod-deny"},
  };
  for (const auto& [name, kind, options] : kVolumes) {
    std::string whyNot;
    std::unique_ptr<MountedVolume> volume = MountedVolume::Mount(kind, options, whyNot);
    if (volume == nullptr) {
      whyNot_ += fmt::format("{}{}: {}", whyNot_.empty() ? "" : "; ", name, whyNot);
      continue;
    }
    places_.push_back(
        {name, volume->Root(), volume->Served().empty() ? volume->Root() : volume->Served()});
    mounted_.push_back(std::move(volume));
  }
}

}  // namespace ZR::Testing
