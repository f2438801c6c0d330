// The file-version window (window 4): the current file's and the new file's
// version, language and description side by side, and the question whether
// the new one is to replace the current one.
#pragma once
#include <string>

#include "texts.h"

// Control numbers of the file-version window.
enum : int {
    kVersionFrameOld = 42,
    kVersionLabelVersionOld = 43,
    kVersionLabelLangOld = 44,
    kVersionLabelDescOld = 45,
    kVersionTextOld = 46,
    kVersionLangOld = 47,
    kVersionDescOld = 48,
    kVersionQuestion = 49,
    kVersionFrameNew = 50,
    kVersionLabelVersionNew = 51,
    kVersionLabelLangNew = 52,
    kVersionLabelDescNew = 53,
    kVersionTextNew = 54,
    kVersionLangNew = 55,
    kVersionDescNew = 56,
    kVersionYes = 57,
    kVersionNo = 58,
};

// A file and its version text ("FileVersion|FileDescription|language name",
// as FileVersionString gives it; "" for none).
struct VersionedFile {
    std::string path, version;
};

// Shows the window, modal over the active window (centred over it; without
// one at a fixed place), until Yes or No is pressed: kVersionYes or
// kVersionNo, 0 when the window cannot be made or a WM_QUIT ends it. A
// missing version shows the file's creation time, missing language and
// description text 56.
int AskFileVersion(const SetupTexts& texts, const VersionedFile& current, const VersionedFile& fresh);
