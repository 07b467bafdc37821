// Interning of string names. Entries live as long as the process: names are
// few (class, method and key names), and a name handed to an extension must
// stay valid however the extension copies it or when it is released.
#include <kelvo_host/value.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kelvo::host {

struct StringName::Entry {
    std::string utf8;
    String text;
};

namespace {

template <class Entry> class NameTable {
public:
    const Entry *intern(std::string_view utf8) {
        const std::lock_guard lock(mutex_);
        std::string key(utf8);
        auto found = entries_.find(key);
        if (found != entries_.end()) {
            return found->second.get();
        }
        auto entry = std::make_unique<Entry>(Entry{key, String::from_utf8(utf8)});
        const Entry *address = entry.get();
        entries_.emplace(std::move(key), std::move(entry));
        return address;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<Entry>> entries_;
};

template <class Entry> NameTable<Entry> &name_table() {
    // Never destroyed, so that names stay valid while static objects of
    // other units (and extensions unloading late) still use them.
    static auto *table = new NameTable<Entry>();
    return *table;
}

} // namespace

StringName::StringName(std::string_view utf8) {
    if (!utf8.empty()) {
        entry_ = name_table<Entry>().intern(utf8);
    }
}

StringName::StringName(const String &text) : StringName(text.utf8()) {}

std::string StringName::utf8() const {
    return entry_ == nullptr ? std::string{} : entry_->utf8;
}

String StringName::to_string() const {
    return entry_ == nullptr ? String{} : entry_->text;
}

bool StringName::empty() const noexcept {
    return entry_ == nullptr;
}

} // namespace kelvo::host
