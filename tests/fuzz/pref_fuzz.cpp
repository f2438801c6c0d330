// The preference parser on hostile files: parse, read, enumerate, write and
// rewrite, then parse the rewritten file again.
#include "fuzz_file.h"
#include "pref.h"

#include <cstdint>
#include <string>

static void Walk()
{
    static const char* groups[] = {"", "Sound", "Names", "a", "\xe4", "Files"};
    for (const char* g : groups) {
        PrefSelectGroup(g);
        PrefReadString("a", "d");
        PrefReadString("", "d");
        PrefReadLong("Use", 7);
        if (PrefFirstKey()) {
            while (PrefNextKey()) PrefKeyValue();
        }
        PrefKeyValue();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = FuzzFilePath("prefs");
    if (!FuzzWriteFile(path, data, size)) return 0;
    PrefOpen(path);
    Walk();
    // A write decided by the data, then the rewrite at close.
    if (size > 0) {
        std::string key(reinterpret_cast<const char*>(data), size < 4 ? size : 4);
        PrefSelectGroup(size % 2 ? "Sound" : "New");
        PrefWriteString(key, std::string(reinterpret_cast<const char*>(data), size < 9 ? size : 9));
        PrefWriteLong("Num", static_cast<long>(size));
        if (PrefReadLong("Num", -1) != static_cast<long>(size)) __builtin_trap();
    }
    PrefClose();
    PrefOpen(path);
    Walk();
    PrefClose();
    return 0;
}
