// The survey-document windows: the survey-document window (TOperatWnd: one
// kind of documents at a time in a record browser, the active document,
// activating and deactivating it, the document shown by the documentation
// centre, the export), its record cursor over Operat.idx
// (TOperatBrowserManager), the edit window of a document (TEditOperatWnd),
// the document information window (TOperatInfoWnd) and the export window
// (TExportOperatWnd). The survey-document service (operatservice.h) opens
// the first and the information window through its hooks.
//
// The documentation-centre library (halmera.h) is loaded by the
// survey-document window and the information window when they are made and
// released with them; the edit window uses the one of the window that made
// it. The check mode of a new or changed designation and the directory the
// library is told come from the map-document window (TOperatWndContext).
//
// GUI thread only. Every window is made, shown modally and freed by its
// caller; a window owns its controls, its manager and its library. The
// service is the caller's and outlives the windows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cadbase/operats/operatservice.h"
#include "platform/gui/forms/forms.h"
#include "ui/viewer.h"

namespace platform {
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TPanel;
class TSaveDialog;
class TSpeedButton;
}  // namespace platform
class TNavigator;
class TOpenEditButton;
class THalmeraLibrary;

// What the windows take from the map-document window.
struct TOperatWndContext {
  // The interface-data directory the documentation centre is told.
  std::string DataDir;
  // The check of a designation on OK (key "Kontrola operatu" of section
  // "Halmera"): 0 none, 1 asking, 2 strict.
  int CheckMode = 0;
  // Where "halmera.so" is looked for; empty: the plug-in folder.
  std::string LibraryFolder;
};

inline constexpr char kNoActiveOperatCaption[] = "<brak aktywnego operatu>";

// The captions of the edit window by kind - 1.
inline constexpr std::array<const char*, 5> kAddOperatCaptions = {
    "Dodawanie operatu ewidencyjnego", "Dodawanie operatu przejściowego", "Dodawanie operatu bazowego",
    "Dodawanie szkicu polowego", "Dodawanie innych dokumentów"};
inline constexpr std::array<const char*, 5> kModifyOperatCaptions = {
    "Modyfikacja operatu ewidencyjnego", "Modyfikacja operatu przejściowego", "Modyfikacja operatu bazowego",
    "Modyfikacja szkicu polowego", "Modyfikacja innych dokumentów"};

// The record cursor of the survey-document browser: the documents of one
// kind in the order of their keys (MakeOperatKey). Record pointers it
// answers point into the base's one record buffer (a 135-byte image).
class TOperatBrowserManager : public TViewerManager {
 public:
  using TTextEvent = std::function<void(const std::string& Text)>;

  static constexpr char kDuplicate[] = "Taki operat już istnieje";
  static constexpr char kWriteFailed[] = "Błąd podczas zapisu na dysk";
  static constexpr char kLocked[] = "Nie można teraz edytować tego operatu";
  static constexpr char kLockedCaption[] = "Blokada";
  static constexpr char kSearchCaption[] = "Szukaj operatu";
  static constexpr char kSearchPrompt[] = "Podaj szukany operat";

  // Browses the documents of kind 1 of Service (read-only when it is) on
  // Grid; Module (may be null) is handed to the edit windows.
  TOperatBrowserManager(TViewer* Grid, TOperatService& Service, std::int32_t HeaderRows, TTextEvent OnRemark,
                        TTextEvent OnActiveChanged, const THalmeraLibrary* Module, const TOperatWndContext& Context);

  std::uint8_t Kind() const { return kind_; }
  // Kind := Kind, then to the first document.
  void SetKind(std::uint8_t Kind);
  // The document of the selected row becomes the active one: its
  // designation, or empty (no active document then) when it is gone.
  std::string ActivateCurrent();
  // The active document's designation; empty when none is active, and
  // when it cannot be read (no active document then).
  std::string ActiveDesignation();
  void Deactivate();
  // The document of the selected row, read again (false when none).
  bool CurrentRecord(TOperatRec& Record);

 protected:
  void FillHeader() override;
  void BeginRead() override;
  void EndRead() override;
  void FormatRecord(const void* Record, std::vector<std::string>& Texts) override;
  void* GetFirst() override;
  void* GetLast() override;
  void* GetRelative(std::int32_t Offset) override;
  void* FindByKey(const TViewerKey& Key) override;
  bool HasNext(const TViewerKey& Key) override;
  bool HasPrev(const TViewerKey& Key) override;
  bool Search(void*& Record) override;
  void* AddRecord() override;
  bool EditRecord(void* Record) override;
  void GetKey(const void* Record, TViewerKey& Key) override;
  void CurrentChanged(const TViewerKey& Key) override;

 private:
  // Reads document RecNo into the record buffer: its address, or null.
  void* ReadInto(std::int32_t RecNo);
  bool OfKind(const std::string& Key) const;
  TOperatRec Decode(const void* Record) const;

  std::uint8_t kind_ = 1;
  TOperatService& service_;
  TTextEvent onRemark_;
  TTextEvent onActiveChanged_;
  const THalmeraLibrary* module_;
  TOperatWndContext context_;
};

class TOperatWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Operaty";
  static constexpr int kHelpContext = 65;
  static constexpr int kDataRows = 10;

  TOperatWnd(TOperatService& Service, TOperatWndContext Context);
  ~TOperatWnd() override;

  platform::TLabel* ActiveOperatLabel = nullptr;
  platform::TLabel* ActiveOperat = nullptr;
  platform::TComboBox* OperatList = nullptr;
  TViewer* Browser = nullptr;
  platform::TLabel* RemarkLabel = nullptr;
  platform::TLabel* Remark = nullptr;
  platform::TButton* CloseBtn = nullptr;
  platform::TButton* HelpBtn = nullptr;
  platform::TButton* ActiveBtn = nullptr;
  platform::TButton* DeactiveBtn = nullptr;
  platform::TButton* InfoBtn = nullptr;
  platform::TButton* ExportBtn = nullptr;
  // The navigator under the list, and its buttons by name ("First",
  // "PageUp", "LineUp", "LineDown", "PageDown", "Last", "Search",
  // "Refresh", and "Insert" and "Edit" on a base that can be written); null
  // for a button the bar does not have.
  TNavigator* Navigator = nullptr;
  platform::TSpeedButton* NavigatorButton(const std::string& Name) const;

  TOperatBrowserManager* Manager() const { return manager_.get(); }
  const THalmeraLibrary* Module() const { return module_.get(); }

  void OperatListChange();
  void ActiveBtnClick();
  void DeactiveBtnClick();
  void InfoBtnClick();
  void ExportBtnClick();

 private:
  void ShowRemark(const std::string& Text);
  void ActiveChanged(const std::string& Text);

  TOperatService& service_;
  TOperatWndContext context_;
  std::unique_ptr<THalmeraLibrary> module_;
  std::unique_ptr<TOperatBrowserManager> manager_;
};

class TEditOperatWnd : public platform::TForm {
 public:
  static constexpr char kDefaultCaption[] = "Dodawanie operatu";
  static constexpr char kNoBase[] = "Nie podano podstawy zmian";
  static constexpr char kNoLibrary[] = "Nie znaleziono właściwej biblioteki: halmera.dll";
  static constexpr char kNotFound[] = "Nie znaleziono podanego operatu w programie Halmera";
  static constexpr char kAcceptQuestion[] = "Zaakceptować podany operat ?";

  // Edits Record (the caller's; written only when closed with OK).
  TEditOperatWnd(TOperatRec& Record, const THalmeraLibrary* Module, TOperatWndContext Context);

  platform::TEdit* Base = nullptr;
  platform::TEdit* Descr = nullptr;
  platform::TEdit* Remark = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;

 private:
  // OK: the designation given, the texts stored, the check passed.
  bool Accept();

  TOperatRec& record_;
  const THalmeraLibrary* module_;
  TOperatWndContext context_;
};

class TOperatInfoWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Informacje o operacie";

  TOperatInfoWnd(std::int32_t Number, const TOperatRec& Record, TOperatService& Service, TOperatWndContext Context);
  ~TOperatInfoWnd() override;

  platform::TLabel* Base = nullptr;
  platform::TLabel* Descr = nullptr;
  platform::TLabel* Remark = nullptr;
  platform::TLabel* OperatType = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* ActivateBtn = nullptr;
  platform::TButton* InfoBtn = nullptr;

  void ActivateBtnClick();
  void InfoBtnClick();

 private:
  TOperatRec record_;
  std::int32_t number_;
  TOperatService& service_;
  TOperatWndContext context_;
  std::unique_ptr<THalmeraLibrary> module_;
};

class TExportOperatWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Eksport operatów";
  static constexpr char kNoFileName[] = "Nie podano nazwy pliku do eksportu";
  static constexpr char kDefaultFileName[] = "Operaty.txt";

  TExportOperatWnd();

  // The five kinds, ticked at first.
  std::array<platform::TCheckBox*, 5> List{};
  platform::TEdit* FileName = nullptr;
  TOpenEditButton* FileButton = nullptr;
  platform::TSaveDialog* SaveDialog = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;

  // The kinds ticked (1 to 5).
  std::set<int> Kinds() const;
};

// The folder of the last export file, for the whole run (empty at first).
std::string& LastOperatExportDir();
