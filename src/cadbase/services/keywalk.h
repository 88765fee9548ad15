// Walks of a base's index by key, shared by the points and the parcels
// services: the first key at or after a key (else the last), steps from it,
// and whether a greater or a smaller key exists. Each answers false at the
// end of the index or when the engine reports an error (DBErrorCode then
// tells which). They take no transaction: the caller holds one when it needs
// one state of the index over several calls.
//
// Plain functions over the caller's index, on the thread that uses the base.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/storage/btree.h"

// Whether the engine's last call found an item and reported no error.
bool KeyFound();

// Key and RecNo := the first item at or after Key, else the last item;
// false on an empty index.
bool SeekKeyAtOrLast(TIndexFile& Index, std::string& Key, std::int32_t& RecNo);
// From the current item, |Steps| items forward (Steps > 0) or back; false
// past either end (Key and RecNo then undefined).
bool StepKeys(TIndexFile& Index, std::int32_t Steps, std::string& Key, std::int32_t& RecNo);
// Whether an item with a key greater (smaller) than Key exists.
bool HasKeyAfter(TIndexFile& Index, const std::string& Key);
bool HasKeyBefore(TIndexFile& Index, const std::string& Key);
