// The editor's operating-system services.
#pragma once

#include <kelvo/object.hpp>
#include <kelvo/packed_byte_array.hpp>
#include <kelvo/string.hpp>

#include <cstdint>

namespace kelvo {

class OS : public Object {
public:
    using parent_type = Object;

    static const StringName &get_class_static();

    // The editor's "OS" singleton, nullptr when the editor has none.
    static OS *get_singleton();

    // p_size random bytes from the editor (callers check the size).
    PackedByteArray get_entropy(int32_t p_size);
    // The system's trusted CA certificates, as one PEM text.
    String get_system_ca_certificates();

    OS(internal::WrapExistingTag p_tag, KXObjectPtr p_owner) noexcept : Object(p_tag, p_owner) {}
};

} // namespace kelvo
