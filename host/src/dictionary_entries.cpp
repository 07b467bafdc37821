/*
 * Stores a dictionary's entries in insertion order, first in a fixed inline array of five and then
 * in blocks that double in size, so an entry never moves once added. Lookups go through
 * find_position. It scans every entry until the dictionary holds sixteen, and after that it uses a
 * multimap from key hash to position. add makes room, records the hash, writes the key and builds
 * the index once the size reaches the threshold. Copying re-adds each key in order and assigns its
 * value, so the copy gets its own blocks and index.
 */
#include "dictionary_entries.hpp"

#include <bit>
#include <functional>
#include <new>
#include <string_view>

namespace kelvo::host::detail {
namespace {

// Answered by find_position for a missing key.
constexpr std::size_t not_found = static_cast<std::size_t>(-1);

// Equal keys hash equally; keys of the container types share one hash per
// type and are told apart by comparison.
std::size_t hash_of(const Value &key) {
    struct Hasher {
        std::size_t operator()(std::monostate) const { return 0; }
        std::size_t operator()(bool value) const { return std::hash<bool>{}(value); }
        std::size_t operator()(std::int64_t value) const { return std::hash<std::int64_t>{}(value); }
        std::size_t operator()(double value) const { return std::hash<double>{}(value); }
        std::size_t operator()(const String &value) const { return std::hash<std::string_view>{}(value.utf8_view()); }
        std::size_t operator()(const StringName &value) const { return std::hash<std::string>{}(value.utf8()); }
        std::size_t operator()(const ObjectRef &value) const { return std::hash<KXObjectPtr>{}(value.object); }
        std::size_t operator()(const Dictionary &) const { return 0; }
        std::size_t operator()(const Array &) const { return 0; }
        std::size_t operator()(const PackedByteArray &) const { return 0; }
    };
    // The type is mixed in so that keys of different types with equal std::hash values usually
    // land apart; equality is still decided by same_key.
    return std::visit(Hasher{}, key.storage()) ^ (static_cast<std::size_t>(key.type()) * 0x9E3779B97F4A7C15ULL);
}

// Keys are nearly always Strings, and a record's keys are shared payloads,
// so Strings are compared directly rather than through the variant.
bool same_key(const Value &a, const Value &b) noexcept {
    if (a.type() != b.type()) {
        return false;
    }
    if (a.type() == KX_VARIANT_TYPE_STRING) {
        return *std::get_if<String>(&a.storage()) == *std::get_if<String>(&b.storage());
    }
    return a == b;
}

} // namespace

DictionaryEntries::DictionaryEntries(const DictionaryEntries &other) {
    for (std::size_t i = 0; i < other.size_; ++i) {
        const Entry &entry = other[i];
        // add appends the key, and the value is then assigned into the entry it answered; the
        // source's keys are already distinct, so no lookup is made.
        add(entry.first).second = entry.second;
    }
}

DictionaryEntries::~DictionaryEntries() = default;

DictionaryEntries::Entry &DictionaryEntries::operator[](std::size_t index) noexcept {
    if (index < inline_count) {
        return inline_entries_[index];
    }
    // Block k starts at inline_count * (2^k - 1).
    const std::size_t block = std::bit_width(index / inline_count + 1) - 1;
    // With inline_count 5, index 7 gives 7 / 5 + 1 = 2, bit_width 2, block 1 starting at 5, offset
    // 2; index 15 gives 4, bit_width 3, block 2 starting at 15, offset 0.
    const std::size_t offset = index - inline_count * ((std::size_t{1} << block) - 1);
    // blocks_[0] is block 1, because block 0 is the inline array.
    return blocks_[block - 1][offset];
}

const DictionaryEntries::Entry &DictionaryEntries::operator[](std::size_t index) const noexcept {
    // The const form reuses the non-const arithmetic; nothing is written through the cast.
    return const_cast<DictionaryEntries &>(*this)[index];
}

const Value *DictionaryEntries::find(const Value &key) const {
    const std::size_t position = find_position(key);
    return position == not_found ? nullptr : &(*this)[position].second;
}

Value &DictionaryEntries::find_or_add(const Value &key) {
    const std::size_t position = find_position(key);
    return position == not_found ? add(key).second : (*this)[position].second;
}

std::size_t DictionaryEntries::find_position(const Value &key) const {
    if (index_ == nullptr) {
        for (std::size_t i = 0; i < size_; ++i) {
            if (same_key((*this)[i].first, key)) {
                return i;
            }
        }
        return not_found;
    }
    const auto [begin, end] = index_->equal_range(hash_of(key));
    for (auto candidate = begin; candidate != end; ++candidate) {
        if (same_key((*this)[candidate->second].first, key)) {
            return candidate->second;
        }
    }
    return not_found;
}

DictionaryEntries::Entry &DictionaryEntries::add(const Value &key) {
    if (size_ >= inline_count) {
        // A block is allocated only when size_ is the first index of a new block; at size_ 5 block
        // is 1 and blocks_ is empty, so a block of 10 is made, and at size_ 6 nothing is.
        const std::size_t block = std::bit_width(size_ / inline_count + 1) - 1;
        if (block > blocks_.size()) {
            blocks_.push_back(std::make_unique<Entry[]>(inline_count << block));
        }
    }
    if (index_ != nullptr) {
        // The hash is recorded under size_, the position the new entry is about to take; if
        // emplacing throws, size_ is unchanged and the entry is not added.
        index_->emplace(hash_of(key), size_);
    }
    Entry &entry = (*this)[size_];
    entry.first = key;
    ++size_;
    // At the sixteenth entry the index is built over all entries, the new one included.
    if (index_ == nullptr && size_ >= indexed_from) {
        build_index();
    }
    return entry;
}

void DictionaryEntries::build_index() noexcept {
    try {
        auto index = std::make_unique<Index>();
        for (std::size_t i = 0; i < size_; ++i) {
            index->emplace(hash_of((*this)[i].first), i);
        }
        // The index is installed only once complete, so a failure part way leaves the dictionary
        // without one, as before.
        index_ = std::move(index);
    } catch (const std::bad_alloc &) {
        // Without an index the entries are searched one by one, and the
        // next addition tries again.
    }
}

} // namespace kelvo::host::detail
