#include "setups/setup_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/system_error.h"
#include "setups/fields.h"

namespace setups {
namespace {

using Json = nlohmann::ordered_json;

// --- Writing ---

Json SectionJson(const Section& section, const Snapshot& s, int instance) {
    Json object = Json::object();
    for (const Field& field : section.fields) {
        if (!Carried(section, field, s.mode)) {
            continue;
        }
        const int64_t value = field.get(s, instance);
        object[field.key] = value;
        if (field.name != nullptr && *field.name(value) != '\0') {
            object[std::string(field.key) + "Name"] = ValueText(field, value);
        }
    }
    return object;
}

Json ProvenanceJson(const Provenance& p) {
    return Json{{"serialNumber", p.serialNumber},
                {"deviceId", p.deviceId},
                {"hardwareConfigurationId", p.hardwareConfigurationId},
                {"dsp1Version", p.dsp1Version},
                {"dsp2Version", p.dsp2Version},
                {"fioFpgaVersion", p.fioFpgaVersion},
                {"bridgeFpgaVersion", p.bridgeFpgaVersion},
                {"demodFpgaVersion", p.demodFpgaVersion},
                {"savedAt", p.savedAt},
                {"consoleVersion", p.consoleVersion}};
}

// --- Reading ---

// A value the file may not hold: where it stands and why.
struct Refusal {
    std::string pointer;
    std::string message;
};

std::string Pointer(const std::string& parent, const std::string& key) {
    Json::json_pointer pointer(parent);
    return (pointer / key).to_string();
}

std::string Pointer(const std::string& parent, size_t index) {
    return parent + "/" + std::to_string(index);
}

std::string Shown(const Json& value) {
    std::string text = value.dump();
    return text.size() > 60 ? text.substr(0, 57) + "..." : text;
}

const Json& Member(const Json& object, const std::string& parent, const std::string& key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        throw Refusal{Pointer(parent, key), "the file lacks it"};
    }
    return *it;
}

void ExpectObject(const Json& value, const std::string& pointer) {
    if (!value.is_object()) {
        throw Refusal{pointer, Shown(value) + " is not an object"};
    }
}

int64_t WholeNumber(const Json& value, const std::string& pointer) {
    if (value.is_number_unsigned() &&
        value.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
        return std::numeric_limits<int64_t>::max();
    }
    if (!value.is_number_integer()) {
        throw Refusal{pointer, Shown(value) + " is not a whole number"};
    }
    return value.get<int64_t>();
}

std::string Text(const Json& value, const std::string& pointer) {
    if (!value.is_string()) {
        throw Refusal{pointer, Shown(value) + " is not a text"};
    }
    return value.get<std::string>();
}

int64_t FieldValue(const Field& field, const Json& object, const std::string& parent) {
    const std::string pointer = Pointer(parent, field.key);
    const Json& json = Member(object, parent, field.key);
    const int64_t value = WholeNumber(json, pointer);
    if (value < field.typeLow || value > field.typeHigh) {
        throw Refusal{pointer, Shown(json) + " is outside what the field holds, " +
                                   std::to_string(field.typeLow) + " to " +
                                   std::to_string(field.typeHigh)};
    }
    if (field.name != nullptr) {
        const std::string nameKey = std::string(field.key) + "Name";
        const std::string expected = *field.name(value) != '\0' ? ValueText(field, value) : "";
        const auto it = object.find(nameKey);
        if (it != object.end() && Text(*it, Pointer(parent, nameKey)) != expected) {
            throw Refusal{Pointer(parent, nameKey),
                          Shown(*it) + " does not name " + field.key + " " + std::to_string(value) +
                              (expected.empty() ? "" : " (\"" + expected + "\")")};
        }
    }
    return value;
}

// The keys an object of the section may hold in that mode.
std::set<std::string> KnownKeys(const Section& section, uint32_t mode) {
    std::set<std::string> keys;
    for (const Field& field : section.fields) {
        if (Carried(section, field, mode)) {
            keys.insert(field.key);
            if (field.name != nullptr) {
                keys.insert(std::string(field.key) + "Name");
            }
        }
    }
    return keys;
}

void RefuseUnknownKeys(const Json& object, const std::set<std::string>& known,
                       const std::string& parent, const std::string& why) {
    for (const auto& [key, value] : object.items()) {
        if (known.count(key) == 0) {
            throw Refusal{Pointer(parent, key), "unknown field" + why};
        }
    }
}

void ReadSection(const Section& section, const Json& object, const std::string& pointer,
                 int instance, Snapshot& s) {
    ExpectObject(object, pointer);
    RefuseUnknownKeys(
        object, KnownKeys(section, s.mode), pointer,
        section.place == Place::Path ? " in mode " + protocol::ModeLabel(int(s.mode)) : "");
    for (const Field& field : section.fields) {
        if (Carried(section, field, s.mode)) {
            field.set(s, instance, FieldValue(field, object, pointer));
        }
    }
}

const Json& ArrayOf(const Json& root, const std::string& key, size_t length) {
    const Json& array = Member(root, "", key);
    if (!array.is_array() || array.size() != length) {
        throw Refusal{"/" + key, Shown(array) + " is not a list of " + std::to_string(length)};
    }
    return array;
}

const Json& SectionObject(const Json& root, const Section& section, int instance) {
    switch (section.place) {
        case Place::Path:
            return Member(root.at("paths").at(size_t(instance)),
                          Pointer("/paths", size_t(instance)), section.key);
        case Place::Array:
            return ArrayOf(root, section.key, size_t(section.count))[size_t(instance)];
        case Place::Top:
            break;
    }
    return Member(root, "", section.key);
}

void ReadHeader(const Json& root) {
    ExpectObject(root, "");
    const Json& format = Member(root, "", "format");
    if (!format.is_string() || format.get<std::string>() != kFormatName) {
        throw Refusal{"/format", Shown(format) + " is not \"" + kFormatName + "\""};
    }
    const int64_t version = WholeNumber(Member(root, "", "version"), "/version");
    if (version < 1 || version > kFormatVersion) {
        throw Refusal{"/version", std::to_string(version) +
                                      " is not a version this console reads (1 to " +
                                      std::to_string(kFormatVersion) + ")"};
    }
}

Provenance ReadProvenance(const Json& root) {
    const Json& p = Member(root, "", "provenance");
    ExpectObject(p, "/provenance");
    RefuseUnknownKeys(
        p,
        {"serialNumber", "deviceId", "hardwareConfigurationId", "dsp1Version", "dsp2Version",
         "fioFpgaVersion", "bridgeFpgaVersion", "demodFpgaVersion", "savedAt", "consoleVersion"},
        "/provenance", "");
    auto text = [&](const char* key) {
        return p.contains(key) ? Text(p[key], Pointer("/provenance", key)) : std::string();
    };
    Provenance result{text("serialNumber"),      text("deviceId"),         0,
                      text("dsp1Version"),       text("dsp2Version"),      text("fioFpgaVersion"),
                      text("bridgeFpgaVersion"), text("demodFpgaVersion"), text("savedAt"),
                      text("consoleVersion")};
    if (p.contains("hardwareConfigurationId")) {
        result.hardwareConfigurationId = static_cast<uint32_t>(
            WholeNumber(p["hardwareConfigurationId"], "/provenance/hardwareConfigurationId"));
    }
    return result;
}

// Which paths the file holds: the entries of "paths" that are not null.
std::array<bool, 3> ReadPathList(const Json& root, bool readsBack) {
    std::array<bool, 3> held{};
    if (!readsBack) {
        if (root.contains("paths")) {
            throw Refusal{"/paths", "unknown field in a mode whose setups do not read back"};
        }
        return held;
    }
    const Json& paths = ArrayOf(root, "paths", 3);
    for (size_t path = 0; path < 3; ++path) {
        held[path] = !paths[path].is_null();
        if (held[path]) {
            ExpectObject(paths[path], Pointer("/paths", path));
            RefuseUnknownKeys(paths[path], {"channelSetup", "outputSetup", "outputDataSetup"},
                              Pointer("/paths", path), "");
        }
    }
    return held;
}

void RefuseUnheldGroups(const Json& root, const Snapshot& s) {
    std::set<std::string> known = {"format", "version", "provenance", "operationalMode"};
    for (const Section& section : Sections()) {
        if (section.place != Place::Path && section.Held(s, 0)) {
            known.insert(section.key);
        }
    }
    if (s.paths[0] || s.paths[1] || s.paths[2] || root.contains("paths")) {
        known.insert("paths");
    }
    RefuseUnknownKeys(root, known, "",
                      " for mode " + protocol::ModeLabel(int(s.mode)) + " on the paths held");
}

Snapshot ReadRoot(const Json& root) {
    ReadHeader(root);
    Snapshot s;
    s.provenance = ReadProvenance(root);
    const Section& modeSection = Sections().front();
    const Field& modeField = modeSection.fields.front();
    const int64_t mode =
        FieldValue(modeField, SectionObject(root, modeSection, 0), "/operationalMode");
    if (mode < modeField.low || mode > modeField.high) {
        throw Refusal{"/operationalMode/mode", std::to_string(mode) + " is no operational mode (" +
                                                   std::to_string(modeField.low) + " to " +
                                                   std::to_string(modeField.high) + ")"};
    }
    s.mode = static_cast<uint32_t>(mode);
    const bool readsBack = protocol::ReadBackFamily(int(s.mode)) != protocol::SetupFamily::None;
    ArrangeForMode(s, s.mode, ReadPathList(root, readsBack));
    RefuseUnheldGroups(root, s);
    for (const Section& section : Sections()) {
        for (int instance = 0; instance < section.count; ++instance) {
            if (section.Held(s, instance)) {
                ReadSection(section, SectionObject(root, section, instance),
                            section.Pointer(instance), instance, s);
            }
        }
    }
    return s;
}

}  // namespace

std::string SetupFileText(const Snapshot& s) {
    Json root;
    root["format"] = kFormatName;
    root["version"] = kFormatVersion;
    root["provenance"] = ProvenanceJson(s.provenance);
    const bool anyPath = s.paths[0] || s.paths[1] || s.paths[2];
    for (const Section& section : Sections()) {
        if (section.place == Place::Path && anyPath && !root.contains("paths")) {
            root["paths"] = Json::array({nullptr, nullptr, nullptr});
        }
        for (int instance = 0; instance < section.count; ++instance) {
            if (!section.Held(s, instance)) {
                continue;
            }
            Json object = SectionJson(section, s, instance);
            if (section.place == Place::Path) {
                root["paths"][size_t(instance)][section.key] = std::move(object);
            } else if (section.place == Place::Array) {
                root[section.key].push_back(std::move(object));
            } else {
                root[section.key] = std::move(object);
            }
        }
    }
    return root.dump(2) + "\n";
}

bool WriteSetupFile(const std::string& path, const Snapshot& snapshot, std::string* error) {
    const long code = platform::ReplaceFile(path, SetupFileText(snapshot));
    if (code != 0) {
        *error = path + ": " + platform::SystemErrorText(static_cast<uint32_t>(code));
        return false;
    }
    return true;
}

bool ParseSetupText(const std::string& text, const std::string& name, Snapshot* snapshot,
                    std::string* error) {
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& e) {
        *error = name + ": not JSON: " + e.what();
        return false;
    }
    try {
        *snapshot = ReadRoot(root);
    } catch (const Refusal& refusal) {
        *error = name + ": " + (refusal.pointer.empty() ? "/" : refusal.pointer) + ": " +
                 refusal.message;
        return false;
    }
    return true;
}

bool ReadSetupFile(const std::string& path, Snapshot* snapshot, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return ParseSetupText(text.str(), path, snapshot, error);
}

}  // namespace setups
