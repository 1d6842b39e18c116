/*
 * Shifts a moment forward eight hours and reads it as UTC, so the date and the next midnight are
 * Beijing's whatever the local zone.
 */
#include "run/marketplace_day.h"

#include <cstdio>
#include <ctime>

namespace qv::run {
namespace {

constexpr std::chrono::hours kBeijingOffset{8};
constexpr std::chrono::hours kDay{24};

}  // namespace

std::string marketplace_day(std::chrono::system_clock::time_point at) {
  const std::time_t beijing = std::chrono::system_clock::to_time_t(at + kBeijingOffset);
  std::tm parts{};
  gmtime_r(&beijing, &parts);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday);
  return text;
}

std::chrono::system_clock::time_point next_marketplace_day(
    std::chrono::system_clock::time_point at) {
  const auto since =
      std::chrono::duration_cast<std::chrono::seconds>((at + kBeijingOffset).time_since_epoch());
  // Floors the shifted seconds to a whole day, adds a day and shifts back. For example, 01:00 UTC
  // (09:00 Beijing) gives 16:00 UTC that same day.
  const auto next_day = since - since % kDay + kDay - kBeijingOffset;
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(next_day));
}

}  // namespace qv::run
