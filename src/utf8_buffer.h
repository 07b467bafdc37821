#pragma once

#include <kelvo/string.hpp>

#include <cstddef>
#include <vector>

// A NUL-terminated copy of an editor String's UTF-8 bytes, for libgit2 calls
// that take text. Made right before the calls that need it and released when
// it goes out of scope, so no text outlives the operation or callback.
class Utf8Buffer {
public:
    explicit Utf8Buffer(const kelvo::String &text);

    // The first byte, for libgit2; valid while the buffer lives.
    [[nodiscard]] const char *get() const noexcept { return bytes_.data(); }
    // The number of UTF-8 bytes, without the terminating NUL.
    [[nodiscard]] std::size_t size() const noexcept { return bytes_.size() - 1; }

private:
    std::vector<char> bytes_; // n bytes of text, then one NUL
};
