// The install wizard: its window, pages and event loop (Windows builds), and
// the small portable pieces the loop shares with the install sequence.
#pragma once
#include <string>

struct InstallState;
struct SetupIo;

// Whether ProgExe names a program: its extension, lower-cased, is "exe".
bool ProgExeIsProgram(const std::string& progExe);

// Opens the wizard, prepares it, runs its event loop until the quit flag is
// set and closes it: 1, or 0 when its window cannot be made (nothing is
// shown then). Windows builds only.
int RunWizard(InstallState& state, const SetupIo& io);

// Shows the install page's newest progress position when one still waits
// for its turn; called before a box or the login window stops the run, so
// that the bar does not stand short of where the install got. Windows
// builds only.
void ShowWaitingProgress();
