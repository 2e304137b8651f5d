// Helpers of the recording reader shared with its tests.
#pragma once

#include <string_view>

namespace lumvex {

// White space as the C library's classic locale knows it: space, TAB, LF, VT, FF, CR.
bool IsCSpace(char16_t c);

// Leading and trailing spaces (U+0020 only) removed.
std::u16string_view TrimSpaces(std::u16string_view text);

// ConvertValue with every comma read as a decimal point, as a logger's "4,123" means.
double ConvertValueWithComma(std::u16string_view text);

// Whether a value text holds a number written to its last digit: one that
// begins as a number does and ends in a digit, white space around it aside.
// A writer stopped mid-line leaves "", "4," or "4,1e" instead.
bool EndsInWholeNumber(std::u16string_view text);

}  // namespace lumvex
