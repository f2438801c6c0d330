// The setup text table: slots T1 to T79 with their English defaults, filled
// once from the package's language file; the language list of setup.ini and
// the choice of a language file.
#pragma once
#include <cstddef>
#include <string>

#include "text_slots.h"

// The longest text a slot holds; a longer value (from the language file, or a
// default that holds a long title) is cut to it. Every slot ends up in a
// window text, and a window whose text is much longer (32,766 characters and
// more under Wine) cannot be made: the installer would end without a window.
constexpr std::size_t kSetupTextMax = 4096;

struct SetupTexts {
    std::string slot[kSetupTextSlots];
    // The user's primary language number once the list was matched, else 0
    // (the value of the %LanguageID% task placeholder).
    long languageNumber = 0;
};

// Every slot's English default for the given title and version, each cut to
// kSetupTextMax bytes.
void SetSetupTextDefaults(SetupTexts& texts, const std::string& titel, const std::string& version);

// Fills every slot from the language file at path (defaults for what is
// missing), each cut to kSetupTextMax bytes. Returns 1.
int LoadSetupTexts(SetupTexts& texts, const std::string& path, const std::string& titel, const std::string& version);

// Number of entries of a "|"-closed list (the number of "|").
int CountListItems(const std::string& list);
// File name of entry n (from 1) of the language list: its text before "#".
std::string LanguageEntryFile(const std::string& list, int n);

// The file of the entry whose number equals languageId & 0x1FF (the last one
// that does), or ""; sets texts.languageNumber.
std::string MatchLanguage(SetupTexts& texts, const std::string& list, unsigned languageId);

// The language file named at start-up: the first entry's file for a list of at
// most one entry, else MatchLanguage, else the choice window (chooser).
std::string ChooseLanguageFile(SetupTexts& texts, const std::string& list, unsigned languageId,
                               std::string (*chooser)(const std::string& list));

// The language choice window (window 3): the chosen entry's file, or "" when
// the window is closed or cannot be made. Windows builds only.
std::string ChooseLanguage(const std::string& list);
