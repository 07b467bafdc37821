// The entries of a dictionary's payload.
#pragma once

#include <kelvo_host/value.hpp>

#include <array>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvo::host::detail {

// Entries in insertion order. Each stays at its address for as long as the
// payload lives, since the interface hands out pointers to the values. The
// first few live inside the payload, so a record of a handful of fields
// costs one allocation; later ones live in blocks that double in size.
// Past a few entries a hash index finds a key without comparing it with
// every other.
class DictionaryEntries {
public:
    using Entry = std::pair<Value, Value>;

    DictionaryEntries() = default;
    DictionaryEntries(const DictionaryEntries &other);
    DictionaryEntries &operator=(const DictionaryEntries &) = delete;
    ~DictionaryEntries();

    std::size_t size() const noexcept { return size_; }
    // index < size().
    Entry &operator[](std::size_t index) noexcept;
    const Entry &operator[](std::size_t index) const noexcept;

    // nullptr when missing.
    const Value *find(const Value &key) const;
    // The value of the key, added as nil when missing.
    Value &find_or_add(const Value &key);
    // The value of a key that is not there yet, added as nil.
    Value &add_new(const Value &key) { return add(key).second; }

private:
    // Record fields: a status file has 3, a commit and a hunk 5.
    static constexpr std::size_t inline_count = 5;
    // Dictionaries smaller than this are searched entry by entry.
    static constexpr std::size_t indexed_from = 16;

    using Index = std::unordered_multimap<std::size_t, std::size_t>;

    Entry &add(const Value &key);
    void build_index() noexcept;
    std::size_t find_position(const Value &key) const;

    std::array<Entry, inline_count> inline_entries_;
    // Block k + 1 holds inline_count << (k + 1) entries.
    std::vector<std::unique_ptr<Entry[]>> blocks_;
    std::size_t size_ = 0;
    std::unique_ptr<Index> index_;
};

} // namespace kelvo::host::detail
