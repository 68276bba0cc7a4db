// The bitmap font of the screen text: one display list per character code, so that a line
// of text is drawn by calling the lists of its bytes from the current raster position.
#pragma once

/// Display list of character code 0; code c draws from list kFontListBase + c.
inline constexpr unsigned kFontListBase = 2000;
/// Character codes with a list: 0 to 254 (code 255 has none and draws nothing).
inline constexpr int kFontGlyphCount = 255;
/// Height of the font's character cell (px).
inline constexpr int kFontCellHeight = 20;

/// The first bold monospace font file found on this system, or null.
const char* findFontFile();

/// Unicode code point of a character code of the Windows-1252 code page, the byte encoding of
/// the program's text (control codes map to themselves; codes the page leaves undefined to 0).
unsigned ansiToUnicode(int code);

/// The Windows-1252 code of a Unicode code point, or -1 when the page has none.
int unicodeToAnsi(unsigned codepoint);

/// Horizontal advance of the characters of the font built last (px; the font is monospace),
/// 0 before a font is built: the width of a line of text is its length times this.
float fontAdvance();

/// Rasterises the font file at a 20-pixel cell and compiles one bitmap display list per
/// character code at kFontListBase. Needs a current GL context. False when the file cannot be
/// read or GL reports an error.
bool buildFontLists(const char* fontPath);
