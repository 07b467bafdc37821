#include <kelvo/construction_context.hpp>

#include <type_traits>

namespace kelvo::internal {

namespace {

// Trivially destructible, so that no thread-exit hook keeps the library
// loaded.
static_assert(std::is_trivially_destructible_v<ConstructionContext>);
thread_local ConstructionContext context;

} // namespace

ConstructionContext &construction_context() noexcept
{
    return context;
}

} // namespace kelvo::internal
