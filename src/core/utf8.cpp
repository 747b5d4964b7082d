// UTF-8 decoding, cleaning and cutting, independent of the locale.
#include "core/utf8.h"

namespace {

bool continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

bool control(char32_t c) {
    return c < 0x20 || c == 0x7F;
}

} // namespace

char32_t utf8_decode(std::string_view text, std::size_t& i) {
    const unsigned char b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // The lead byte gives the length and the range of the second byte, which
    // rules out overlong forms, surrogates and values past U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        low = b0 == 0xE0 ? 0xA0 : 0x80;
        high = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        ++i;
        return replacement_character;
    }
    char32_t c = b0 & (0x7F >> length);
    // A broken sequence is one U+FFFD for its lead byte and the continuation
    // bytes that were right so far; decoding goes on after them.
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= text.size()) {
            i += k;
            return replacement_character;
        }
        const unsigned char b = static_cast<unsigned char>(text[i + k]);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) {
            i += k;
            return replacement_character;
        }
        c = (c << 6) | (b & 0x3F);
    }
    i += length;
    return c;
}

void utf8_append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t utf8_next(std::string_view text, std::size_t i) {
    if (i >= text.size())
        return text.size();
    utf8_decode(text, i);
    return i;
}

std::size_t utf8_prev(std::string_view text, std::size_t i) {
    if (i > text.size())
        i = text.size();
    if (i == 0)
        return 0;
    // Back over up to three continuation bytes to where a sequence starts
    // that ends exactly at i; anything else was one stray byte.
    std::size_t start = i - 1;
    const std::size_t limit = i >= 4 ? i - 4 : 0;
    while (start > limit && continuation(static_cast<unsigned char>(text[start])))
        --start;
    std::size_t end = start;
    utf8_decode(text, end);
    if (end == i)
        return start;
    return i - 1;
}

std::string_view utf8_cut(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes)
        return text;
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t next = i;
        utf8_decode(text, next);
        if (next > max_bytes)
            break;
        end = i = next;
    }
    return text.substr(0, end);
}

std::string clean_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = utf8_decode(text, i);
        utf8_append(out, control(c) ? replacement_character : c);
    }
    return out;
}

std::string latin1_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char byte : text) {
        const char32_t c = static_cast<unsigned char>(byte);
        utf8_append(out, control(c) ? replacement_character : c);
    }
    return out;
}

std::size_t utf8_complete_length(std::string_view text) {
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const unsigned char b = static_cast<unsigned char>(text[text.size() - back]);
        if (continuation(b))
            continue;
        const std::size_t needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return needed > back ? text.size() - back : text.size();
    }
    return text.size();
}
