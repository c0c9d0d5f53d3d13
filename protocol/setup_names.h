#pragma once
// The names the setup pages show for the setup records' codes: one table for the pages and for
// setup files.

namespace protocol {

extern const char* const kInputSelects[3];
extern const char* const kDeEmphases[4];
extern const char* const kClockPhases[4];
extern const char* const kCombinerTypes[6];

}  // namespace protocol
