#pragma once
// The setup file: a snapshot as JSON with a format name and version, keys in a fixed order and
// code names beside the codes, written atomically; read back with every value checked before
// anything may be sent.

#include <string>

#include "setups/snapshot.h"

namespace setups {

constexpr const char* kFormatName = "kv90t-setup";
constexpr int kFormatVersion = 1;

// The file's text: indented JSON ending in a newline.
std::string SetupFileText(const Snapshot& snapshot);

// Writes the file through a temporary file and a rename. False, with `error` naming the file
// and the system's reason, when it cannot.
bool WriteSetupFile(const std::string& path, const Snapshot& snapshot, std::string* error);

// Reads and checks a file. False when it is not one this console reads: `error` then names the
// file, the JSON pointer of the offending value, the value and what is accepted.
bool ReadSetupFile(const std::string& path, Snapshot* snapshot, std::string* error);
// The same for text already read; `name` stands for the file in errors.
bool ParseSetupText(const std::string& text, const std::string& name, Snapshot* snapshot,
                    std::string* error);

}  // namespace setups
