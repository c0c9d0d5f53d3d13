#include "protocol/setup_names.h"

namespace protocol {

const char* const kInputSelects[3] = {"Standard RF", "Modulator IF", "BB Bit Sync"};
const char* const kDeEmphases[4] = {"Bypass", "NTSC", "PAL", "Analog PCM"};
const char* const kClockPhases[4] = {"  0\u00b0", " 90\u00b0", "180\u00b0", "270\u00b0"};
const char* const kCombinerTypes[6] = {"MRC", "EGC", "BSC", "CH1 Only", "CH2 Only", "SWBSC"};

}  // namespace protocol
