#include "protocol/setup_names.h"

namespace protocol {

const char* const kInputSelects[3] = {"Standard RF", "Modulator IF", "BB Bit Sync"};
const char* const kDeEmphases[4] = {"Bypass", "NTSC", "PAL", "Analog PCM"};
const char* const kClockPhases[4] = {"  0\u00b0", " 90\u00b0", "180\u00b0", "270\u00b0"};
const char* const kCombinerTypes[6] = {"MRC", "EGC", "BSC", "CH1 Only", "CH2 Only", "SWBSC"};
const char* const kBasebandInputs[4] = {"SE1", "SE2", "Differential", "Loopback"};

const char* TimeCodeFormatName(uint8_t format) {
    switch (format) {
        case 0:
            return "A";
        case 1:
            return "B";
        case 3:
            return "G";
        default:
            return "?";
    }
}

const char* TimeCodeModulationName(uint8_t modulation) {
    static const char* const kNames[3] = {"PWC", "AM", "Manchester"};
    return modulation < 3 ? kNames[modulation] : "?";
}

const char* TimeCodeCarrierName(uint8_t carrier) {
    static const char* const kNames[6] = {"No Carrier", "100 Hz",  "1 kHz",
                                          "10 kHz",     "100 kHz", "1 MHz"};
    return carrier < 6 ? kNames[carrier] : "? Hz";
}

}  // namespace protocol
