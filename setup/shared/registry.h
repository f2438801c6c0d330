// The registry module: string values written, read and removed, keys removed.
// Roots are passed as numbers (registry_keys.h).
#pragma once
#include <cstdint>
#include <string>

#include "registry_keys.h"

// Start and end routines; the module keeps no state of its own.
void RegistryInit();
void RegistryEnd();

// One of the four roots above: the only ones accepted where outside input
// names a root.
bool IsKnownRootKey(uint32_t root);

// Writes text as a REG_SZ value (name "" = the key's default value), creating
// the key and its missing parents: 0 the key cannot be opened or created,
// 1 the value could not be written, 2 written.
int RegWriteString(uint32_t root, const std::string& key, const std::string& name, const std::string& text);

// The stored text (at most 254 characters), or "" on any failure.
std::string RegReadString(uint32_t root, const std::string& key, const std::string& name);

// Deletes one value of an existing key (a missing key is not created): 1 deleted, 0 not.
int RegRemoveValue(uint32_t root, const std::string& key, const std::string& name);

// Deletes one key that has no subkeys, with its values: 1 deleted, 0 not.
int RegRemoveKey(uint32_t root, const std::string& key);

// The text of a value read into an area of 255 bytes of which size came back:
// without the terminating NUL when the last byte is one; "" for 0 bytes.
std::string RegTextFromData(const char* data, unsigned long size);
