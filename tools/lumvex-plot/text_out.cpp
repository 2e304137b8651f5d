/*
 * Quotes a CSV field only when needed: 3.5 stays as is, while a,b becomes "a,b".
 */
#include "tools/lumvex-plot/text_out.h"

namespace lumvex {

std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace lumvex
