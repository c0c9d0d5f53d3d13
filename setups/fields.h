#pragma once
// Every value of a setup file, declared once: its section, key, unit, the range the pages
// accept, its code names and which setup families carry it. From this table come the file's
// writing and reading, the comparison with a device and the application.

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/operational_modes.h"
#include "setups/snapshot.h"

namespace setups {

// The parts of a configuration that are applied, or left alone, as a whole.
enum class ApplyGroup { Mode, Path1, Path2, Path3, Combiner, Testers, TimeCode, Dau, Tape, Saved };
constexpr int kApplyGroups = 10;

// "mode", "path1", ... as kv90t-ctl's --only names them.
const char* GroupKey(ApplyGroup group);
// "Operational mode", "Channel 1", ... as the console shows them.
const char* GroupTitle(ApplyGroup group);
// The group of a key; false for an unknown one.
bool GroupOfKey(const std::string& key, ApplyGroup* group);

enum class Unit { Count, Hertz, BitsPerSecond, Flag, Code };
enum class Check { None, PcmCode, Even };

struct Field {
    const char* key;
    Unit unit;
    int64_t low;  // the range the pages accept, which applying it checks
    int64_t high;
    int64_t typeLow;  // what the record's member holds, which reading a file checks
    int64_t typeHigh;
    const char* (*name)(int64_t code);  // the name the pages show, or nullptr
    Check check;
    uint8_t families;  // of a path section: the setup families whose read-back carries it
    int64_t (*get)(const Snapshot&, int instance);
    void (*set)(Snapshot&, int instance, int64_t value);
};

// Where a section stands in the file.
enum class Place {
    Top,    // an object under its key
    Path,   // an object in each entry of "paths"
    Array,  // an array of `count` objects under its key
};

struct Section {
    const char* key;
    const char* title;
    Place place;
    int count;         // instances: paths, streams, channels, converters
    ApplyGroup group;  // of the first instance; the paths' follow it
    std::vector<Field> fields;

    // Which group applies this instance.
    ApplyGroup GroupOf(int instance) const;
    // Whether a snapshot holds this instance.
    bool Held(const Snapshot& snapshot, int instance) const;
    // "Channel 1", "Stream 3", ... or "" for a single instance.
    std::string InstanceName(int instance) const;
    // The JSON pointer of an instance's object in the file: "/paths/0/channelSetup".
    std::string Pointer(int instance) const;
};

// The sections in file order.
const std::vector<Section>& Sections();

// Whether a field of a section is held in that mode (a path section's fields depend on the
// mode's setup family).
bool Carried(const Section& section, const Field& field, uint32_t mode);

// The value as the pages show it: "2,250.5 MHz", "NRZ-L", "On", "1,000,000 bps".
std::string ValueText(const Field& field, int64_t value);
// A number with thousands separated by commas.
std::string Grouped(int64_t value);

}  // namespace setups
