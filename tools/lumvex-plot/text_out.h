// Text the export tool writes: UTF-8 of the program's UTF-16 strings and
// CSV fields.
#pragma once

#include <string>
#include <string_view>

namespace lumvex {

// UTF-8 of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Utf8(std::u16string_view text);

// RFC 4180: a field with a comma, quote or line break is quoted, quotes doubled.
std::string CsvField(const std::string& text);

}  // namespace lumvex
