// Checks that report a failed condition to the editor's error log with an
// explicit location, and leave the function.
//
// The location is given, not taken from __FILE__ and __LINE__: the reports
// are part of what the user sees, and their source paths and line numbers
// are fixed texts of the caller. The function name is the caller's __func__
// (inside a lambda that is "operator()").
//
//   ERR_FAIL_COND_V_AT("kelvo-git-plugin/src/git_plugin", 60, project_path == "", false);
//   -> Condition "project_path == """ is true. Returning: false
#pragma once

#include <kelvo/utility_functions.hpp>

#define ERR_FAIL_COND_V_AT(m_file, m_line, m_cond, m_retval)                                                           \
    do {                                                                                                               \
        if (m_cond) [[unlikely]] {                                                                                     \
            ::kelvo::_err_print_error(__func__, (m_file), (m_line),                                                    \
                                      "Condition \"" #m_cond "\" is true. Returning: " #m_retval);                     \
            return m_retval;                                                                                           \
        }                                                                                                              \
    } while (false)

#define ERR_FAIL_COND_AT(m_file, m_line, m_cond)                                                                       \
    do {                                                                                                               \
        if (m_cond) [[unlikely]] {                                                                                     \
            ::kelvo::_err_print_error(__func__, (m_file), (m_line), "Condition \"" #m_cond "\" is true.");             \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)

#define ERR_FAIL_NULL_V_AT(m_file, m_line, m_param, m_retval)                                                          \
    do {                                                                                                               \
        if ((m_param) == nullptr) [[unlikely]] {                                                                       \
            ::kelvo::_err_print_error(__func__, (m_file), (m_line), "Parameter \"" #m_param "\" is null.");            \
            return m_retval;                                                                                           \
        }                                                                                                              \
    } while (false)

#define ERR_FAIL_NULL_AT(m_file, m_line, m_param)                                                                      \
    do {                                                                                                               \
        if ((m_param) == nullptr) [[unlikely]] {                                                                       \
            ::kelvo::_err_print_error(__func__, (m_file), (m_line), "Parameter \"" #m_param "\" is null.");            \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)

// An error report with a text of the caller's (a literal or a String).
#define ERR_PRINT_AT(m_file, m_line, m_msg) ::kelvo::_err_print_error(__func__, (m_file), (m_line), (m_msg))

// A warning report with a text of the caller's.
#define WARN_PRINT_AT(m_file, m_line, m_msg)                                                                           \
    ::kelvo::_err_print_error(__func__, (m_file), (m_line), (m_msg), false, true)
