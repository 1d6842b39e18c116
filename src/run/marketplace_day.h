#pragma once

#include <chrono>
#include <functional>
#include <string>

// The marketplace's day runs from midnight to midnight Beijing time (UTC+8), whatever the
// computer's own time zone.
namespace qv::run {

using Clock = std::function<std::chrono::system_clock::time_point()>;

// "YYYY-MM-DD" of the marketplace day at that moment.
std::string marketplace_day(std::chrono::system_clock::time_point at);

// The moment the next marketplace day begins.
std::chrono::system_clock::time_point next_marketplace_day(
    std::chrono::system_clock::time_point at);

}  // namespace qv::run
