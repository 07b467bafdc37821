// No C++ exception may cross into an extension: every interface function
// runs its body through one of these, which turns a failure into an editor
// error and a harmless answer.
#pragma once

#include "../editor_impl.hpp"

#include <exception>
#include <new>

namespace kelvo::host::detail {

template <class Result, class Body>
Result guarded(std::string_view function, Result fallback, Body &&body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        report_editor_error(function, "out of memory.");
    } catch (const std::exception &error) {
        report_editor_error(function, error.what());
    } catch (...) {
        report_editor_error(function, "an unknown failure.");
    }
    return fallback;
}

template <class Body> void guarded(std::string_view function, Body &&body) noexcept {
    guarded(function, 0, [&] {
        body();
        return 0;
    });
}

} // namespace kelvo::host::detail
