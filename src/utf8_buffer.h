#pragma once

#include <kelvo/string.hpp>

#include <cstddef>
#include <optional>
#include <vector>

// A NUL-terminated copy of an editor String's UTF-8 bytes, for libgit2 calls
// that take text. Made right before the calls that need it and released when
// it goes out of scope, so no text outlives the operation or callback.
//
// libgit2 reads most texts up to their first NUL, so a String that holds one
// would reach it cut short and name something else: "feature\0x" would
// delete the branch "feature". Such texts are copied only through `of`,
// which refuses them; the one way around it, `counted`, is for calls that are
// handed the byte count as well.
class Utf8Buffer {
public:
    // The copy of a text that libgit2 reads up to its terminator; nullopt,
    // after one error naming `operation`, when the text holds a NUL. The
    // error never shows the text, which may be a password.
    [[nodiscard]] static std::optional<Utf8Buffer> of(const kelvo::String &text, const char *operation);

    // The copy of a text whose every byte counts, NULs included, for the
    // calls that take size() alongside get().
    [[nodiscard]] static Utf8Buffer counted(const kelvo::String &text);

    // The first byte, for libgit2; valid while the buffer lives.
    [[nodiscard]] const char *get() const noexcept { return bytes_.data(); }
    // The number of UTF-8 bytes, without the terminating NUL.
    [[nodiscard]] std::size_t size() const noexcept { return bytes_.size() - 1; }

private:
    explicit Utf8Buffer(const kelvo::String &text);

    std::vector<char> bytes_; // n bytes of text, then one NUL
};
