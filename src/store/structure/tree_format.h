// The constants of the model-structure tree as it is stored in a model's keyed data, for its writer
// and its reader.
//
// Item 1 holds a header that names the item of the root node. A record is a plain little-endian
// byte sequence without gaps and without a length. It starts with flags that say which optional
// fields follow; the fields have a fixed order, which is not the order of their bits.

#pragma once

#include <compare>
#include <cstdint>

namespace ZR::Store::TreeFormat {

struct SdkVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t patch = 0;

  auto operator<=>(const SdkVersion&) const = default;
};

// What is written, and the newest that is read.
inline constexpr uint32_t kVersion = 5;
inline constexpr SdkVersion kSdkVersion{26, 3, 0};

// The first word of the header.
namespace HeaderWord {
inline constexpr uint32_t kIsHeader = 1u << 23;
inline constexpr uint32_t kHasFlags = 1u << 30;
}  // namespace HeaderWord

namespace HeaderFlag {
inline constexpr uint32_t kModelName = 1u << 2;
inline constexpr uint32_t kDoubleMatrices = 1u << 6;
}  // namespace HeaderFlag

// The flags of assembly, part, item and instance records.
namespace NodeFlag {
inline constexpr uint64_t kId = 1ull << 0;
inline constexpr uint64_t kName = 1ull << 1;
inline constexpr uint64_t kVisibility = 1ull << 2;
inline constexpr uint64_t kMatrix = 1ull << 3;
inline constexpr uint64_t kChildren = 1ull << 4;
inline constexpr uint64_t kSharedNode = 1ull << 5;
inline constexpr uint64_t kSharedNodeLocation = 1ull << 6;
inline constexpr uint64_t kReferences = 1ull << 7;
inline constexpr uint64_t kAttributes = 1ull << 8;
inline constexpr uint64_t kPart = 1ull << 9;
inline constexpr uint64_t kItems = 1ull << 10;
inline constexpr uint64_t kFaceDescriptors = 1ull << 11;
inline constexpr uint64_t kEdgeDescriptors = 1ull << 12;
inline constexpr uint64_t kUnitScale = 1ull << 14;
inline constexpr uint64_t kViews = 1ull << 15;
inline constexpr uint64_t kGeometries = 1ull << 16;
inline constexpr uint64_t kReferenceModel = 1ull << 17;
inline constexpr uint64_t kReferenceKey = 1ull << 18;
inline constexpr uint64_t kExternalPart = 1ull << 19;
inline constexpr uint64_t kPhysicalProperties = 1ull << 20;
inline constexpr uint64_t kSdkVersion = 1ull << 21;
inline constexpr uint64_t kType = 1ull << 22;
inline constexpr uint64_t kBox = 1ull << 24;
inline constexpr uint64_t kPrcId = 1ull << 25;
inline constexpr uint64_t kCascadedValue = 1ull << 26;
inline constexpr uint64_t kLayers = 1ull << 27;
inline constexpr uint64_t kFilters = 1ull << 28;
inline constexpr uint64_t kUserData = 1ull << 29;
// Without this bit the flags are one 32-bit word.
inline constexpr uint64_t kSecondWord = 1ull << 30;
inline constexpr uint64_t kFaceAttributes = 1ull << 32;
inline constexpr uint64_t kEdgeAttributes = 1ull << 33;
inline constexpr uint64_t kEntityTypes = 1ull << 35;
inline constexpr uint64_t kEntityTypeIndex = 1ull << 36;
inline constexpr uint64_t kGlobalId = 1ull << 37;
inline constexpr uint64_t kBimRelationships = 1ull << 40;
inline constexpr uint64_t kInstanceBits = 1ull << 41;
inline constexpr uint64_t kTarget = 1ull << 42;
}  // namespace NodeFlag

// The visibility byte of a node.
namespace VisibilityBit {
inline constexpr uint8_t kRemoved = 1u << 0;
inline constexpr uint8_t kShown = 1u << 1;
}  // namespace VisibilityBit

// The type byte of an assembly node: one type, and the two bits of a configuration.
namespace TypeBit {
inline constexpr uint8_t kConfiguration = 1u << 0;
inline constexpr uint8_t kAssembly = 1u << 1;
inline constexpr uint8_t kDrawingView = 1u << 3;
inline constexpr uint8_t kSelected = 1u << 4;
inline constexpr uint8_t kDrawingSheet = 1u << 5;
// How older writers marked a sheet.
inline constexpr uint8_t kOldDrawingSheet = kAssembly | 1u << 2;
}  // namespace TypeBit

namespace InstanceBit {
inline constexpr uint32_t kFirst = 1u << 0;
inline constexpr uint32_t kSecond = 1u << 1;
}  // namespace InstanceBit

namespace ViewFlag {
inline constexpr uint32_t kName = 1u << 0;
inline constexpr uint32_t kCamera = 1u << 1;
inline constexpr uint32_t kMarkupInstances = 1u << 2;
inline constexpr uint32_t kViewInstance = 1u << 3;
inline constexpr uint32_t kShownNodes = 1u << 4;
inline constexpr uint32_t kHiddenNodes = 1u << 5;
inline constexpr uint32_t kMatrices = 1u << 6;
inline constexpr uint32_t kPlanes = 1u << 7;
inline constexpr uint32_t kAnnotationView = 1u << 8;
// The host gives each view six flags. The first five are stored when clear, the sixth when set.
inline constexpr uint32_t kFirstFlagClear = 1u << 9;
inline constexpr uint32_t kSecondFlagClear = 1u << 10;
inline constexpr uint32_t kThirdFlagClear = 1u << 11;
inline constexpr uint32_t kFourthFlagClear = 1u << 12;
inline constexpr uint32_t kFifthFlagClear = 1u << 13;
inline constexpr uint32_t kSixthFlagSet = 1u << 14;
inline constexpr uint32_t kPerspective = 1u << 15;
inline constexpr uint32_t kDefaultView = 1u << 16;
inline constexpr uint32_t kFilters = 1u << 17;
}  // namespace ViewFlag

namespace GeometryFlag {
inline constexpr uint32_t kName = 1u << 0;
inline constexpr uint32_t kLinks = 1u << 1;
inline constexpr uint32_t kAttributes = 1u << 2;
inline constexpr uint32_t kHidden = 1u << 3;
// Without this bit there is exactly one instance, and no count.
inline constexpr uint32_t kInstanceCount = 1u << 4;
inline constexpr uint32_t kPrcId = 1u << 5;
}  // namespace GeometryFlag

namespace LayerFlag {
inline constexpr uint32_t kName = 1u << 0;
}  // namespace LayerFlag

namespace FilterFlag {
inline constexpr uint32_t kName = 1u << 0;
inline constexpr uint32_t kLayers = 1u << 1;
inline constexpr uint32_t kNodes = 1u << 2;
inline constexpr uint32_t kIndex = 1u << 3;
}  // namespace FilterFlag

namespace BimFlag {
inline constexpr uint32_t kRelating = 1u << 0;
inline constexpr uint32_t kRelated = 1u << 1;
inline constexpr uint32_t kKind = 1u << 2;
}  // namespace BimFlag

namespace AttributeFlag {
inline constexpr uint32_t kEntryTitle = 1u << 0;
inline constexpr uint32_t kUnits = 1u << 1;
}  // namespace AttributeFlag

}  // namespace ZR::Store::TreeFormat
