// What the exchange windows remember for the rest of the run: the folder
// each of their file dialogs was last left in, and the date of the last
// "stan na dzień" export. Nothing of it is written to the settings file;
// it is gone when the program ends.
//
// A dialog opens in its folder (empty: the process's current folder) and,
// after a file is chosen, remembers the chosen file's folder.
//
// GUI thread only (process-wide state without a lock).
#pragma once

#include <string>

#include "foundation/text/datetime.h"

// The file dialogs that keep a folder of their own.
enum class TExchangeFolder {
  ImportFile,         // "Podaj nazwę importowanego pliku" of the sublayer import
  ReportFile,         // "Podaj nazwę pliku do zapisania raportu" of the sublayer import
  TextImportFile,     // the import file of the text and spot-height imports (shared)
  MultiExportFile,    // the multi-layer export file
  MultiImportFile,    // the multi-layer import file
  MultiReportFile,    // the multi-layer report file
  LayersDescription,  // "Podaj nazwę pliku z opisem warstw"
  BuildingFile,       // the output and error files of the building extraction (shared)
};

std::string RememberedFolder(TExchangeFolder Which);
void RememberFolder(TExchangeFolder Which, const std::string& Folder);
// Remembers the folder FileName lies in (nothing for a name without one).
void RememberFolderOf(TExchangeFolder Which, const std::string& FileName);

// The date of the last "stan na dzień" export; 0 when none was chosen.
TPackedDateTime RememberedOnDate();
void RememberOnDate(TPackedDateTime Date);

// Forgets every folder and the date (a new run; the tests).
void ForgetExchangeChoices();
