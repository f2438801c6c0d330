// New GUIDs in registry form.
#pragma once
#include <string>

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal digits; ""
// when the system cannot make one. Windows builds only.
std::string NewGuidString();
