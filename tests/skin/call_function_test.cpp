/*
 * Checks call_function against a recorder that uses the Microsoft x64 calling convention and
 * stores its seven arguments in a global. Arguments must arrive in order, missing ones arrive as
 * 0, and the callee's return value comes back. A null address or more than seven arguments returns
 * 0 without calling.
 */
#include "skin/call_function.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace qv::skin {
namespace {

std::array<std::uintptr_t, 7> received;

extern "C" __attribute__((ms_abi)) std::int32_t record_arguments(std::uintptr_t a, std::uintptr_t b,
                                                                 std::uintptr_t c, std::uintptr_t d,
                                                                 std::uintptr_t e, std::uintptr_t f,
                                                                 std::uintptr_t g) {
  received = {a, b, c, d, e, f, g};
  return -7;
}

const void* address_of_record() {
  auto function = &record_arguments;
  const void* address = nullptr;
  // Copying the bytes avoids a direct cast between a function pointer and an object pointer, which
  // standard C++ only conditionally supports.
  std::memcpy(&address, &function, sizeof address);
  return address;
}

TEST(CallFunction, PassesArgumentsInOrderAndZeroesTheRest) {
  received.fill(99);
  // 0xffffffffff needs more than 32 bits, so it shows each argument is passed at full width.
  EXPECT_EQ(call_function(address_of_record(), {1, 0xffffffffffull, 3}), -7);
  EXPECT_EQ(received, (std::array<std::uintptr_t, 7>{1, 0xffffffffffull, 3, 0, 0, 0, 0}));
  EXPECT_EQ(call_function(address_of_record(), {1, 2, 3, 4, 5, 6, 7}), -7);
  EXPECT_EQ(received, (std::array<std::uintptr_t, 7>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(CallFunction, RefusesNullAndTooManyArguments) {
  received.fill(99);
  EXPECT_EQ(call_function(nullptr, {1}), 0);
  EXPECT_EQ(call_function(address_of_record(), {1, 2, 3, 4, 5, 6, 7, 8}), 0);
  // The 99 sentinel from fill is still there, so neither refused call reached the recorder.
  EXPECT_EQ(received[0], 99u);
}

}  // namespace
}  // namespace qv::skin
