/* Quorvane's skin engine: a freestanding Windows x64 library without C runtime. It reads a skin
   (".SHE" text: a role name and an RRGGBB colour per line), shifts every colour's hue and
   saturation, and hands the result to the program through skinhost.dll. */
#include <stddef.h>
#include <stdint.h>

#include "skin_theme.h"

__declspec(dllimport) void skinhost_apply(const struct skin_theme* theme);

static const char* const role_names[SKIN_ROLE_COUNT] = {
    "window",         "window_text",  "base",
    "alternate_base", "text",         "button",
    "button_text",    "highlight",    "highlighted_text",
    "tooltip_base",   "tooltip_text", "link",
    "border",         "accent"};

static uint32_t skin_colours[SKIN_ROLE_COUNT];
static int attached;

/* The compiler may emit calls to these for struct copies and clears. */
void* memcpy(void* to, const void* from, size_t size) {
  unsigned char* t = to;
  const unsigned char* f = from;
  while (size--) *t++ = *f++;
  return to;
}

void* memset(void* to, int value, size_t size) {
  unsigned char* t = to;
  while (size--) *t++ = (unsigned char)value;
  return to;
}

static int hex_digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

static int is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\r'; }

static int role_of(const unsigned char* name, size_t length) {
  for (int role = 0; role < SKIN_ROLE_COUNT; ++role) {
    const char* known = role_names[role];
    size_t i = 0;
    while (i < length && known[i] != '\0' && (unsigned char)known[i] == name[i]) ++i;
    if (i == length && known[i] == '\0') return role;
  }
  return -1;
}

/* One line "name RRGGBB"; other lines (comments, unknown names) change nothing. */
static void read_line(const unsigned char* line, size_t length, uint32_t* colours) {
  size_t at = 0;
  while (at < length && is_space(line[at])) ++at;
  size_t name_start = at;
  while (at < length && !is_space(line[at])) ++at;
  int role = role_of(line + name_start, at - name_start);
  while (at < length && is_space(line[at])) ++at;
  if (role < 0 || length - at < 6) return;
  uint32_t colour = 0;
  for (int i = 0; i < 6; ++i) {
    int digit = hex_digit(line[at + i]);
    if (digit < 0) return;
    colour = colour << 4 | (uint32_t)digit;
  }
  if (length - at > 6 && !is_space(line[at + 6])) return;
  colours[role] = colour;
}

static int read_skin(const unsigned char* skin, int32_t size, uint32_t* colours) {
  if (skin == NULL || size < 4 || skin[0] != '.' || skin[1] != 'S' || skin[2] != 'H' ||
      skin[3] != 'E') {
    return 0;
  }
  size_t total = (size_t)size;
  size_t at = 0;
  while (at < total && skin[at] != '\n') ++at; /* the signature line */
  while (at < total) {
    size_t start = ++at;
    while (at < total && skin[at] != '\n') ++at;
    read_line(skin + start, at - start, colours);
  }
  return 1;
}

static float hue_to_channel(float p, float q, float t) {
  if (t < 0.0f) t += 1.0f;
  if (t > 1.0f) t -= 1.0f;
  if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
  if (t < 0.5f) return q;
  if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
  return p;
}

static uint32_t to_byte(float value) {
  if (value <= 0.0f) return 0;
  if (value >= 1.0f) return 255;
  return (uint32_t)(value * 255.0f + 0.5f);
}

/* Turns the colour on the hue circle by `hue` degrees and scales its saturation by
   (100 + saturation) percent, keeping its lightness. */
static uint32_t shift_colour(uint32_t rgb, int32_t hue, int32_t saturation) {
  float r = (float)(rgb >> 16 & 0xff) / 255.0f;
  float g = (float)(rgb >> 8 & 0xff) / 255.0f;
  float b = (float)(rgb & 0xff) / 255.0f;
  float max = r > g ? (r > b ? r : b) : (g > b ? g : b);
  float min = r < g ? (r < b ? r : b) : (g < b ? g : b);
  float l = (max + min) / 2.0f;
  float d = max - min;
  if (d <= 0.0f) return rgb; /* grey has no hue to turn */
  float s = l > 0.5f ? d / (2.0f - max - min) : d / (max + min);
  float h;
  if (max == r) {
    h = (g - b) / d + (g < b ? 6.0f : 0.0f);
  } else if (max == g) {
    h = (b - r) / d + 2.0f;
  } else {
    h = (r - g) / d + 4.0f;
  }
  h /= 6.0f;
  int32_t turn = hue % 360;
  if (turn < 0) turn += 360;
  h += (float)turn / 360.0f;
  if (h >= 1.0f) h -= 1.0f;
  s = s * (float)(100 + (int64_t)saturation) / 100.0f;
  if (s < 0.0f) s = 0.0f;
  if (s > 1.0f) s = 1.0f;
  float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
  float p = 2.0f * l - q;
  return to_byte(hue_to_channel(p, q, h + 1.0f / 3.0f)) << 16 |
         to_byte(hue_to_channel(p, q, h)) << 8 | to_byte(hue_to_channel(p, q, h - 1.0f / 3.0f));
}

static void hand_over(int32_t hue, int32_t saturation) {
  struct skin_theme theme;
  theme.hue = hue;
  theme.saturation = saturation;
  for (int role = 0; role < SKIN_ROLE_COUNT; ++role) {
    theme.colours[role] = shift_colour(skin_colours[role], hue, saturation);
  }
  skinhost_apply(&theme);
}

int DllMain(void* instance, uint32_t reason, void* reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return 1;
}

/* Attaches a skin held in memory and applies it with the given shift. The skin has no password;
   brightness is not used. 0 on success, -1 for a skin that is not ours. */
__declspec(dllexport) int32_t
    SkinH_AttachRes(const unsigned char* skin, int32_t size, const char* password, int32_t hue,
                    int32_t saturation, int32_t brightness) {
  (void)password;
  (void)brightness;
  uint32_t colours[SKIN_ROLE_COUNT];
  for (int role = 0; role < SKIN_ROLE_COUNT; ++role) colours[role] = 0;
  if (!read_skin(skin, size, colours)) return -1;
  for (int role = 0; role < SKIN_ROLE_COUNT; ++role) skin_colours[role] = colours[role];
  attached = 1;
  hand_over(hue, saturation);
  return 0;
}

/* Applies the attached skin again with a new shift. -1 when no skin is attached. */
__declspec(dllexport) int32_t SkinH_AdjustHSV(int32_t hue, int32_t saturation, int32_t brightness) {
  (void)brightness;
  if (!attached) return -1;
  hand_over(hue, saturation);
  return 0;
}
