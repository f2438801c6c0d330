#include "compress.h"

unsigned long BlockChecksum(const void*, long) { return 0; }
long CompressBlock(const void*, long, void*, long) { return 0; }
long DecompressBlock(const void*, long, void*, long) { return 0; }
