// The family table: open addressing with linear probing over 32-byte slots that hold the hash and
// the whole entry, a prefix of up to 15 bytes included, so that finding a family usually reads
// one cache line. The hash is SipHash-1-3 under a random key: names written to collide cannot be
// made without the key, so the probes stay short whatever the menu file holds.
// Against std::unordered_map, 1,000,000 families (100 MB): 0.49 s against 1.36 s.
#include "group_table.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace renumber {
namespace detail {
namespace {

std::uint64_t rotate_left(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

// Bytes as a little-endian number, whatever the machine's byte order.
std::uint64_t little_endian(const char* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  }
  return value;
}

// The last `left` (fewer than 8) bytes of `data` as a little-endian number, read in a load or two
// of whole words, not byte by byte: a name of 8 bytes or more ends with a load that overlaps the
// word before. 0.98 of the CPU time with every header renumbered (a family's prefix of 8 to 15
// bytes; 31 pairs, a same-binary control 1.00), 0.99 on 200 MB and 2 MB, within noise.
std::uint64_t last_bytes(std::string_view data, std::size_t left) {
  if (left == 0) return 0;
  const char* const end = data.data() + data.size();
  if (data.size() >= 8) return short_bytes::load_8(end - 8) >> (8 * (8 - left));
  const char* const p = end - left;
  if (left >= 4) {
    return short_bytes::load_4(p) |
           (std::uint64_t{short_bytes::load_4(end - 4)} << (8 * (left - 4)));
  }
  return std::uint64_t{static_cast<unsigned char>(p[0])} |
         (std::uint64_t{static_cast<unsigned char>(p[left / 2])} << (8 * (left / 2))) |
         (std::uint64_t{static_cast<unsigned char>(p[left - 1])} << (8 * (left - 1)));
}

template <int compression_rounds, int finalization_rounds>
std::uint64_t siphash(sip_key key, std::string_view data) {
  std::uint64_t v0 = key.k0 ^ 0x736f6d6570736575ULL;
  std::uint64_t v1 = key.k1 ^ 0x646f72616e646f6dULL;
  std::uint64_t v2 = key.k0 ^ 0x6c7967656e657261ULL;
  std::uint64_t v3 = key.k1 ^ 0x7465646279746573ULL;
  const auto round = [&] {
    v0 += v1;
    v1 = rotate_left(v1, 13);
    v1 ^= v0;
    v0 = rotate_left(v0, 32);
    v2 += v3;
    v3 = rotate_left(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotate_left(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotate_left(v1, 17);
    v1 ^= v2;
    v2 = rotate_left(v2, 32);
  };
  const auto compress = [&](std::uint64_t word) {
    v3 ^= word;
    for (int i = 0; i < compression_rounds; ++i) round();
    v0 ^= word;
  };

  const char* p = data.data();
  std::size_t left = data.size();
  for (; left >= 8; left -= 8, p += 8) compress(little_endian(p, 8));
  compress(last_bytes(data, left) | (std::uint64_t{data.size()} << 56));
  v2 ^= 0xff;
  for (int i = 0; i < finalization_rounds; ++i) round();
  return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace

std::uint64_t siphash_1_3(sip_key key, std::string_view data) { return siphash<1, 3>(key, data); }
std::uint64_t siphash_2_4(sip_key key, std::string_view data) { return siphash<2, 4>(key, data); }

sip_key draw_key(random_source source) {
  static std::uint64_t keys_drawn = 0;  // one thread: a plain count
  std::uint64_t random_words[4] = {};
  if (!source(random_words, sizeof random_words)) {
    // Then the key is no better than what is at hand, mixed below.
    for (std::uint64_t& word : random_words) word = 0;
  }

  const int on_the_stack = 0;
  const std::uint64_t at_hand[] = {
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()),
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()),
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&on_the_stack)),
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&keys_drawn)),
      keys_drawn++,
  };
  char bytes[sizeof at_hand + 1];
  std::memcpy(bytes, at_hand, sizeof at_hand);
  const std::string_view mixed(bytes, sizeof bytes);
  // Keyed by the source's words: as unpredictable as the better of the two sources.
  bytes[sizeof at_hand] = 0;
  const std::uint64_t k0 = siphash_2_4(sip_key{random_words[0], random_words[1]}, mixed);
  bytes[sizeof at_hand] = 1;
  const std::uint64_t k1 = siphash_2_4(sip_key{random_words[2], random_words[3]}, mixed);
  return sip_key{k0, k1};
}

}  // namespace detail

namespace {

constexpr std::size_t initial_slots = 64;
constexpr std::size_t name_block_size = std::size_t{64} * 1024;

// The table grows before it is more than this full.
constexpr std::size_t max_load_numerator = 7;
constexpr std::size_t max_load_denominator = 8;

}  // namespace

group_table::group_table(random_source random)
    : key_(detail::draw_key(random)), slots_(initial_slots) {}

std::uint64_t group_table::hash_of(std::string_view name) const {
  return detail::siphash_1_3(key_, name) | used_bit;
}

std::size_t group_table::recent_at(std::string_view name) {
  const std::size_t size = name.size();
  std::uint64_t mixed = size;
  if (size >= 8) {
    mixed ^= short_bytes::load_8(name.data()) ^
             detail::rotate_left(short_bytes::load_8(name.data() + size - 8), 29);
  } else if (size != 0) {
    mixed ^= detail::last_bytes(name, size) << 8;
  }
  return static_cast<std::size_t>((mixed * 0x9e3779b97f4a7c15ULL) >> (64 - recent_bits));
}

group_entry& group_table::find_or_add(std::string_view name) {
  // Only for a table of a few families: with 1,000 the guesses mostly failed, 1.05 of the time.
  std::uint32_t* const recent = size_ <= few_families ? &recent_[recent_at(name)] : nullptr;
  if (recent != nullptr && slots_[*recent].hash != 0 && slots_[*recent].entry.name == name) {
    return slots_[*recent].entry;
  }

  const std::uint64_t hash = hash_of(name);
  std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(hash) & mask;
  for (; slots_[at].hash != 0; at = (at + 1) & mask) {
    if (slots_[at].hash == hash && slots_[at].entry.name == name) {
      if (recent != nullptr) *recent = static_cast<std::uint32_t>(at);
      return slots_[at].entry;
    }
  }

  // Both may throw std::bad_alloc, and come before the entry is added: the table keeps every
  // family it had.
  if ((size_ + 1) * max_load_denominator > slots_.size() * max_load_numerator) {
    grow();
    mask = slots_.size() - 1;
    at = static_cast<std::size_t>(hash) & mask;
    while (slots_[at].hash != 0) at = (at + 1) & mask;
  }
  const family_name kept = keep_name(name);

  slot& added = slots_[at];
  added.hash = hash;
  added.entry.name = kept;
  added.entry.last_number = 0;
  ++size_;
  if (recent != nullptr) *recent = static_cast<std::uint32_t>(at);
  return added.entry;
}

void group_table::grow() {
  std::vector<slot> grown(slots_.size() * 2);
  const std::size_t mask = grown.size() - 1;
  for (const slot& old : slots_) {
    if (old.hash == 0) continue;
    std::size_t at = static_cast<std::size_t>(old.hash) & mask;
    while (grown[at].hash != 0) at = (at + 1) & mask;
    grown[at] = old;
  }
  slots_.swap(grown);
  std::fill(std::begin(recent_), std::end(recent_), 0);
}

family_name group_table::keep_name(std::string_view name) {
  family_name kept;
  if (name.size() <= family_name::inline_capacity) {
    std::copy(name.begin(), name.end(), kept.bytes_);
    kept.bytes_[family_name::tag_at] = static_cast<char>(name.size());
    return kept;
  }
  const std::size_t size = name.size();
  const std::size_t record_size = sizeof size + size;
  char* record;
  if (record_size > name_block_size / 4) {
    // A long name gets a block of its own, and the current block stays in use.
    name_blocks_.push_back(std::make_unique<char[]>(record_size));
    record = name_blocks_.back().get();
  } else {
    if (record_size > block_left_) {
      name_blocks_.push_back(std::make_unique<char[]>(name_block_size));
      block_free_ = name_blocks_.back().get();
      block_left_ = name_block_size;
    }
    record = block_free_;
    block_free_ += record_size;
    block_left_ -= record_size;
  }
  std::memcpy(record, &size, sizeof size);
  std::copy(name.begin(), name.end(), record + sizeof size);
  std::memcpy(kept.bytes_, &record, sizeof record);
  kept.bytes_[family_name::tag_at] = family_name::stored_apart;
  return kept;
}

}  // namespace renumber
