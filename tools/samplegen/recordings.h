// Synthetic but realistic battery recordings, written the way the testers'
// loggers write them: UTF-16LE text, decimal commas, CR LF line ends.
// Deterministic: the same call always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumvex::samples {

struct Recording {
    std::string fileName;        // e.g. "li-ion-discharge.raz"
    std::vector<uint8_t> bytes;  // the whole file
};

// Every sample recording the project ships in samples/.
std::vector<Recording> AllSamples();

// A keyed recording of `lines` lines, 1 s apart, whose every line stores a new
// value (so the reader keeps every line): the load benchmark's input.
std::vector<uint8_t> KeyedBenchRecording(int lines);

// Millivolts (or centivolts with 2 decimals) as the loggers print them: "4,123".
std::u16string DecimalComma(int64_t scaled, int decimals);

}  // namespace lumvex::samples
