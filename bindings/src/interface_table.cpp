/*
 * Defines kx, the global editor function table that init fills.
 */
#include <kelvo/interface_table.hpp>

namespace kelvo::internal {

InterfaceTable kx;

} // namespace kelvo::internal
