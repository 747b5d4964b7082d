// The manager's font and its text: loading a core font or a fontconfig
// pattern, its metrics, and measuring and drawing UTF-8 with it.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <string_view>

struct screen_info;
struct text_font;

// Loads the font `name`, or null when it cannot be loaded:
// - "xft:PATTERN" is the fontconfig pattern PATTERN, drawn with Xft;
// - a name the X server's core font loader knows is that core font, drawn
//   through its ISO 10646 variant where the server has one with the same
//   metrics, else as Latin-1;
// - any other name is read as a fontconfig pattern ("DejaVu Sans Mono-11",
//   "monospace:size=12"). A pattern whose family fontconfig does not know
//   cannot be loaded (fontconfig would silently pick another); the generic
//   families (monospace, sans, serif, ...) are accepted.
text_font* open_text_font(Display* display, int x_screen, const std::string& name);
void close_text_font(Display* display, text_font* font);
// Lets fontconfig free its configuration and caches, once every font is
// closed and the display (whose close frees Xft's own) is gone.
void release_font_library();

// Metrics of the manager's current font (wm.font), all 0 without one. A core
// font gives the ascent and descent of its per-character maximum bounds, an
// Xft font its own ascent and descent.
int font_ascent();
int font_descent();
// The widest advance of any character of the font.
int font_max_advance();
// The font the screens' text GC carries (None for an Xft font).
Font font_core_id();

// The pixel width of the UTF-8 text in the current font. Each character is
// one glyph; one the font lacks is one default glyph; ill-formed bytes are
// one U+FFFD each.
int measure_text(std::string_view text);
// Draws the text with its left edge at x and its baseline at `baseline`, in
// the screen's foreground colour (and, for a core font, its text GC).
void draw_text(screen_info& screen, Drawable drawable, int x, int baseline, std::string_view text);
