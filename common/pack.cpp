#include "pack.h"

void PackStart() {}
void PackEnd() { PackClose(); }
int PackCreate(const std::string&) { return 0; }
int PackAddMemory(const void*, long, int) { return 0; }
int PackAddFile(const std::string&, int) { return 0; }
int PackOpen(const std::string&) { return 0; }
const unsigned char* PackNextEntry() { return nullptr; }
long PackEntrySize() { return -1; }
void PackClose() {}
