#pragma once

// What fstatfs reports in this process as the type of every volume, for the plug-in that it loaded
// as for the code that it holds: so that a volume can stand for one of another type, as a folder
// shown by bindfs stands for a network share or a virtual machine's drive. The plug-in's call
// reaches this only because the test program exports its fstatfs.

#include <cstdint>

namespace ZR::Testing {

// What fstatfs gives for a shared folder of VirtualBox, which the kernel's headers do not name.
constexpr int64_t kVirtualBoxMagic = 0x786f4256;

// 0 reports each volume's own type again.
void ReportVolumeType(int64_t type);

}  // namespace ZR::Testing
