// Text the export tool writes: UTF-8 (base/utf.h) of the program's UTF-16
// strings, and CSV fields.
#pragma once

#include <string>

#include "base/utf.h"

namespace lumvex {

// RFC 4180: a field with a comma, quote or line break is quoted, quotes doubled.
std::string CsvField(const std::string& text);

}  // namespace lumvex
