#pragma once
// The names the setup pages show for the setup records' codes: one table for the pages and for
// setup files.

#include <cstdint>

namespace protocol {

extern const char* const kInputSelects[3];
extern const char* const kDeEmphases[4];
extern const char* const kClockPhases[4];
extern const char* const kCombinerTypes[6];
// The bit-sync family's baseband inputs.
extern const char* const kBasebandInputs[4];

// The time code's format ("A", "B", "G"), modulation ("PWC", "AM", "Manchester") and carrier
// ("No Carrier" to "1 MHz"); a value without a name gives "?" ("? Hz" for the carrier).
const char* TimeCodeFormatName(uint8_t format);
const char* TimeCodeModulationName(uint8_t modulation);
const char* TimeCodeCarrierName(uint8_t carrier);

}  // namespace protocol
