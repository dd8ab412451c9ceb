// The families met so far, each with the last number it gave, found by their prefix through a
// hash whose key is drawn at random for each table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "short_bytes.h"

namespace renumber {

// A family's prefix, a short one inside the entry, a longer one in the table's storage: against
// a view into that storage for every prefix, 0.76 of the time with 1,000,000 families.
class family_name {
 public:
  // Returns the prefix's bytes.
  std::string_view view() const {
    if (bytes_[tag_at] != stored_apart) {
      return std::string_view(bytes_, static_cast<unsigned char>(bytes_[tag_at]));
    }
    const char* record;
    std::memcpy(&record, bytes_, sizeof record);
    std::size_t size;
    std::memcpy(&size, record, sizeof size);
    return std::string_view(record + sizeof size, size);
  }
  operator std::string_view() const { return view(); }

  friend bool operator==(const family_name& a, std::string_view b) {
    return short_bytes::same(a.view(), b);
  }
  friend bool operator!=(const family_name& a, std::string_view b) { return !(a == b); }

 private:
  friend class group_table;
  // bytes_[tag_at] holds the size of a prefix in bytes_, or `stored_apart`: then bytes_ begins
  // with a pointer to the prefix's size and bytes.
  static constexpr std::size_t tag_at = 15;
  static constexpr std::size_t inline_capacity = tag_at;
  static constexpr char stored_apart = static_cast<char>(0xff);
  alignas(8) char bytes_[16] = {};
};

// One family: its group prefix and the last group number given to one of its headers.
struct group_entry {
  family_name name;
  std::uint64_t last_number = 0;
};

// Fills the `size` bytes at `bytes` with random bytes; returns false if it cannot. The system's
// own source is the platform's, handed down by the run.
using random_source = bool (*)(void* bytes, std::size_t size);

namespace detail {

// A 128-bit SipHash key.
struct sip_key {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

// Returns SipHash-1-3 of `data` under `key`: the table's hash.
std::uint64_t siphash_1_3(sip_key key, std::string_view data);
// Returns SipHash-2-4 of `data` under `key` (the same code with the published round counts).
std::uint64_t siphash_2_4(sip_key key, std::string_view data);

// Returns a key from `source` mixed with the clock, addresses and a count, so that no two keys in
// a process are alike, even where the source fails or repeats itself.
sip_key draw_key(random_source source);

}  // namespace detail

// Families keyed by their whole group prefix.
class group_table {
 public:
  // Creates an empty table with a key of its own, drawn from `random`.
  explicit group_table(random_source random);
  group_table(const group_table&) = delete;
  group_table& operator=(const group_table&) = delete;

  // Returns the family `name`, added with last_number 0 if new, valid until the next call.
  group_entry& find_or_add(std::string_view name);

  // True once the table outgrows the caches, and a lookup waits for memory.
  bool is_large() const { return slots_.size() >= large_table_slots; }

  // Starts loading the slot where finding `name` begins; changes nothing.
  void prefetch(std::string_view name) const {
    __builtin_prefetch(&slots_[static_cast<std::size_t>(hash_of(name)) & (slots_.size() - 1)]);
  }

  // The tests' look at the slots: the key, how many families, and how long the probes are.
  friend struct group_table_inspector;

 private:
  // A used slot holds its family's hash with `used_bit` set; a free slot holds 0.
  struct alignas(32) slot {
    std::uint64_t hash = 0;
    group_entry entry;
  };
  static constexpr std::uint64_t used_bit = std::uint64_t{1} << 63;
  static constexpr std::size_t large_table_slots = std::size_t{1} << 16;  // 2 MiB of slots

  std::uint64_t hash_of(std::string_view name) const;
  // Returns where in recent_ the slot of `name` may be remembered.
  static std::size_t recent_at(std::string_view name);
  void grow();
  family_name keep_name(std::string_view name);

  detail::sip_key key_;
  std::vector<slot> slots_;
  std::size_t size_ = 0;
  // The slot last found for a name that an unkeyed mix of its bytes puts here, checked by the
  // name before the keyed hash is computed; a wrong guess only costs the check. Cleared when the
  // slots move; looked at while the table holds a few families. 0.96 of the CPU time with every
  // header renumbered, 0.95 on 200 MB, 0.98 on 2 MB (41 pairs, a same-binary control 1.00); with
  // 1,000 and 1,000,000 families 1.01, within noise.
  static constexpr std::size_t recent_bits = 7;
  static constexpr std::size_t few_families = 64;
  std::uint32_t recent_[std::size_t{1} << recent_bits] = {};
  // Longer prefixes, each as its size and bytes, in blocks that never move: against an
  // allocation for each, 0.94 of the time and 127 MiB at the peak, not 150, on 100 MB of 1,000,000
  // families of 20-byte prefixes (15 pairs in each order, the same binary against itself 0.97 to
  // 0.99); the same with 1,000 families.
  std::vector<std::unique_ptr<char[]>> name_blocks_;
  char* block_free_ = nullptr;
  std::size_t block_left_ = 0;
};

}  // namespace renumber
