// The editor's side of every function of the extension interface, one per
// name of KX_INTERFACE_FUNCTIONS. interface_table.cpp checks each against its
// kx_<name>_fn type.
#pragma once

#include <kx/kx_extension.h>

namespace kelvo::host::interface {

// interface_table.cpp lists every name here and static_casts each function to its kx_<name>_fn
// type, so a signature that drifts from the interface fails to compile; all are noexcept because
// no C++ exception may cross into an extension.
void get_kelvo_version(KXKelvoVersion *r_version) noexcept;

void *mem_alloc(size_t p_bytes) noexcept;
void *mem_realloc(void *p_ptr, size_t p_bytes) noexcept;
void mem_free(void *p_ptr) noexcept;

void print_error(const char *p_description, const char *p_function, const char *p_file, int32_t p_line,
                 KXBool p_editor_notify) noexcept;
void print_warning(const char *p_description, const char *p_function, const char *p_file, int32_t p_line,
                   KXBool p_editor_notify) noexcept;
void print(const KXConstVariantPtr *p_parts, KXInt p_count) noexcept;
void push_warning(const KXConstVariantPtr *p_parts, KXInt p_count) noexcept;
void push_error(const KXConstVariantPtr *p_parts, KXInt p_count) noexcept;

// Parameters starting with r_ of an Uninitialized type are storage the function constructs a value
// in, as construct_in does for the containers, and the matching _destroy must later release it; p_
// parameters are inputs.
void variant_new_copy(KXUninitializedVariantPtr r_dest, KXConstVariantPtr p_src) noexcept;
void variant_new_nil(KXUninitializedVariantPtr r_dest) noexcept;
void variant_destroy(KXVariantPtr p_self) noexcept;
KXVariantType variant_get_type(KXConstVariantPtr p_self) noexcept;
KXVariantFromTypeConstructorFunc get_variant_from_type_constructor(KXVariantType p_type) noexcept;
KXTypeFromVariantConstructorFunc get_variant_to_type_constructor(KXVariantType p_type) noexcept;

void string_new_with_utf8_chars_and_len(KXUninitializedStringPtr r_dest, const char *p_contents,
                                        KXInt p_size) noexcept;
void string_new_with_utf32_chars_and_len(KXUninitializedStringPtr r_dest, const uint32_t *p_contents,
                                         KXInt p_char_count) noexcept;
void string_new_copy(KXUninitializedStringPtr r_dest, KXConstStringPtr p_src) noexcept;
void string_destroy(KXStringPtr p_self) noexcept;
KXInt string_to_utf8_chars(KXConstStringPtr p_self, char *r_text, KXInt p_max_write_length) noexcept;
KXInt string_to_utf32_chars(KXConstStringPtr p_self, uint32_t *r_text, KXInt p_max_write_length) noexcept;

void string_name_new_with_utf8_chars_and_len(KXUninitializedStringNamePtr r_dest, const char *p_contents,
                                             KXInt p_size) noexcept;
void string_name_new_from_string(KXUninitializedStringNamePtr r_dest, KXConstStringPtr p_src) noexcept;
void string_name_new_copy(KXUninitializedStringNamePtr r_dest, KXConstStringNamePtr p_src) noexcept;
void string_name_destroy(KXStringNamePtr p_self) noexcept;
void string_name_to_string(KXUninitializedStringPtr r_dest, KXConstStringNamePtr p_src) noexcept;

// array_set_typed succeeds only on an empty, untyped array; array_operator_index returns nullptr
// outside 0..size-1, while array_insert also accepts the size itself; refused values are reported
// as editor errors.
void array_new(KXUninitializedArrayPtr r_dest) noexcept;
void array_new_copy(KXUninitializedArrayPtr r_dest, KXConstArrayPtr p_src) noexcept;
void array_destroy(KXArrayPtr p_self) noexcept;
void array_assign(KXArrayPtr p_self, KXConstArrayPtr p_from) noexcept;
void array_set_typed(KXArrayPtr p_self, KXVariantType p_type, KXConstStringNamePtr p_class_name) noexcept;
KXVariantType array_get_typed_builtin(KXConstArrayPtr p_self) noexcept;
KXInt array_size(KXConstArrayPtr p_self) noexcept;
KXVariantPtr array_operator_index(KXArrayPtr p_self, KXInt p_index) noexcept;
void array_push_back(KXArrayPtr p_self, KXConstVariantPtr p_value) noexcept;
void array_insert(KXArrayPtr p_self, KXInt p_index, KXConstVariantPtr p_value) noexcept;

void dictionary_new(KXUninitializedDictionaryPtr r_dest) noexcept;
void dictionary_new_copy(KXUninitializedDictionaryPtr r_dest, KXConstDictionaryPtr p_src) noexcept;
void dictionary_destroy(KXDictionaryPtr p_self) noexcept;
KXInt dictionary_size(KXConstDictionaryPtr p_self) noexcept;
// The value pointer it returns comes from the dictionary's operator[] for any key, with no range
// rule.
KXVariantPtr dictionary_operator_index(KXDictionaryPtr p_self, KXConstVariantPtr p_key) noexcept;

void packed_byte_array_new(KXUninitializedPackedByteArrayPtr r_dest) noexcept;
void packed_byte_array_new_copy(KXUninitializedPackedByteArrayPtr r_dest, KXConstPackedByteArrayPtr p_src) noexcept;
void packed_byte_array_destroy(KXPackedByteArrayPtr p_self) noexcept;
KXInt packed_byte_array_size(KXConstPackedByteArrayPtr p_self) noexcept;
// Negative sizes are reported and ignored; both index functions give nullptr outside 0..size-1.
void packed_byte_array_resize(KXPackedByteArrayPtr p_self, KXInt p_size) noexcept;
uint8_t *packed_byte_array_operator_index(KXPackedByteArrayPtr p_self, KXInt p_index) noexcept;
const uint8_t *packed_byte_array_operator_index_const(KXConstPackedByteArrayPtr p_self, KXInt p_index) noexcept;

// Answers only "OS" and "ProjectSettings", and nullptr for any other name or when there is no
// current editor.
KXObjectPtr global_get_singleton(KXConstStringNamePtr p_name) noexcept;
KXObjectPtr classdb_construct_object(KXConstStringNamePtr p_classname) noexcept;
// The object functions accept only pointers the current editor's object registry knows; any other
// pointer is reported and the call does nothing.
void object_destroy(KXObjectPtr p_object) noexcept;
void object_set_instance(KXObjectPtr p_object, KXConstStringNamePtr p_classname,
                         KXClassInstancePtr p_instance) noexcept;
void object_set_instance_binding(KXObjectPtr p_object, void *p_token, void *p_binding,
                                 const KXInstanceBindingCallbacks *p_callbacks) noexcept;
// Always constructs r_class_name, even when it returns false, so the caller destroys it either
// way; the library argument is not read.
KXBool object_get_class_name(KXConstObjectPtr p_object, KXClassLibraryPtr p_library,
                             KXUninitializedStringNamePtr r_class_name) noexcept;
KXObjectID object_get_instance_id(KXConstObjectPtr p_object) noexcept;

// The hash is not read; the class is traced through registered extension parents to the editor
// class beneath it, and the method is looked up there.
KXMethodBindPtr classdb_get_method_bind(KXConstStringNamePtr p_classname, KXConstStringNamePtr p_methodname,
                                        int64_t p_hash) noexcept;
// Non-static binds first check that the instance is a living object whose core class derives from
// the bind's class.
void object_method_bind_ptrcall(KXMethodBindPtr p_method_bind, KXObjectPtr p_instance, const KXConstTypePtr *p_args,
                                KXTypePtr r_ret) noexcept;
// Refuses, with a report, a missing editor, an unknown library token, a null record, an empty or
// editor-class name, a parent that reaches no editor class, or missing create-instance and
// free-instance callbacks.
void classdb_register_extension_class3(KXClassLibraryPtr p_library, KXConstStringNamePtr p_class_name,
                                       KXConstStringNamePtr p_parent_class_name,
                                       const KXClassCreationInfo3 *p_extension_funcs) noexcept;
// Succeeds only for the library that registered the name.
void classdb_unregister_extension_class(KXClassLibraryPtr p_library, KXConstStringNamePtr p_class_name) noexcept;

} // namespace kelvo::host::interface
