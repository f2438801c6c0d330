// setup.ini's settings as ReadSettings merges them with the command line and
// the tool key, and the tool key's place in the registry.
#pragma once
#include <cstdint>
#include <string>

#include "registry_keys.h"

struct SetupIo;
struct InstallState;

struct SetupSettings {
    std::string installFolder;      // installation folder proposal
    std::string programFolderName;  // last component of DefaultDir (Settings)
    std::string startMenuFolder;    // start-menu folder proposal, relative to Programs
    int32_t desktop = 0;            // desktop flag
    std::string web;                // Web (Info)
    std::string noCopyList;         // NoCopyExt
    std::string progLink;           // ProgLink, default Titel
    std::string scriptFile;         // ScriptFile
    uint8_t startProg = 0, reboot = 0, noUninstall = 0, startMenu = 0;  // flags of group Task, kept in 8 bits
};

// The program folder name of a DefaultDir text.
std::string ProgramFolderName(const std::string& defaultDir);

// Reads the tool key and setup.ini into state.settings (needs state.guid,
// state.titel, state.setupIni and the switches).
void ReadSettings(InstallState& state, const SetupIo& io);
