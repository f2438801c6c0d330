#include "pref.h"

void PrefStart() {}
void PrefEnd() { PrefClose(); }
int PrefCreate(const std::string&) { return 0; }
int PrefOpen(const std::string&) { return 0; }
int PrefSelectGroup(const std::string&) { return 0; }
std::string PrefReadString(const std::string&, const std::string& defaultText) { return defaultText; }
long PrefReadLong(const std::string&, long defaultValue) { return defaultValue; }
void PrefWriteString(const std::string&, const std::string&) {}
void PrefWriteLong(const std::string&, long) {}
int PrefFirstKey() { return 0; }
int PrefNextKey() { return 0; }
std::string PrefKeyValue() { return std::string(); }
void PrefClose() {}
