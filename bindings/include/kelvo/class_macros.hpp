// Declares an extension class: its name, its parent, and the callbacks
// through which the editor builds, rebuilds and ends its instances.
//
//   class GitPlugin : public kelvo::EditorVCSInterface {
//       KX_CLASS(GitPlugin, EditorVCSInterface)
//   public:
//       GitPlugin();
//       bool _initialize(const kelvo::String &project_path) override;
//       ...
//   };
//   ...
//   kelvo::ClassDB::register_class<GitPlugin>();
//
// The class needs a public default constructor. Its operations may be
// declared anywhere: the class befriends what binds them.
#pragma once

#include <kelvo/class_instances.hpp>
#include <kelvo/string_name.hpp>

namespace kelvo {
// Declared here because a friend declaration with a qualified name, as KX_CLASS writes it, must
// name a class that is already declared. This lets the macro be used in a header that does not
// include ClassDB's own header. Befriending ClassDB lets it reach the private members the macro
// adds, such as the three binding callbacks, and any member the class itself declares private.
class ClassDB;
// Declared for the same reason. EditorVCSInterface::register_virtuals<T> takes &T::_initialize and
// the other operations' addresses from inside EditorVCSInterface. This friendship lets a class
// declare its overrides private or protected and still have them bound.
class EditorVCSInterface;
} // namespace kelvo

// Expands into the class body. The three binding callbacks make no binding: create answers
// nullptr, free does nothing, reference answers true, and construct_instance hands them on through
// the construction context. U"" #m_class joins into one UTF-32 literal, so KX_CLASS(GitPlugin,
// EditorVCSInterface) names the class U"GitPlugin". The three instance functions forward to
// create_instance, recreate_instance and free_instance for m_class, so the editor's record can
// hold plain function pointers. The _is_extension_class override needs a virtual of that name up
// the parent chain. The expansion ends in private:, so members written right after it stay private
// until the class names another access.
#define KX_CLASS(m_class, m_inherits)                                                                                  \
private:                                                                                                               \
    friend class ::kelvo::ClassDB;                                                                                     \
    friend class ::kelvo::EditorVCSInterface;                                                                          \
                                                                                                                       \
    static void *_binding_create_callback(void *, void *) noexcept { return nullptr; }                                 \
    static void _binding_free_callback(void *, void *, void *) noexcept {}                                             \
    static KXBool _binding_reference_callback(void *, void *, KXBool) noexcept                                         \
    {                                                                                                                  \
        return ::kelvo::internal::true_byte;                                                                           \
    }                                                                                                                  \
                                                                                                                       \
public:                                                                                                                \
    using parent_type = m_inherits;                                                                                    \
                                                                                                                       \
    /* Built once, on first use, from a UTF-32 literal; released when the */                                         \
    /* library is unloaded. */                                                                                         \
    static const ::kelvo::StringName &get_class_static()                                                               \
    {                                                                                                                  \
        static const ::kelvo::StringName class_name(U"" #m_class);                                                     \
        return class_name;                                                                                             \
    }                                                                                                                  \
    static const ::kelvo::StringName &get_parent_class_static() { return m_inherits::get_class_static(); }            \
                                                                                                                       \
    static const KXInstanceBindingCallbacks *_get_binding_callbacks() noexcept                                         \
    {                                                                                                                  \
        static constexpr KXInstanceBindingCallbacks callbacks{&_binding_create_callback, &_binding_free_callback,     \
                                                              &_binding_reference_callback};                           \
        return &callbacks;                                                                                             \
    }                                                                                                                  \
    static KXObjectPtr _create_instance_func(void *p_class_userdata) noexcept                                          \
    {                                                                                                                  \
        return ::kelvo::internal::create_instance<m_class>(p_class_userdata);                                          \
    }                                                                                                                  \
    static KXClassInstancePtr _recreate_instance_func(void *p_class_userdata, KXObjectPtr p_object) noexcept           \
    {                                                                                                                  \
        return ::kelvo::internal::recreate_instance<m_class>(p_class_userdata, p_object);                              \
    }                                                                                                                  \
    static void _free_instance_func(void *p_class_userdata, KXClassInstancePtr p_instance) noexcept                    \
    {                                                                                                                  \
        ::kelvo::internal::free_instance<m_class>(p_class_userdata, p_instance);                                       \
    }                                                                                                                  \
                                                                                                                       \
    bool _is_extension_class() const override { return true; }                                                         \
                                                                                                                       \
private:
