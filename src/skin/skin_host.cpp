#include "skin/skin_host.h"

#include <mutex>

namespace qv::skin {
namespace {

std::mutex sink_mutex;
ThemeSink installed_sink;

// Called by the engine; nothing may propagate back into it.
extern "C" __attribute__((ms_abi)) void skinhost_apply(const skin_theme* from_engine) noexcept {
  if (from_engine == nullptr) return;
  Theme theme;
  theme.hue = from_engine->hue;
  theme.saturation = from_engine->saturation;
  for (std::size_t role = 0; role < theme.colours.size(); ++role) {
    theme.colours[role] = from_engine->colours[role] & 0xffffffu;
  }
  ThemeSink sink;
  {
    std::lock_guard<std::mutex> lock(sink_mutex);
    sink = installed_sink;
  }
  try {
    if (sink) sink(theme);
  } catch (...) {
    // A failed repaint leaves the previous look; the engine must not see the exception.
  }
}

}  // namespace

ThemeSink set_theme_sink(ThemeSink sink) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  std::swap(installed_sink, sink);
  return sink;
}

const std::vector<HostModule>& skin_host_modules() {
  static const std::vector<HostModule> modules = {
      {"skinhost.dll", {{"skinhost_apply", 0, reinterpret_cast<void*>(&skinhost_apply)}}}};
  return modules;
}

}  // namespace qv::skin
