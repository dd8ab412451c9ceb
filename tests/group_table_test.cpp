// The family table: whole prefixes as keys, entries that survive growth, the keyed hash against
// reference values, fresh keys, and short probes for names written to collide.
#include "group_table.h"
#include "system_random.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace renumber {

// What the tests read of a table's slots.
struct group_table_inspector {
  static detail::sip_key key(const group_table& table) { return table.key_; }
  static std::size_t size(const group_table& table) { return table.size_; }
  // Returns the most slots that finding any one family looks at: the measure of clustering.
  static std::size_t longest_probe(const group_table& table) {
    const std::size_t mask = table.slots_.size() - 1;
    std::size_t longest = 0;
    for (std::size_t at = 0; at < table.slots_.size(); ++at) {
      if (table.slots_[at].hash == 0) continue;
      const std::size_t home = static_cast<std::size_t>(table.slots_[at].hash) & mask;
      longest = std::max(longest, ((at - home) & mask) + 1);
    }
    return longest;
  }
};

namespace {

using detail::sip_key;

bool same_key(const sip_key& a, const sip_key& b) { return a.k0 == b.k0 && a.k1 == b.k1; }

// The SipHash reference key 00 01 .. 0f and messages 00 01 .. (n-1) of n = 0 to 63 bytes.
const sip_key reference_key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};

std::string reference_message(std::size_t size) {
  std::string message;
  for (std::size_t i = 0; i < size; ++i) message.push_back(static_cast<char>(i));
  return message;
}

// The 64 published SipHash-2-4 test vectors (64-bit output, read as little-endian numbers).
const std::uint64_t siphash_2_4_vectors[64] = {
    0x726fdb47dd0e0e31ULL, 0x74f839c593dc67fdULL, 0x0d6c8009d9a94f5aULL, 0x85676696d7fb7e2dULL,
    0xcf2794e0277187b7ULL, 0x18765564cd99a68dULL, 0xcbc9466e58fee3ceULL, 0xab0200f58b01d137ULL,
    0x93f5f5799a932462ULL, 0x9e0082df0ba9e4b0ULL, 0x7a5dbbc594ddb9f3ULL, 0xf4b32f46226bada7ULL,
    0x751e8fbc860ee5fbULL, 0x14ea5627c0843d90ULL, 0xf723ca908e7af2eeULL, 0xa129ca6149be45e5ULL,
    0x3f2acc7f57c29bdbULL, 0x699ae9f52cbe4794ULL, 0x4bc1b3f0968dd39cULL, 0xbb6dc91da77961bdULL,
    0xbed65cf21aa2ee98ULL, 0xd0f2cbb02e3b67c7ULL, 0x93536795e3a33e88ULL, 0xa80c038ccd5ccec8ULL,
    0xb8ad50c6f649af94ULL, 0xbce192de8a85b8eaULL, 0x17d835b85bbb15f3ULL, 0x2f2e6163076bcfadULL,
    0xde4daaaca71dc9a5ULL, 0xa6a2506687956571ULL, 0xad87a3535c49ef28ULL, 0x32d892fad841c342ULL,
    0x7127512f72f27cceULL, 0xa7f32346f95978e3ULL, 0x12e0b01abb051238ULL, 0x15e034d40fa197aeULL,
    0x314dffbe0815a3b4ULL, 0x027990f029623981ULL, 0xcadcd4e59ef40c4dULL, 0x9abfd8766a33735cULL,
    0x0e3ea96b5304a7d0ULL, 0xad0c42d6fc585992ULL, 0x187306c89bc215a9ULL, 0xd4a60abcf3792b95ULL,
    0xf935451de4f21df2ULL, 0xa9538f0419755787ULL, 0xdb9acddff56ca510ULL, 0xd06c98cd5c0975ebULL,
    0xe612a3cb9ecba951ULL, 0xc766e62cfcadaf96ULL, 0xee64435a9752fe72ULL, 0xa192d576b245165aULL,
    0x0a8787bf8ecb74b2ULL, 0x81b3e73d20b49b6fULL, 0x7fa8220ba3b2eceaULL, 0x245731c13ca42499ULL,
    0xb78dbfaf3a8d83bdULL, 0xea1ad565322a1a0bULL, 0x60e61c23a3795013ULL, 0x6606d7e446282b93ULL,
    0x6ca4ecb15c5f91e1ULL, 0x9f626da15c9625f3ULL, 0xe51b38608ef25f57ULL, 0x958a324ceb064572ULL,
};

// SipHash-1-3 of the same messages under the same key, as OpenSSL's SIPHASH MAC computes them
// with c-rounds 1 and d-rounds 3.
const std::uint64_t siphash_1_3_vectors[64] = {
    0xabac0158050fc4dcULL, 0xc9f49bf37d57ca93ULL, 0x82cb9b024dc7d44dULL, 0x8bf80ab8e7ddf7fbULL,
    0xcf75576088d38328ULL, 0xdef9d52f49533b67ULL, 0xc50d2b50c59f22a7ULL, 0xd3927d989bb11140ULL,
    0x369095118d299a8eULL, 0x25a48eb36c063de4ULL, 0x79de85ee92ff097fULL, 0x70c118c1f94dc352ULL,
    0x78a384b157b4d9a2ULL, 0x306f760c1229ffa7ULL, 0x605aa111c0f95d34ULL, 0xd320d86d2a519956ULL,
    0xcc4fdd1a7d908b66ULL, 0x9cf2689063dbd80cULL, 0x8ffc389cb473e63eULL, 0xf21f9de58d297d1cULL,
    0xc0dc2f46a6cce040ULL, 0xb992abfe2b45f844ULL, 0x7ffe7b9ba320872eULL, 0x525a0e7fdae6c123ULL,
    0xf464aeb267349c8cULL, 0x45cd5928705b0979ULL, 0x3a3e35e3ca9913a5ULL, 0xa91dc74e4ade3b35ULL,
    0xfb0bed02ef6cd00dULL, 0x88d93cb44ab1e1f4ULL, 0x540f11d643c5e663ULL, 0x2370dd1f8c21d1bcULL,
    0x81157b6c16a7b60dULL, 0x4d54b9e57a8ff9bfULL, 0x759f12781f2a753eULL, 0xcea1a3bebf186b91ULL,
    0x2cf508d3ada26206ULL, 0xb6101c2da3c33057ULL, 0xb3f47496ae3a36a1ULL, 0x626b57547b108392ULL,
    0xc1d2363299e41531ULL, 0x667cc1923f1ad944ULL, 0x65704ffec8138825ULL, 0x24f280d1c28949a6ULL,
    0xc2ca1cedfaf8876bULL, 0xc2164bfc9f042196ULL, 0xa16e9c9368b1d623ULL, 0x49fb169c8b5114fdULL,
    0x9f3143f8df074c46ULL, 0xc6fdaf2412cc86b3ULL, 0x7eaf49d10a52098fULL, 0x1cf313559d292f9aULL,
    0xc44a30dda2f41f12ULL, 0x36fae98943a71ed0ULL, 0x318fb34c73f0bce6ULL, 0xa27abf3670a7e980ULL,
    0xb4bcc0db243c6d75ULL, 0x23f8d852fdb71513ULL, 0x8f035f4da67d8a08ULL, 0xd89cd0e5b7e8f148ULL,
    0xf6f4e6bcf7a644eeULL, 0xaec59ad80f1837f2ULL, 0xc3b2f6154b6694e0ULL, 0x9d199062b7bbb3a8ULL,
};

TEST(siphash, gives_the_published_values_with_two_and_four_rounds) {
  for (std::size_t size = 0; size < 64; ++size) {
    EXPECT_EQ(detail::siphash_2_4(reference_key, reference_message(size)),
              siphash_2_4_vectors[size])
        << size << " bytes";
  }
}

TEST(siphash, gives_the_reference_values_with_one_and_three_rounds) {
  for (std::size_t size = 0; size < 64; ++size) {
    EXPECT_EQ(detail::siphash_1_3(reference_key, reference_message(size)),
              siphash_1_3_vectors[size])
        << size << " bytes";
  }
  // CPython's hash of b"abcdefghijk" with PYTHONHASHSEED=0: SipHash-1-3 under the zero key.
  EXPECT_EQ(detail::siphash_1_3(sip_key{0, 0}, "abcdefghijk"), 0x14215fc65e2c3bd4ULL);
}

TEST(group_table, finds_a_family_by_its_whole_prefix) {
  group_table table(fill_from_system_random);
  group_entry& panel = table.find_or_add("[Panel");
  EXPECT_EQ(panel.name, "[Panel");
  EXPECT_EQ(panel.last_number, 0u);
  panel.last_number = 4;
  EXPECT_EQ(table.find_or_add("[Panel").last_number, 4u);
  // Prefixes that share their start or differ only in case are other families.
  EXPECT_EQ(table.find_or_add("[Pane").last_number, 0u);
  EXPECT_EQ(table.find_or_add("[Panel2").last_number, 0u);
  EXPECT_EQ(table.find_or_add("[panel").last_number, 0u);
  EXPECT_EQ(group_table_inspector::size(table), 4u);
  EXPECT_EQ(table.find_or_add("[Panel").last_number, 4u);
  EXPECT_EQ(group_table_inspector::size(table), 4u);
}

TEST(group_table, keeps_apart_names_that_differ_anywhere) {
  const std::string long_name(100000, 'x');
  const std::vector<std::string> names = {
      "",
      "[",
      std::string("\0", 1),
      std::string("\0\0", 2),
      std::string("[A\0B", 4),
      std::string("[A\0C", 4),
      "[1234567",                          // 8 bytes
      "[1234568",                          // differs in byte 8
      "[12345678",                         // 9 bytes
      "[123456789abcde",                   // 15 bytes: the longest kept in a slot
      "[123456789abcdf",                   // differs in byte 15
      "[123456789abcdef",                  // 16 bytes: kept apart
      "[123456789abcdeg",                  // differs in byte 16
      "[123456789abcdef0",                 // 17 bytes
      "[123456789abcdef0123456789abcdeX",  // 32 bytes
      "[123456789abcdef0123456789abcdeY",  // differs in byte 32
      std::string(300, 'a'),
      long_name,
      long_name + "y",
      std::string(99999, 'x') + "y",
  };
  group_table table(fill_from_system_random);
  for (std::size_t i = 0; i < names.size(); ++i) table.find_or_add(names[i]).last_number = i + 1;
  ASSERT_EQ(group_table_inspector::size(table), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    group_entry& entry = table.find_or_add(names[i]);
    EXPECT_EQ(entry.last_number, i + 1) << "name " << i;
    EXPECT_EQ(std::string_view(entry.name), names[i]) << "name " << i;
  }
  EXPECT_EQ(group_table_inspector::size(table), names.size());
}

TEST(group_table, keeps_its_own_copy_of_a_name) {
  for (const std::size_t size : {6, 40}) {
    group_table table(fill_from_system_random);
    std::string name(size, 'p');
    table.find_or_add(name).last_number = 7;
    const std::string original = name;
    name.assign(size, 'q');
    EXPECT_EQ(table.find_or_add(original).last_number, 7u) << size;
    EXPECT_EQ(table.find_or_add(original).name, original) << size;
    EXPECT_EQ(table.find_or_add(name).last_number, 0u) << size;
  }
}

TEST(group_table, finds_each_of_a_few_families_met_in_turn_while_it_grows) {
  // The table's first growth comes before 64 families. Half the names share their first and
  // their last eight bytes and their size, and differ only between.
  const auto name_of = [](std::uint64_t i) {
    return i % 2 == 0 ? "[Panels_" + std::to_string(100 + i) + "_Buttons"
                      : "[F" + std::to_string(i);
  };
  group_table table(fill_from_system_random);
  for (std::uint64_t added = 0; added < 64; ++added) {
    ASSERT_EQ(table.find_or_add(name_of(added)).last_number, 0u) << added;
    for (std::uint64_t i = 0; i <= added; ++i) ++table.find_or_add(name_of(i)).last_number;
    for (std::uint64_t i = 0; i <= added; ++i) {
      const group_entry& entry = table.find_or_add(name_of(i));
      ASSERT_EQ(entry.name, name_of(i)) << i << " of " << added;
      ASSERT_EQ(entry.last_number, added - i + 1) << i << " of " << added;
    }
  }
  EXPECT_EQ(group_table_inspector::size(table), 64u);
}

TEST(group_table, keeps_every_number_while_it_grows) {
  group_table table(fill_from_system_random);
  constexpr std::uint64_t families = 200000;
  // Names of 3 to 20 bytes: some kept in their slot, some apart.
  const auto name_of = [](std::uint64_t i) {
    return "[F" + std::to_string(i) + std::string(i % 13, '_');
  };
  for (std::uint64_t i = 0; i < families; ++i) {
    group_entry& entry = table.find_or_add(name_of(i));
    ASSERT_EQ(entry.last_number, 0u) << i;
    entry.last_number = i * 3 + 1;
  }
  ASSERT_EQ(group_table_inspector::size(table), families);
  for (std::uint64_t i = 0; i < families; ++i) {
    const group_entry& entry = table.find_or_add(name_of(i));
    ASSERT_EQ(entry.name, name_of(i));
    ASSERT_EQ(entry.last_number, i * 3 + 1);
  }
  EXPECT_EQ(group_table_inspector::size(table), families);
}

TEST(group_table, draws_a_key_of_its_own) {
  group_table first(fill_from_system_random);
  group_table second(fill_from_system_random);
  EXPECT_FALSE(same_key(group_table_inspector::key(first), group_table_inspector::key(second)));
  EXPECT_NE(group_table_inspector::key(first).k0, group_table_inspector::key(first).k1);
}

// Random sources that a test controls: each counts the bytes it is asked for and fills them
// with a fixed byte.
std::size_t bytes_asked_for = 0;
bool failing_source(void* bytes, std::size_t size) {
  bytes_asked_for += size;
  std::memset(bytes, 0x5a, size);  // what a failed fill may leave behind
  return false;
}
bool repeating_source(void* bytes, std::size_t size) {
  bytes_asked_for += size;
  std::memset(bytes, 0x5a, size);
  return true;
}

TEST(group_table, asks_the_source_it_is_given_for_at_least_a_key_of_random_bytes) {
  for (const random_source source : {failing_source, repeating_source}) {
    bytes_asked_for = 0;
    detail::draw_key(source);
    EXPECT_GE(bytes_asked_for, sizeof(sip_key));
  }
}

TEST(group_table, draws_fresh_keys_when_the_source_fails_or_repeats_itself) {
  for (const random_source source : {failing_source, repeating_source}) {
    const sip_key first = detail::draw_key(source);
    const sip_key second = detail::draw_key(source);
    EXPECT_FALSE(same_key(first, second));
    EXPECT_NE(first.k0, first.k1);
  }
}

// The hash the table used to have: FNV-1a over 8-byte words with a final mix and no key.
std::uint64_t unkeyed_word_hash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ULL ^ name.size();
  std::size_t at = 0;
  for (; name.size() - at >= 8; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + at, 8);
    hash = (hash ^ word) * 0x100000001b3ULL;
  }
  std::uint64_t last = 0;
  std::memcpy(&last, name.data() + at, name.size() - at);
  hash = (hash ^ last) * 0x100000001b3ULL;
  hash ^= hash >> 29;
  hash *= 0xbf58476d1ce4e5b9ULL;
  return hash ^ (hash >> 32);
}

// Names of 16 bytes that all have one unkeyed hash: any first word, and the second word that
// takes the hash to a fixed value (the FNV multiplier is odd, so it has an inverse).
std::vector<std::string> names_colliding_without_a_key(std::size_t count) {
  constexpr std::uint64_t multiplier = 0x100000001b3ULL;
  std::uint64_t inverse = multiplier;  // Newton's iteration: each step doubles the right bits
  for (int i = 0; i < 5; ++i) inverse *= 2 - multiplier * inverse;
  const std::uint64_t wanted = 0x0123456789abcdefULL * inverse;
  std::mt19937_64 random(8);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t first = (random() << 8) | '[';
    const std::uint64_t state = ((0xcbf29ce484222325ULL ^ 16) ^ first) * multiplier;
    const std::uint64_t second = state ^ wanted;
    std::string name(16, '\0');
    std::memcpy(&name[0], &first, 8);
    std::memcpy(&name[8], &second, 8);
    names.push_back(name);
  }
  return names;
}

TEST(group_table, keeps_probes_short_for_names_written_to_collide) {
  const std::vector<std::string> names = names_colliding_without_a_key(100000);
  ASSERT_EQ(unkeyed_word_hash(names[0]), unkeyed_word_hash(names[1]));
  ASSERT_EQ(unkeyed_word_hash(names[0]), unkeyed_word_hash(names.back()));
  group_table table(fill_from_system_random);
  for (const std::string& name : names) table.find_or_add(name);
  ASSERT_EQ(group_table_inspector::size(table), names.size());
  // Linear probing under a random hash, here about 3/4 full: the longest probe of 100,000 names
  // is a few hundred slots at most; one cluster of all of them would be 100,000.
  EXPECT_LT(group_table_inspector::longest_probe(table), 1000u);
}

// `count` names whose SipHash-1-3 under `key` agrees in its low 12 bits, found by trying: in a
// table of up to 4096 slots they all begin their search in one slot.
std::vector<std::string> names_sharing_a_home_slot(sip_key key, std::size_t count) {
  constexpr std::uint64_t low_bits = 4096 - 1;
  std::vector<std::string> names;
  std::uint64_t home = 0;
  for (std::uint64_t i = 0; names.size() < count; ++i) {
    std::string name = "[Try" + std::to_string(i);
    const std::uint64_t slot = detail::siphash_1_3(key, name) & low_bits;
    if (names.empty()) home = slot;
    if (slot == home) names.push_back(std::move(name));
  }
  return names;
}

// 300 names fill a table of 512 slots to 0.59: under a random hash its longest probe is a few
// dozen slots; names that share a home slot make one cluster of 300.
constexpr std::size_t clustered_names = 300;

TEST(group_table, keeps_probes_short_for_names_that_collide_under_the_zero_key) {
  // The names a table that hashed with a zero key, whatever key it reported, would pile up.
  const std::vector<std::string> names = names_sharing_a_home_slot(sip_key{0, 0}, clustered_names);
  group_table table(fill_from_system_random);
  ASSERT_FALSE(same_key(group_table_inspector::key(table), sip_key{0, 0}));
  for (const std::string& name : names) table.find_or_add(name);
  ASSERT_EQ(group_table_inspector::size(table), names.size());
  EXPECT_LT(group_table_inspector::longest_probe(table), 100u);
}

TEST(group_table, hashes_with_the_key_it_reports) {
  // Names that collide under the table's own key do pile up: that key is the one it uses.
  group_table table(fill_from_system_random);
  const std::vector<std::string> names =
      names_sharing_a_home_slot(group_table_inspector::key(table), clustered_names);
  for (const std::string& name : names) table.find_or_add(name);
  ASSERT_EQ(group_table_inspector::size(table), names.size());
  EXPECT_GE(group_table_inspector::longest_probe(table), clustered_names);
}

}  // namespace
}  // namespace renumber
