/*
 * The Kelvo editor's extension interface, KXExtension.
 *
 * Everything that crosses the boundary between the editor (the host) and an
 * extension library is declared here, in plain C, so that either side can be
 * written in any language.
 *
 * How an extension meets the editor:
 *   1. The editor loads the library and calls its entry function (a
 *      KXInitializationFunction exported under a name the user configures)
 *      with the interface lookup function, the library token and an
 *      initialization record to fill in.
 *   2. The extension resolves every editor function it needs by name through
 *      the lookup function. The function resolved by "<name>" has the type
 *      kx_<name>_fn; KX_INTERFACE_FUNCTIONS lists every name.
 *   3. The editor calls initialize(level) for levels 0 to 3 and, at unload,
 *      deinitialize(level) for levels 3 to 0.
 *
 * Values. Builtin values (String, StringName, Array, Dictionary,
 * PackedByteArray) are opaque slots of KX_VALUE_SLOT_SIZE bytes owned by
 * whoever holds the slot; Variants are opaque slots of KX_VARIANT_SIZE bytes.
 * A slot is made by one of the *_new* functions and ends with its *_destroy
 * function. Values are shared copy-on-write inside the editor, so copies are
 * cheap.
 *
 * Calls through a method bind or a virtual (ptrcall). Arguments come as an
 * array of pointers, one per argument, each pointing at a value in this form:
 *   bool   KXBool (one byte, any non-zero byte is true)
 *   int    int64_t
 *   float  double
 *   String, StringName, Array, Dictionary, PackedByteArray: their slot
 *   Object KXObjectPtr (the pointer points at a KXObjectPtr)
 *   Variant: a variant slot
 * The result pointer points at an initialized value of the result type (an
 * empty String, an empty Array, a zero byte, a null KXObjectPtr, ...); the
 * callee overwrites it by assignment. A call without a result leaves it
 * untouched (it may be NULL). An object result of a reference-counted class
 * carries one reference, which the caller owns.
 *
 * Records that cross the boundary only ever grow at the end; a new field
 * means a new revision, named by a digit after the record's name and after
 * the function that takes it.
 */
#ifndef KX_EXTENSION_H
#define KX_EXTENSION_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Version                                                                   */
/* ------------------------------------------------------------------------ */

/* The interface version this header describes. An extension built against
 * it refuses an editor that reports an older one. */
#define KX_INTERFACE_VERSION_MAJOR 4
#define KX_INTERFACE_VERSION_MINOR 3
#define KX_INTERFACE_VERSION_PATCH 0

typedef struct KXKelvoVersion {
    uint32_t major;
    uint32_t minor;
    uint32_t patch;
    const char *string; /* e.g. "Kelvo Engine v4.3.0"; owned by the editor */
} KXKelvoVersion;

/* ------------------------------------------------------------------------ */
/* Scalars and handles                                                       */
/* ------------------------------------------------------------------------ */

typedef uint8_t KXBool;
typedef int64_t KXInt;
typedef uint64_t KXObjectID;

#ifdef __cplusplus
#define KX_FALSE (KXBool{0})
#define KX_TRUE (KXBool{1})
#else
#define KX_FALSE ((KXBool)0)
#define KX_TRUE ((KXBool)1)
#endif

/* Slots of builtin values and variants. Their size and alignment are the
 * same for 32-bit and 64-bit pointers: a value slot holds one pointer (on a
 * 32-bit build its last 4 bytes are unused), a variant slot a type tag and
 * up to 16 bytes of value, and both are aligned for a 64-bit integer or a
 * double, which 32-bit Windows aligns to 8 bytes. */
#define KX_VALUE_SLOT_SIZE 8
#define KX_VARIANT_SIZE 24
#define KX_SLOT_ALIGNMENT 8

typedef void *KXStringPtr;
typedef const void *KXConstStringPtr;
typedef void *KXUninitializedStringPtr;
typedef void *KXStringNamePtr;
typedef const void *KXConstStringNamePtr;
typedef void *KXUninitializedStringNamePtr;
typedef void *KXArrayPtr;
typedef const void *KXConstArrayPtr;
typedef void *KXUninitializedArrayPtr;
typedef void *KXDictionaryPtr;
typedef const void *KXConstDictionaryPtr;
typedef void *KXUninitializedDictionaryPtr;
typedef void *KXPackedByteArrayPtr;
typedef const void *KXConstPackedByteArrayPtr;
typedef void *KXUninitializedPackedByteArrayPtr;
typedef void *KXVariantPtr;
typedef const void *KXConstVariantPtr;
typedef void *KXUninitializedVariantPtr;
typedef void *KXTypePtr;
typedef const void *KXConstTypePtr;
typedef void *KXUninitializedTypePtr;

/* An object of the editor. */
typedef void *KXObjectPtr;
typedef const void *KXConstObjectPtr;
/* The extension's own instance attached to an editor object. */
typedef void *KXClassInstancePtr;
/* The editor's token for one loaded library. */
typedef void *KXClassLibraryPtr;
/* A method of an editor class, found by name. */
typedef const void *KXMethodBindPtr;

typedef enum KXVariantType {
    KX_VARIANT_TYPE_NIL = 0,
    KX_VARIANT_TYPE_BOOL = 1,
    KX_VARIANT_TYPE_INT = 2,
    KX_VARIANT_TYPE_FLOAT = 3,
    KX_VARIANT_TYPE_STRING = 4,
    KX_VARIANT_TYPE_STRING_NAME = 5,
    KX_VARIANT_TYPE_OBJECT = 6,
    KX_VARIANT_TYPE_DICTIONARY = 7,
    KX_VARIANT_TYPE_ARRAY = 8,
    KX_VARIANT_TYPE_PACKED_BYTE_ARRAY = 9,
    KX_VARIANT_TYPE_MAX
} KXVariantType;

/* ------------------------------------------------------------------------ */
/* Initialization                                                            */
/* ------------------------------------------------------------------------ */

typedef enum KXInitializationLevel {
    KX_INITIALIZATION_CORE = 0,
    KX_INITIALIZATION_SERVERS = 1,
    KX_INITIALIZATION_SCENE = 2,
    KX_INITIALIZATION_EDITOR = 3,
    KX_MAX_INITIALIZATION_LEVEL
} KXInitializationLevel;

typedef struct KXInitialization {
    /* The lowest level at which the extension wants to be initialized. */
    KXInitializationLevel minimum_initialization_level;
    void *userdata;
    void (*initialize)(void *userdata, KXInitializationLevel level);
    void (*deinitialize)(void *userdata, KXInitializationLevel level);
} KXInitialization;

typedef void (*KXInterfaceFunctionPtr)(void);

/* Answers the address of the editor function called p_function_name, or
 * NULL when the editor has no function of that name. */
typedef KXInterfaceFunctionPtr (*KXInterfaceGetProcAddress)(const char *p_function_name);

/* The extension's entry. Answers true when the library may be used. */
typedef KXBool (*KXInitializationFunction)(KXInterfaceGetProcAddress p_get_proc_address,
                                           KXClassLibraryPtr p_library,
                                           KXInitialization *r_initialization);

/* ------------------------------------------------------------------------ */
/* Extension classes                                                         */
/* ------------------------------------------------------------------------ */

typedef struct KXPropertyInfo {
    KXVariantType type;
    KXStringNamePtr name;
    KXStringNamePtr class_name;
    uint32_t hint;
    KXStringPtr hint_string;
    uint32_t usage;
} KXPropertyInfo;

/* The hint whose hint string names a class. */
#define KX_PROPERTY_HINT_RESOURCE_TYPE 17

/* Sent once an instance is fully built. */
#define KX_NOTIFICATION_POSTINITIALIZE 0

typedef void *(*KXInstanceBindingCreateCallback)(void *p_token, void *p_instance);
typedef void (*KXInstanceBindingFreeCallback)(void *p_token, void *p_instance, void *p_binding);
typedef KXBool (*KXInstanceBindingReferenceCallback)(void *p_token, void *p_binding, KXBool p_reference);

typedef struct KXInstanceBindingCallbacks {
    KXInstanceBindingCreateCallback create_callback;
    KXInstanceBindingFreeCallback free_callback;
    KXInstanceBindingReferenceCallback reference_callback;
} KXInstanceBindingCallbacks;

typedef KXBool (*KXClassSet)(KXClassInstancePtr p_instance, KXConstStringNamePtr p_name, KXConstVariantPtr p_value);
typedef KXBool (*KXClassGet)(KXClassInstancePtr p_instance, KXConstStringNamePtr p_name, KXVariantPtr r_ret);
typedef const KXPropertyInfo *(*KXClassGetPropertyList)(KXClassInstancePtr p_instance, uint32_t *r_count);
typedef void (*KXClassFreePropertyList)(KXClassInstancePtr p_instance, const KXPropertyInfo *p_list, uint32_t p_count);
typedef KXBool (*KXClassPropertyCanRevert)(KXClassInstancePtr p_instance, KXConstStringNamePtr p_name);
typedef KXBool (*KXClassPropertyGetRevert)(KXClassInstancePtr p_instance, KXConstStringNamePtr p_name, KXVariantPtr r_ret);
typedef KXBool (*KXClassValidateProperty)(KXClassInstancePtr p_instance, KXPropertyInfo *p_property);
typedef void (*KXClassNotification)(KXClassInstancePtr p_instance, int32_t p_what, KXBool p_reversed);
typedef void (*KXClassToString)(KXClassInstancePtr p_instance, KXBool *r_is_valid, KXStringPtr p_out);
typedef void (*KXClassReference)(KXClassInstancePtr p_instance);
typedef void (*KXClassUnreference)(KXClassInstancePtr p_instance);
typedef KXObjectPtr (*KXClassCreateInstance)(void *p_class_userdata);
typedef void (*KXClassFreeInstance)(void *p_class_userdata, KXClassInstancePtr p_instance);
typedef KXClassInstancePtr (*KXClassRecreateInstance)(void *p_class_userdata, KXObjectPtr p_object);
/* A virtual operation's call adapter: instance, argument pointers, result. */
typedef void (*KXClassCallVirtual)(KXClassInstancePtr p_instance, const KXConstTypePtr *p_args, KXTypePtr r_ret);
typedef KXClassCallVirtual (*KXClassGetVirtual)(void *p_class_userdata, KXConstStringNamePtr p_name);
typedef void *(*KXClassGetVirtualCallData)(void *p_class_userdata, KXConstStringNamePtr p_name);
typedef void (*KXClassCallVirtualWithData)(KXClassInstancePtr p_instance, KXConstStringNamePtr p_name,
                                           void *p_virtual_call_userdata, const KXConstTypePtr *p_args,
                                           KXTypePtr r_ret);
typedef uint64_t (*KXClassGetRID)(KXClassInstancePtr p_instance);

/* Class-creation record, revision 3. */
typedef struct KXClassCreationInfo3 {
    KXBool is_virtual;
    KXBool is_abstract;
    KXBool is_exposed;
    KXBool is_runtime;
    KXClassSet set_func;
    KXClassGet get_func;
    KXClassGetPropertyList get_property_list_func;
    KXClassFreePropertyList free_property_list_func;
    KXClassPropertyCanRevert property_can_revert_func;
    KXClassPropertyGetRevert property_get_revert_func;
    KXClassValidateProperty validate_property_func;
    KXClassNotification notification_func;
    KXClassToString to_string_func;
    KXClassReference reference_func;
    KXClassUnreference unreference_func;
    KXClassCreateInstance create_instance_func; /* required */
    KXClassFreeInstance free_instance_func;     /* required */
    KXClassRecreateInstance recreate_instance_func;
    KXClassGetVirtual get_virtual_func;
    KXClassGetVirtualCallData get_virtual_call_data_func;
    KXClassCallVirtualWithData call_virtual_with_data_func;
    KXClassGetRID get_rid_func;
    void *class_userdata;
} KXClassCreationInfo3;

/* The records' layout is part of the interface. */
#if defined(__cplusplus)
#define KX_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define KX_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
#define KX_STATIC_ASSERT(cond, msg)
#endif
KX_STATIC_ASSERT(offsetof(KXClassCreationInfo3, set_func) == sizeof(void *),
                 "the four flags share the first pointer-sized word");
KX_STATIC_ASSERT(offsetof(KXClassCreationInfo3, class_userdata) == 19 * sizeof(void *),
                 "class_userdata is the 23rd field");
KX_STATIC_ASSERT(sizeof(KXClassCreationInfo3) == 20 * sizeof(void *), "revision 3 has 23 fields");
KX_STATIC_ASSERT(offsetof(KXPropertyInfo, usage) == 5 * sizeof(void *), "property record layout");
KX_STATIC_ASSERT(offsetof(KXInitialization, deinitialize) == 3 * sizeof(void *), "initialization record layout");
KX_STATIC_ASSERT(sizeof(void *) <= KX_VALUE_SLOT_SIZE, "a value slot holds a pointer");
KX_STATIC_ASSERT(sizeof(int64_t) <= KX_SLOT_ALIGNMENT && sizeof(double) <= KX_SLOT_ALIGNMENT,
                 "slots are aligned for every scalar a variant holds");
KX_STATIC_ASSERT(KX_VALUE_SLOT_SIZE % KX_SLOT_ALIGNMENT == 0 && KX_VARIANT_SIZE % KX_SLOT_ALIGNMENT == 0,
                 "arrays of slots keep every slot aligned");

/* ------------------------------------------------------------------------ */
/* Editor functions                                                          */
/* ------------------------------------------------------------------------ */

/* "get_kelvo_version" */
typedef void (*kx_get_kelvo_version_fn)(KXKelvoVersion *r_version);

/* Memory. The editor's allocator; blocks come back aligned for any type. */
/* "mem_alloc" */
typedef void *(*kx_mem_alloc_fn)(size_t p_bytes);
/* "mem_realloc" */
typedef void *(*kx_mem_realloc_fn)(void *p_ptr, size_t p_bytes);
/* "mem_free" */
typedef void (*kx_mem_free_fn)(void *p_ptr);

/* Located reports: an error or warning with the function, source file and
 * line it belongs to. The editor shows them in its error log. */
/* "print_error" */
typedef void (*kx_print_error_fn)(const char *p_description, const char *p_function, const char *p_file,
                                      int32_t p_line, KXBool p_editor_notify);
/* "print_warning" */
typedef void (*kx_print_warning_fn)(const char *p_description, const char *p_function, const char *p_file,
                                        int32_t p_line, KXBool p_editor_notify);

/* Output: the editor turns each part into text (integers in decimal) and
 * joins the parts without a separator into one line of output, one warning
 * or one error. */
/* "print" */
typedef void (*kx_print_fn)(const KXConstVariantPtr *p_parts, KXInt p_count);
/* "push_warning" */
typedef void (*kx_push_warning_fn)(const KXConstVariantPtr *p_parts, KXInt p_count);
/* "push_error" */
typedef void (*kx_push_error_fn)(const KXConstVariantPtr *p_parts, KXInt p_count);

/* Variants. */
typedef void (*KXVariantFromTypeConstructorFunc)(KXUninitializedVariantPtr r_variant, KXTypePtr p_value);
typedef void (*KXTypeFromVariantConstructorFunc)(KXUninitializedTypePtr r_value, KXVariantPtr p_variant);
/* "variant_new_copy" */
typedef void (*kx_variant_new_copy_fn)(KXUninitializedVariantPtr r_dest, KXConstVariantPtr p_src);
/* "variant_new_nil" */
typedef void (*kx_variant_new_nil_fn)(KXUninitializedVariantPtr r_dest);
/* "variant_destroy" */
typedef void (*kx_variant_destroy_fn)(KXVariantPtr p_self);
/* "variant_get_type" */
typedef KXVariantType (*kx_variant_get_type_fn)(KXConstVariantPtr p_self);
/* "get_variant_from_type_constructor": the function that wraps a value of
 * the type (in its ptrcall form) into a new variant. */
typedef KXVariantFromTypeConstructorFunc (*kx_get_variant_from_type_constructor_fn)(KXVariantType p_type);
/* "get_variant_to_type_constructor": the function that makes a new value of
 * the type from a variant that holds one. */
typedef KXTypeFromVariantConstructorFunc (*kx_get_variant_to_type_constructor_fn)(KXVariantType p_type);

/* Strings. Text is counted in bytes (UTF-8) or code points (UTF-32). */
/* "string_new_with_utf8_chars_and_len" */
typedef void (*kx_string_new_with_utf8_chars_and_len_fn)(KXUninitializedStringPtr r_dest, const char *p_contents,
                                                        KXInt p_size);
/* "string_new_with_utf32_chars_and_len" */
typedef void (*kx_string_new_with_utf32_chars_and_len_fn)(KXUninitializedStringPtr r_dest,
                                                         const uint32_t *p_contents, KXInt p_char_count);
/* "string_new_copy" */
typedef void (*kx_string_new_copy_fn)(KXUninitializedStringPtr r_dest, KXConstStringPtr p_src);
/* "string_destroy" */
typedef void (*kx_string_destroy_fn)(KXStringPtr p_self);
/* "string_to_utf8_chars": writes at most p_max_write_length bytes (no NUL)
 * and answers the full length in bytes; r_text may be NULL to ask the
 * length alone. */
typedef KXInt (*kx_string_to_utf8_chars_fn)(KXConstStringPtr p_self, char *r_text, KXInt p_max_write_length);
/* "string_to_utf32_chars": as above, in code points. */
typedef KXInt (*kx_string_to_utf32_chars_fn)(KXConstStringPtr p_self, uint32_t *r_text,
                                               KXInt p_max_write_length);

/* String names: interned, immutable strings used as names. */
/* "string_name_new_with_utf8_chars_and_len" */
typedef void (*kx_string_name_new_with_utf8_chars_and_len_fn)(KXUninitializedStringNamePtr r_dest,
                                                            const char *p_contents, KXInt p_size);
/* "string_name_new_from_string" */
typedef void (*kx_string_name_new_from_string_fn)(KXUninitializedStringNamePtr r_dest, KXConstStringPtr p_src);
/* "string_name_new_copy" */
typedef void (*kx_string_name_new_copy_fn)(KXUninitializedStringNamePtr r_dest, KXConstStringNamePtr p_src);
/* "string_name_destroy" */
typedef void (*kx_string_name_destroy_fn)(KXStringNamePtr p_self);
/* "string_name_to_string" */
typedef void (*kx_string_name_to_string_fn)(KXUninitializedStringPtr r_dest, KXConstStringNamePtr p_src);

/* Arrays of variants, optionally typed (all elements of one type). */
/* "array_new" */
typedef void (*kx_array_new_fn)(KXUninitializedArrayPtr r_dest);
/* "array_new_copy" */
typedef void (*kx_array_new_copy_fn)(KXUninitializedArrayPtr r_dest, KXConstArrayPtr p_src);
/* "array_destroy" */
typedef void (*kx_array_destroy_fn)(KXArrayPtr p_self);
/* "array_assign": p_self takes p_from's contents and element type. */
typedef void (*kx_array_assign_fn)(KXArrayPtr p_self, KXConstArrayPtr p_from);
/* "array_set_typed": only on an empty, untyped array. */
typedef void (*kx_array_set_typed_fn)(KXArrayPtr p_self, KXVariantType p_type, KXConstStringNamePtr p_class_name);
/* "array_get_typed_builtin": KX_VARIANT_TYPE_NIL for an untyped array. */
typedef KXVariantType (*kx_array_get_typed_builtin_fn)(KXConstArrayPtr p_self);
/* "array_size" */
typedef KXInt (*kx_array_size_fn)(KXConstArrayPtr p_self);
/* "array_operator_index": the element's variant, NULL when out of range. */
typedef KXVariantPtr (*kx_array_operator_index_fn)(KXArrayPtr p_self, KXInt p_index);
/* "array_push_back": refused (and reported) when a typed array is given
 * an element of another type. */
typedef void (*kx_array_push_back_fn)(KXArrayPtr p_self, KXConstVariantPtr p_value);
/* "array_insert": p_index from 0 to size; same typing rule. */
typedef void (*kx_array_insert_fn)(KXArrayPtr p_self, KXInt p_index, KXConstVariantPtr p_value);

/* Dictionaries of variant keys to variant values, in insertion order. */
/* "dictionary_new" */
typedef void (*kx_dictionary_new_fn)(KXUninitializedDictionaryPtr r_dest);
/* "dictionary_new_copy" */
typedef void (*kx_dictionary_new_copy_fn)(KXUninitializedDictionaryPtr r_dest, KXConstDictionaryPtr p_src);
/* "dictionary_destroy" */
typedef void (*kx_dictionary_destroy_fn)(KXDictionaryPtr p_self);
/* "dictionary_size" */
typedef KXInt (*kx_dictionary_size_fn)(KXConstDictionaryPtr p_self);
/* "dictionary_operator_index": the value for the key, inserted as nil when
 * missing. */
typedef KXVariantPtr (*kx_dictionary_operator_index_fn)(KXDictionaryPtr p_self, KXConstVariantPtr p_key);

/* Byte arrays. */
/* "packed_byte_array_new" */
typedef void (*kx_packed_byte_array_new_fn)(KXUninitializedPackedByteArrayPtr r_dest);
/* "packed_byte_array_new_copy" */
typedef void (*kx_packed_byte_array_new_copy_fn)(KXUninitializedPackedByteArrayPtr r_dest,
                                                  KXConstPackedByteArrayPtr p_src);
/* "packed_byte_array_destroy" */
typedef void (*kx_packed_byte_array_destroy_fn)(KXPackedByteArrayPtr p_self);
/* "packed_byte_array_size" */
typedef KXInt (*kx_packed_byte_array_size_fn)(KXConstPackedByteArrayPtr p_self);
/* "packed_byte_array_resize": new bytes are zero. */
typedef void (*kx_packed_byte_array_resize_fn)(KXPackedByteArrayPtr p_self, KXInt p_size);
/* "packed_byte_array_operator_index": writable bytes, NULL when out of
 * range; valid until the array is resized or destroyed. */
typedef uint8_t *(*kx_packed_byte_array_operator_index_fn)(KXPackedByteArrayPtr p_self, KXInt p_index);
/* "packed_byte_array_operator_index_const" */
typedef const uint8_t *(*kx_packed_byte_array_operator_index_const_fn)(KXConstPackedByteArrayPtr p_self,
                                                                       KXInt p_index);

/* Objects. */
/* "global_get_singleton": NULL when the editor has no such singleton. */
typedef KXObjectPtr (*kx_global_get_singleton_fn)(KXConstStringNamePtr p_name);
/* "classdb_construct_object": a new object of an editor class. */
typedef KXObjectPtr (*kx_classdb_construct_object_fn)(KXConstStringNamePtr p_classname);
/* "object_destroy" */
typedef void (*kx_object_destroy_fn)(KXObjectPtr p_object);
/* "object_set_instance": attaches an extension instance of the named
 * extension class to the object. */
typedef void (*kx_object_set_instance_fn)(KXObjectPtr p_object, KXConstStringNamePtr p_classname,
                                             KXClassInstancePtr p_instance);
/* "object_set_instance_binding" */
typedef void (*kx_object_set_instance_binding_fn)(KXObjectPtr p_object, void *p_token, void *p_binding,
                                                    const KXInstanceBindingCallbacks *p_callbacks);
/* "object_get_class_name": the object's class as the editor's get_class
 * answers it; false when the object is NULL. */
typedef KXBool (*kx_object_get_class_name_fn)(KXConstObjectPtr p_object, KXClassLibraryPtr p_library,
                                                KXUninitializedStringNamePtr r_class_name);
/* "object_get_instance_id" */
typedef KXObjectID (*kx_object_get_instance_id_fn)(KXConstObjectPtr p_object);

/* Class database. */
/* "classdb_get_method_bind": NULL when the class (or a parent) has no such
 * method. p_hash is reserved and passed as 0. */
typedef KXMethodBindPtr (*kx_classdb_get_method_bind_fn)(KXConstStringNamePtr p_classname,
                                                           KXConstStringNamePtr p_methodname, int64_t p_hash);
/* "object_method_bind_ptrcall": p_instance is NULL for a static method. */
typedef void (*kx_object_method_bind_ptrcall_fn)(KXMethodBindPtr p_method_bind, KXObjectPtr p_instance,
                                                   const KXConstTypePtr *p_args, KXTypePtr r_ret);
/* "classdb_register_extension_class3" */
typedef void (*kx_classdb_register_extension_class3_fn)(KXClassLibraryPtr p_library,
                                                          KXConstStringNamePtr p_class_name,
                                                          KXConstStringNamePtr p_parent_class_name,
                                                          const KXClassCreationInfo3 *p_extension_funcs);
/* "classdb_unregister_extension_class" */
typedef void (*kx_classdb_unregister_extension_class_fn)(KXClassLibraryPtr p_library,
                                                           KXConstStringNamePtr p_class_name);

/* Every editor function above, for tables resolved by name: X(name) for
 * each, whose type is kx_<name>_fn and which is resolved by "<name>". */
#define KX_INTERFACE_FUNCTIONS(X) \
    X(get_kelvo_version) \
    X(mem_alloc) \
    X(mem_realloc) \
    X(mem_free) \
    X(print_error) \
    X(print_warning) \
    X(print) \
    X(push_warning) \
    X(push_error) \
    X(variant_new_copy) \
    X(variant_new_nil) \
    X(variant_destroy) \
    X(variant_get_type) \
    X(get_variant_from_type_constructor) \
    X(get_variant_to_type_constructor) \
    X(string_new_with_utf8_chars_and_len) \
    X(string_new_with_utf32_chars_and_len) \
    X(string_new_copy) \
    X(string_destroy) \
    X(string_to_utf8_chars) \
    X(string_to_utf32_chars) \
    X(string_name_new_with_utf8_chars_and_len) \
    X(string_name_new_from_string) \
    X(string_name_new_copy) \
    X(string_name_destroy) \
    X(string_name_to_string) \
    X(array_new) \
    X(array_new_copy) \
    X(array_destroy) \
    X(array_assign) \
    X(array_set_typed) \
    X(array_get_typed_builtin) \
    X(array_size) \
    X(array_operator_index) \
    X(array_push_back) \
    X(array_insert) \
    X(dictionary_new) \
    X(dictionary_new_copy) \
    X(dictionary_destroy) \
    X(dictionary_size) \
    X(dictionary_operator_index) \
    X(packed_byte_array_new) \
    X(packed_byte_array_new_copy) \
    X(packed_byte_array_destroy) \
    X(packed_byte_array_size) \
    X(packed_byte_array_resize) \
    X(packed_byte_array_operator_index) \
    X(packed_byte_array_operator_index_const) \
    X(global_get_singleton) \
    X(classdb_construct_object) \
    X(object_destroy) \
    X(object_set_instance) \
    X(object_set_instance_binding) \
    X(object_get_class_name) \
    X(object_get_instance_id) \
    X(classdb_get_method_bind) \
    X(object_method_bind_ptrcall) \
    X(classdb_register_extension_class3) \
    X(classdb_unregister_extension_class)

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KX_EXTENSION_H */
