// The exchange directory: the folder the point and parcel exchange dialogs
// open in. One for the whole program run, empty at start (the dialogs then
// open in their default folder); the folder of every file the user chooses
// in one of them replaces it.
//
// GUI thread only: the exchange commands run there.
#pragma once

#include <string>

const std::string& ExchangeDirectory();
// Takes the folder of Path (a chosen file); an empty path changes nothing.
void SetExchangeDirectoryFromFile(const std::string& Path);
// Back to the start state (the tests).
void ResetExchangeDirectory();
