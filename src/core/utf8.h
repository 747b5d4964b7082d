// UTF-8 text: decoding, cleaning, converting Latin-1 and cutting at character boundaries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The replacement character U+FFFD, which stands in for bytes that are no
// character and for control characters in names.
inline constexpr char32_t replacement_character = 0xFFFD;

// The character that starts at byte i, and i moved past it. An ill-formed
// sequence (a stray continuation byte, an overlong or cut-off form, a
// surrogate, a value past U+10FFFF) decodes as one U+FFFD for the lead byte
// and the continuation bytes that were valid so far.
char32_t utf8_decode(std::string_view text, std::size_t& i);
// Appends the UTF-8 form of one character.
void utf8_append(std::string& out, char32_t c);

// The byte offset of the character after the one at i, and of the one before
// i; both stay within 0 and the text's size, and land on character starts in
// well-formed text.
std::size_t utf8_next(std::string_view text, std::size_t i);
std::size_t utf8_prev(std::string_view text, std::size_t i);

// The longest start of the text that has at most max_bytes bytes and ends
// on a character boundary.
std::string_view utf8_cut(std::string_view text, std::size_t max_bytes);

// Well-formed UTF-8 for showing as a name: every ill-formed byte becomes
// U+FFFD, and so does every control character (below space, and DEL).
std::string clean_utf8(std::string_view text);
// Latin-1 bytes as UTF-8, cleaned the same way.
std::string latin1_to_utf8(std::string_view text);

// The length of the text without a multi-byte sequence cut off at its end
// (for a property read only in part).
std::size_t utf8_complete_length(std::string_view text);
