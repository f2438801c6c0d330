// The history reader: window 4 with the transcript of one history file.
#include "drawn.h"
#include "gui.h"
#include "history.h"

// Builds window 4 and its read-only rich text control, then loads the file into it. A path that
// cannot be opened leaves the window open with empty text, so it still gets its buttons and is
// shown.
void OpenHistoryReader(const std::string& path)
{
    if (!OpenClientWindowFromSpec(kHistoryReader, 1)) return;
    BuildWindowBackground(kHistoryReader, kHistoryBackground);
    ControlSpec text = {kHistoryText,  kKindRichText, 30, 40, 420, 380, "", kCaptionFont, kWhite,
                        kSystemColour, kFlagReadOnly, 0};
    CreateControl(text);
    LoadHistoryFile(path);
    if (!IsClientWindowOpen(kHistoryReader)) return;  // the load failed and closed it
    BuildHistoryOpenButton();
    BuildHistoryDeleteButton();
    ShowClientWindow(kHistoryReader);
}

void LoadHistoryFile(const std::string& path)
{
    std::string text;
    bool opened = false;
    bool ok = ReadHistoryFile(path, &text, &opened);
    if (!opened) return;
    // With the reader closed, even a readable file ends in the error message instead of setting
    // text.
    if (ok && IsClientWindowOpen(kHistoryReader)) {
        SetControlText(kHistoryText, text);
    } else {
        CloseClientWindow(kHistoryReader);
        ShowError(kHistoryUnreadableText);
    }
}
