// The family table: a hash index over entries that never move.
#include "group_table.h"

namespace renumber {

group_entry& group_table::find_or_add(std::string_view name) {
  auto found = index_.find(name);
  if (found != index_.end()) return *found->second;
  group_entry& added = entries_.emplace_back(group_entry{std::string(name), 0});
  index_.emplace(added.name, &added);
  return added;
}

}  // namespace renumber
