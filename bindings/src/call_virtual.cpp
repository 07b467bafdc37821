/*
 * Reports a failed virtual operation as a binding error, naming what failed whenever that message
 * can be built.
 */
#include <kelvo/call_virtual.hpp>

namespace kelvo::internal {

void report_virtual_call_failure(const char *p_what) noexcept
{
    // Building the message with std::string can throw, and an escaping exception would terminate
    // this noexcept function.
    try {
        KELVO_BINDING_ERROR(std::string("A virtual operation failed: ") + p_what + ".");
    } catch (...) {
        KELVO_BINDING_ERROR("A virtual operation failed.");
    }
}

} // namespace kelvo::internal
