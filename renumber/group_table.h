// The families of I-group headers met so far, each with the last number it was given.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace renumber {

// One family: its group prefix and the last group number given to one of its headers.
struct group_entry {
  std::string name;
  std::uint64_t last_number = 0;
};

// Families keyed by their whole group prefix, in the order in which they first appeared.
class group_table {
 public:
  group_table();
  group_table(const group_table&) = delete;
  group_table& operator=(const group_table&) = delete;

  // Returns the family named `name`, adding it with last_number 0 if it is new. The reference
  // stays valid for the table's lifetime.
  group_entry& find_or_add(std::string_view name);

  // Returns the number of families met so far.
  std::size_t size() const { return entries_.size(); }

 private:
  void grow();

  // A deque never moves its elements, so the slots can point into it.
  std::deque<group_entry> entries_;
  // Open addressing, a power of two in size and at most half full; null marks a free slot.
  std::vector<group_entry*> slots_;
};

}  // namespace renumber
