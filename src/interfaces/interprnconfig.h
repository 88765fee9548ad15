// How the answers of information queries are printed (the section
// "Konfiguracja wydruku dla interfejsu pytajacego" of the settings file,
// which the main window reads at start and writes at exit), and where the
// answer windows find the main window's copy of it.
//
// GUI thread only. The record set by SetMainInterPrnConfig belongs to its
// setter, who must clear the hook before freeing it.
#pragma once

#include <cstdint>
#include <string>

struct TInterPrnConfig {
  std::string Title;
  bool Whole = false;               // every block, else the one shown
  bool NumberPages = true;
  std::string PageNumberText = "Strona";
  bool SeparatePages = false;       // each block on a page of its own
  bool SeparateByLine = false;
  bool SeparateByEmptyLine = true;
  std::int32_t LeftMargin = 0;      // millimetres
  bool KeepTogether = false;        // a block is not split between pages
  friend bool operator==(const TInterPrnConfig&, const TInterPrnConfig&) = default;
};

// The main window's record: the one an answer window copies when it opens
// and the one confirmed print settings go back to; null while there is no
// main window (an answer window then keeps its settings to itself).
TInterPrnConfig* MainInterPrnConfig();
void SetMainInterPrnConfig(TInterPrnConfig* Config);
