#pragma once

#include <cstdint>
#include <initializer_list>

namespace qv::skin {

// Calls a function of a loaded image (Windows x64 calling convention) with up to seven
// pointer-sized arguments in the callee's parameter order; parameters beyond the supplied ones
// receive 0. Gives the callee's 32-bit result, or 0 without a call for a null address or more
// than seven arguments.
std::int32_t call_function(const void* address, std::initializer_list<std::uintptr_t> arguments);

}  // namespace qv::skin
