// The About window: the product's name with a shadow, the program's version,
// the maker, a rights notice, the maker's web and e-mail addresses (each
// opened by a click with the desktop's opener), the program icon, the
// system's name and version and the amount of physical memory.
//
// TAboutDialog is the small component that holds the texts and shows the
// window on request; TAboutBox is the window itself.
//
// GUI thread only. Execute makes the window and frees it before it returns;
// whoever makes the component owns it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gui/controls/controls.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"

// Holds the texts of the About window and shows it.
class TAboutDialog : public platform::TComponent {
 public:
  TAboutDialog();

  std::string Company = "Nazwa firmy";
  // Empty: the application's title.
  std::string ProductName;
  std::string Version = "Wersja";
  std::string Copyright = "Prawa autorskie";
  std::string URL = "Adres strony internetowej";
  std::string EMail = "Adres poczty elektronicznej";

  // Shows the window modally; true when it was closed with OK.
  bool Execute();
};

// The texts the program's own About window shows (the maker, its notice and
// addresses, "TOLVIKA" and "wersja").
void SetProgramAboutTexts(TAboutDialog& Dialog);

// The version text of a version "major.minor[.more]": major and minor as
// "%d.%2d" with every blank turned into "0" ("3.5" gives "3.05", "3.12"
// stays); empty when Version is not of that form.
std::string FileVersionText(std::string_view Version);

// The version compiled into the program (its version text).
std::string ProgramVersionText();

// Whole kilobytes of bytes, thousands grouped with a non-breaking space as
// Polish writes them, then " KB": 16710930432 gives "16 319 268 KB".
std::string MemoryText(std::uint64_t Bytes);

// The About window. FormCreate fills the system's name and version and the
// memory; TAboutDialog::Execute fills the rest.
class TAboutBox : public platform::TForm {
 public:
  TAboutBox();

  platform::TBevel* Bevel1 = nullptr;
  platform::TImage* ProgramIcon = nullptr;
  platform::TLabel* ProductName1 = nullptr;
  platform::TLabel* ProductName2 = nullptr;
  platform::TLabel* ProductName3 = nullptr;
  platform::TLabel* VERSION = nullptr;
  platform::TLabel* Copyright = nullptr;
  platform::TLabel* Company = nullptr;
  platform::TLabel* URL = nullptr;
  platform::TLabel* EMAIL = nullptr;
  platform::TLabel* OS = nullptr;
  platform::TLabel* Label3 = nullptr;
  platform::TLabel* PhysMem = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;

  // Opens the web address of URL in the user's browser; raises an
  // Exception "Nie można załadować domyślnej przeglądarki" when the browser
  // cannot be started.
  void URLClick();
  // Starts a mail message to the address of EMAIL; the result is not
  // looked at.
  void EMAILClick();

 private:
  void FormCreate();
};
