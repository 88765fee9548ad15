// The settings dialogs as the settings groups see them.
//
// TConfigDialogBase is what a configuration shows and hands to every group's
// ToDialog and FromDialog; the real forms derive from it. A group finds the
// page it fills by asking the dialog for that page's interface
// (dynamic_cast); a dialog without the page is left alone.
// TPrintPageI is the print page (sheet frames and the two print switches),
// TDigitizerPageI the two digitizer pages.
//
// GUI thread only. The configuration that shows a dialog owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/settings/printcfg.h"

class TConfigDialogBase {
public:
  virtual ~TConfigDialogBase() = default;

  // Shows the dialog modally; true when the user confirmed it (OK).
  virtual bool ExecuteModal() = 0;
};

// The print page: the identifier list (prnFormatkaId) with the entry of each
// identifier, the path edit (prnFormatkaName) and the check boxes
// DetailPreviewCB and ForceArcDACB.
class TPrintPageI {
public:
  virtual ~TPrintPageI() = default;

  // The identifiers with their entries; the page owns them until they are
  // taken back, and edits them in place (an item may have no entry while the
  // page is open).
  virtual void SetFormatki(std::vector<TFormatkaItem> Items) = 0;
  // The identifiers with their entries as the page holds them now (the path
  // edit already stored into the selected entry); the page keeps none.
  virtual std::vector<TFormatkaItem> TakeFormatki() = 0;
  // Selects the identifier at Index and shows its path in the path edit.
  virtual void SelectFormatka(int Index) = 0;

  virtual bool DetailPreviewChecked() const = 0;
  virtual void SetDetailPreviewChecked(bool Checked) = 0;
  // "Rozkładać łuki i okręgi na odcinki".
  virtual bool ForceArcDAChecked() const = 0;
  virtual void SetForceArcDAChecked(bool Checked) = 0;
};

// The digitizer pages of the program's settings dialog: the driver list (the
// drivers listed when the dialog was made), the port list (COM1..COM4), the
// two check boxes and the keys of buttons 2 to 16. The dialog implements it,
// the group finds it with dynamic_cast.
class TDigitizerPageI {
public:
  virtual ~TDigitizerPageI() = default;

  // The driver file selected, "" when none is.
  virtual std::string SelectedDriver() const = 0;
  // Selects the driver listed with file FileName; none when it is not listed.
  virtual void SelectDriver(const std::string& FileName) = 0;
  // The port list's index (Port - 1), -1 when none is selected.
  virtual int PortIndex() const = 0;
  virtual void SetPortIndex(int Index) = 0;
  // "Wygaszacz ekranu" and "Dźwięk".
  virtual bool ScreenSaveChecked() const = 0;
  virtual void SetScreenSaveChecked(bool Checked) = 0;
  virtual bool SoundChecked() const = 0;
  virtual void SetSoundChecked(bool Checked) = 0;
  // The keys of button Button (2 to 16).
  virtual std::string ButtonKeysText(std::int32_t Button) const = 0;
  virtual void SetButtonKeysText(std::int32_t Button, const std::string& Keys) = 0;
};
