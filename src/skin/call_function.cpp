#include "skin/call_function.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qv::skin {

std::int32_t call_function(const void* address, std::initializer_list<std::uintptr_t> arguments) {
  using Function = std::int32_t(__attribute__((ms_abi))*)(
      std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t,
      std::uintptr_t, std::uintptr_t);
  std::array<std::uintptr_t, 7> slots{};
  if (address == nullptr || arguments.size() > slots.size()) return 0;
  std::copy(arguments.begin(), arguments.end(), slots.begin());
  // In this convention the caller removes the arguments, so a callee that takes fewer
  // parameters than are passed is called safely.
  Function function = nullptr;
  std::memcpy(&function, &address, sizeof function);
  return function(slots[0], slots[1], slots[2], slots[3], slots[4], slots[5], slots[6]);
}

}  // namespace qv::skin
