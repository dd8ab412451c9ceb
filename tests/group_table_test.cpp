// The family table: whole prefixes as keys, stable entries, and growth to many families.
#include "group_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace renumber {
namespace {

TEST(group_table, finds_a_family_by_its_whole_prefix) {
  group_table table;
  group_entry& panel = table.find_or_add("[Panel");
  panel.last_number = 4;
  EXPECT_EQ(&table.find_or_add("[Panel"), &panel);
  EXPECT_EQ(table.find_or_add("[Panel").last_number, 4u);
  // Prefixes that share their start or differ only in case are other families.
  EXPECT_NE(&table.find_or_add("[Pane"), &panel);
  EXPECT_NE(&table.find_or_add("[Panel2"), &panel);
  EXPECT_NE(&table.find_or_add("[panel"), &panel);
  EXPECT_EQ(table.find_or_add(std::string("[Pan\0el", 7)).last_number, 0u);
  EXPECT_EQ(table.size(), 5u);
}

TEST(group_table, entries_stay_put_while_the_table_grows) {
  group_table table;
  std::vector<group_entry*> entries;
  constexpr int families = 100000;
  for (int i = 0; i < families; ++i) {
    group_entry& entry = table.find_or_add("[F" + std::to_string(i));
    entry.last_number = static_cast<std::uint64_t>(i);
    entries.push_back(&entry);
  }
  ASSERT_EQ(table.size(), static_cast<std::size_t>(families));
  for (int i = 0; i < families; ++i) {
    group_entry& entry = table.find_or_add("[F" + std::to_string(i));
    ASSERT_EQ(&entry, entries[static_cast<std::size_t>(i)]);
    ASSERT_EQ(entry.name, "[F" + std::to_string(i));
    ASSERT_EQ(entry.last_number, static_cast<std::uint64_t>(i));
  }
  EXPECT_EQ(table.size(), static_cast<std::size_t>(families));
}

}  // namespace
}  // namespace renumber
