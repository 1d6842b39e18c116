/* What the skin engine hands to its host: the colours of every role after the hue and
   saturation shift, and the shift that was applied. Shared by the engine (C, Windows x64) and
   the program (C++), so only fixed-width fields. */
#pragma once

#include <stdint.h>

enum skin_role {
  SKIN_ROLE_WINDOW,
  SKIN_ROLE_WINDOW_TEXT,
  SKIN_ROLE_BASE,
  SKIN_ROLE_ALTERNATE_BASE,
  SKIN_ROLE_TEXT,
  SKIN_ROLE_BUTTON,
  SKIN_ROLE_BUTTON_TEXT,
  SKIN_ROLE_HIGHLIGHT,
  SKIN_ROLE_HIGHLIGHTED_TEXT,
  SKIN_ROLE_TOOLTIP_BASE,
  SKIN_ROLE_TOOLTIP_TEXT,
  SKIN_ROLE_LINK,
  SKIN_ROLE_BORDER,
  SKIN_ROLE_ACCENT,
  SKIN_ROLE_COUNT
};

struct skin_theme {
  int32_t hue;                       /* degrees, as handed to the engine */
  int32_t saturation;                /* percent change, as handed to the engine */
  uint32_t colours[SKIN_ROLE_COUNT]; /* 0xRRGGBB, indexed by enum skin_role */
};
