// The family table: an open-addressing hash index over entries that never move. A family is
// looked up at every change of family, so the lookup is kept to a short hash and a probe or two.
#include "group_table.h"

#include <cstring>

namespace renumber {
namespace {

constexpr std::size_t initial_slots = 64;

// FNV-1a over 8-byte words, finished with a multiply-shift mix: prefixes are short.
std::uint64_t hash_of(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ULL ^ name.size();
  const char* p = name.data();
  std::size_t n = name.size();
  for (; n >= 8; n -= 8, p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    hash = (hash ^ word) * 0x100000001b3ULL;
  }
  std::uint64_t last = 0;
  std::memcpy(&last, p, n);
  hash = (hash ^ last) * 0x100000001b3ULL;
  hash ^= hash >> 29;
  hash *= 0xbf58476d1ce4e5b9ULL;
  return hash ^ (hash >> 32);
}

}  // namespace

group_table::group_table() : slots_(initial_slots, nullptr) {}

group_entry& group_table::find_or_add(std::string_view name) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(hash_of(name)) & mask;
  for (; slots_[slot] != nullptr; slot = (slot + 1) & mask) {
    if (slots_[slot]->name == name) return *slots_[slot];
  }
  group_entry& added = entries_.emplace_back(group_entry{std::string(name), 0});
  slots_[slot] = &added;
  if (entries_.size() * 2 > slots_.size()) grow();
  return added;
}

void group_table::grow() {
  std::vector<group_entry*> grown(slots_.size() * 2, nullptr);
  const std::size_t mask = grown.size() - 1;
  for (group_entry& entry : entries_) {
    std::size_t slot = static_cast<std::size_t>(hash_of(entry.name)) & mask;
    while (grown[slot] != nullptr) slot = (slot + 1) & mask;
    grown[slot] = &entry;
  }
  slots_.swap(grown);
}

}  // namespace renumber
