/*
 * Decodes an encoded access list to read or narrow the rights of its owning group. Both public
 * functions start from EntriesOf and give up when decoding fails or the group has no entry.
 * LimitOwningGroup then encodes all the entries again, the others unchanged.
 */
#include "store/files/access_list.h"

#include <algorithm>
#include <span>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace ZR::Store {
namespace {

// The entries of the list, or nothing when it is not in the system's encoding.
std::optional<std::vector<AccessListEntry>> EntriesOf(const AccessList& list) {
  ByteReader in(list.encoded);
  // The header must be there before its version is read. After its 4 bytes, 28 bytes leave three
  // entries of 8, while 30 leave a remainder of 2 and are refused.
  if (!in.Has<AccessListHeader>() ||
      in.Read<AccessListHeader>().version != AccessListHeader::kVersion ||
      in.Remaining() % sizeof(AccessListEntry) != 0) {
    return std::nullopt;
  }
  return in.ReadArray<AccessListEntry>(in.Remaining() / sizeof(AccessListEntry));
}

AccessListEntry* Find(std::span<AccessListEntry> entries, AccessTag tag) {
  const auto found = std::ranges::find(entries, tag, &AccessListEntry::tag);
  return found == entries.end() ? nullptr : &*found;
}

}  // namespace

std::optional<uint32_t> OwningGroupRights(const AccessList& list) {
  std::optional<std::vector<AccessListEntry>> entries = EntriesOf(list);
  if (!entries) return std::nullopt;
  const AccessListEntry* const group = Find(*entries, AccessTag::OwningGroup);
  if (group == nullptr) return std::nullopt;
  const AccessListEntry* const mask = Find(*entries, AccessTag::Mask);
  // Rights 7 under a mask of 5 give 5; without a mask entry the group's own rights count.
  return group->rights & (mask == nullptr ? kAllRights : mask->rights) & kAllRights;
}

bool LimitOwningGroup(AccessList& list, uint32_t rights) {
  std::optional<std::vector<AccessListEntry>> entries = EntriesOf(list);
  if (!entries) return false;
  AccessListEntry* const group = Find(*entries, AccessTag::OwningGroup);
  if (group == nullptr) return false;
  // The AND can only take rights away: 6 limited to 5 becomes 4.
  group->rights = static_cast<uint16_t>(group->rights & rights);

  ByteWriter out;
  out.Append(AccessListHeader{});
  out.AppendArray(*entries);
  list.encoded = out.Take();
  return true;
}

}  // namespace ZR::Store
