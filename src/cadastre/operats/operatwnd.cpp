/*
 * Browses the survey documents of a base one kind at a time and lets the user add, edit, activate
 * and export them. The browser manager feeds the grid from an index whose keys begin with the kind
 * byte, so the documents of a kind form one run that the positioning methods must not leave. Index
 * calls report through DBOk and DBErrorCode, which is why a lookup clears the error first and
 * tests both afterwards. The manager and the windows share the service, whose Active holds the
 * record number of the active document, 0 for none. The edit window fills its caller's record, and
 * the manager then writes that through the service.
 */
#include "cadastre/operats/operatwnd.h"

#include <utility>

#include "cadastre/operats/halmera.h"
#include "controls/edits/kbedit.h"
#include "controls/smallwnd.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "platform/files/codepage.h"
#include "platform/files/paths.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "ui/navigator.h"

using namespace platform;

namespace operatwnd {
namespace {

constexpr unsigned kStop = MB_OK | MB_ICONERROR;
constexpr unsigned kQuestion = MB_YESNO | MB_ICONQUESTION;

// Kinds count from 1 and the table from 0. A kind outside the range, as a damaged record could
// hold, gives an empty text instead of a read past the table.
const char* KindName(int Kind) {
  if (Kind < OperatMinKind || Kind > OperatMaxKind) return "";
  return OperatKindNames[static_cast<std::size_t>(Kind - 1)];
}

// The bare kind byte sorts before every longer key that starts with it, so a search from it lands
// on the first document of the kind.
std::string KeyOfKind(std::uint8_t Kind) { return std::string(1, static_cast<char>(Kind)); }

// A text cut to Room code-page characters.
std::string CutText(const std::string& Text, std::size_t Room) {
  // The length is measured in code page bytes, as the field is stored, not in UTF-8 bytes: "łąka"
  // counts 4 here, though it takes 6 bytes in UTF-8.
  std::string code = Utf8ToCp1250(Text);
  // A text that fits goes back as it came, without the round trip through the code page.
  if (code.size() <= Room) return Text;
  code.resize(Room);
  return Cp1250ToUtf8(code);
}

}  // namespace
}  // namespace operatwnd

// Lives as long as the program and is empty until an export window is accepted with OK; the next
// export window then opens its file dialog in that folder.
std::string& LastOperatExportDir() {
  static std::string dir;
  return dir;
}

// --- TOperatBrowserManager ----------------------------------------------------------

TOperatBrowserManager::TOperatBrowserManager(TViewer* Grid, TOperatService& Service, std::int32_t HeaderRows,
                                             TTextEvent OnRemark, TTextEvent OnActiveChanged,
                                             const THalmeraLibrary* Module, const TOperatWndContext& Context)
    : TViewerManager(Grid, Service.ReadOnly, HeaderRows, OperatRecSize),
      service_(Service),
      onRemark_(std::move(OnRemark)),
      onActiveChanged_(std::move(OnActiveChanged)),
      module_(Module),
      context_(Context) {
  // Called from this body and not from the base constructor, since virtual calls reach this
  // class's overrides only once the base is built.
  Start();
}

void TOperatBrowserManager::SetKind(std::uint8_t Kind) {
  // The kind has to change before the move, because GetFirst builds its search key from kind_ and
  // OfKind compares with it.
  kind_ = Kind;
  First();
}

TOperatRec TOperatBrowserManager::Decode(const void* Record) const {
  TOperatRec record;
  // A null record gives the default-constructed one, so callers need no null test of their own
  // before reading fields.
  if (Record != nullptr) DecodeOperatRec(static_cast<const std::uint8_t*>(Record), record);
  return record;
}

bool TOperatBrowserManager::OfKind(const std::string& Key) const {
  // The cast makes the byte compare as unsigned, like kind_, also where char is signed. An empty
  // key belongs to no kind.
  return !Key.empty() && static_cast<unsigned char>(Key[0]) == kind_;
}

// The answer points into the manager's record buffer, which the next read overwrites: decode or
// copy what is needed before reading another record.
void* TOperatBrowserManager::ReadInto(std::int32_t RecNo) {
  // Record numbers start at 1, so the 0 that lookups begin with means nothing was found.
  if (RecNo < 1) return nullptr;
  DBErrorCode = DBErrNone;
  GetRec(service_.Data, RecNo, RecordBuffer());
  // A first byte of 1 marks a record that counts as absent, even though the index led to it.
  if (DBErrorCode != DBErrNone || RecordBuffer()[0] == 1) return nullptr;
  return RecordBuffer();
}

void TOperatBrowserManager::FillHeader() {
  Grid()->SetCells(0, 0, "Podstawa zmian");
  Grid()->SetCells(1, 0, "Opis");
}

// Must be paired with EndRead, which gives back the same lock with the same argument.
void TOperatBrowserManager::BeginRead() { service_.LockFiles(false); }

void TOperatBrowserManager::EndRead() { service_.UnlockFiles(false); }

void TOperatBrowserManager::FormatRecord(const void* Record, std::vector<std::string>& Texts) {
  const TOperatRec record = Decode(Record);
  Texts.push_back(record.Base);
  Texts.push_back(record.Descr);
}

void* TOperatBrowserManager::GetFirst() {
  if (!service_.Opened) return nullptr;
  std::string key = operatwnd::KeyOfKind(kind_);
  std::int32_t recNo = 0;
  DBErrorCode = DBErrNone;
  SearchKey(service_.Index, recNo, key);
  // When the kind has no documents the search stops at a key of a later kind: with none of kind 2
  // it may find one of kind 3. OfKind turns that into an empty list.
  if (!DBOk || DBErrorCode != DBErrNone || !OfKind(key)) return nullptr;
  return ReadInto(recNo);
}

void* TOperatBrowserManager::GetLast() {
  if (!service_.Opened) return nullptr;
  // Past the last key of the kind, one key back, then back to where the
  // last page of the window starts.
  // Appended rather than summed: g++ 12 at -O3 takes the inlined sum of two
  // temporary strings for an overlapping copy (-Wrestrict, a false alarm).
  std::string key = operatwnd::KeyOfKind(kind_);
  // The character at the top of the code page stands behind the kind byte, so the search key lies
  // after the designations of this kind and before the next kind.
  key += Cp1250ToUtf8("\xFF");
  std::int32_t recNo = 0;
  DBErrorCode = DBErrNone;
  SearchKey(service_.Index, recNo, key);
  // The search result is deliberately not tested in between. For the last kind in the index
  // nothing follows the search key, and the step back then still gives the last document.
  PrevKey(service_.Index, recNo, key);
  if (!DBOk || DBErrorCode != DBErrNone || !OfKind(key)) return nullptr;
  // A grid of 11 rows with 1 header has 10 data rows, so the loop goes back at most 9 keys and the
  // last document falls on the bottom row. With only 3 documents it stops after 2 steps, at the
  // first. Without a grid there is no step back.
  const std::int32_t dataRows = Grid() != nullptr ? Grid()->RowCount() - HeaderRows() : 1;
  for (std::int32_t i = 1; i < dataRows; ++i) {
    // The step is tried on copies, so key and recNo keep the last good position when it leaves the
    // kind or fails.
    std::string before = key;
    std::int32_t beforeNo = recNo;
    PrevKey(service_.Index, beforeNo, before);
    if (!DBOk || DBErrorCode != DBErrNone || !OfKind(before)) break;
    key = before;
    recNo = beforeNo;
  }
  return ReadInto(recNo);
}

void* TOperatBrowserManager::GetRelative(std::int32_t Offset) {
  if (!service_.Opened) return nullptr;
  // Offset counts from the document in the first row shown: 0 is that row, 3 lies three keys
  // further, -2 two keys before it. Only one of the two loops below runs.
  std::string key = FirstKey();
  std::int32_t recNo = 0;
  DBErrorCode = DBErrNone;
  SearchKey(service_.Index, recNo, key);
  // The first row's document may have gone since it was shown, together with all that followed it.
  // The search then finds nothing, without an error, and the last remaining key takes its place.
  if (!DBOk && DBErrorCode == DBErrNone) PrevKey(service_.Index, recNo, key);
  if (!DBOk || DBErrorCode != DBErrNone) return nullptr;
  for (std::int32_t i = 0; i < Offset; ++i) {
    NextKey(service_.Index, recNo, key);
    if (!DBOk || DBErrorCode != DBErrNone) return nullptr;
  }
  for (std::int32_t i = 0; i > Offset; --i) {
    PrevKey(service_.Index, recNo, key);
    if (!DBOk || DBErrorCode != DBErrNone) return nullptr;
  }
  // One test at the end is enough: the keys of a kind lie together, so steps in one direction that
  // have left the kind cannot come back to it.
  if (!OfKind(key)) return nullptr;
  return ReadInto(recNo);
}

void* TOperatBrowserManager::FindByKey(const TViewerKey& Key) {
  if (!service_.Opened || Key.empty()) return nullptr;
  std::string key = Key;
  std::int32_t recNo = 0;
  DBErrorCode = DBErrNone;
  // Needs an exact match, unlike SearchKey, which also accepts the next greater key; a deleted
  // document therefore gives null and not its neighbour.
  FindKey(service_.Index, recNo, key);
  if (!DBOk || DBErrorCode != DBErrNone) return nullptr;
  return ReadInto(recNo);
}

bool TOperatBrowserManager::HasNext(const TViewerKey& Key) {
  if (!service_.Opened) return false;
  std::string key = Key;
  std::int32_t recNo = 0;
  DBErrorCode = DBErrNone;
  SearchKey(service_.Index, recNo, key);
  // Steps on only when Key itself was found. With keys B and D, B has to step on to D, but for a
  // deleted C the search already stands on D, and another step would miss it.
  if (DBOk && DBErrorCode == DBErrNone && key == Key) NextKey(service_.Index, recNo, key);
  return DBOk && DBErrorCode == DBErrNone && OfKind(key);
}

bool TOperatBrowserManager::HasPrev(const TViewerKey& Key) {
  if (!service_.Opened) return false;
  std::string key = Key;
  std::int32_t recNo = 0;
  DBErrorCode = DBErrNone;
  SearchKey(service_.Index, recNo, key);
  // One step back is right whether the search found Key itself or the next greater key, as both
  // have the same predecessor. If the search ran off the end, the step gives the last key.
  PrevKey(service_.Index, recNo, key);
  return DBOk && DBErrorCode == DBErrNone && OfKind(key);
}

bool TOperatBrowserManager::Search(void*& Record) {
  std::string text;
  if (!TInputWnd::ExecuteOk(kSearchCaption, kSearchPrompt, text)) return false;
  // The answer true only says that the user confirmed a search. Record is null when the current
  // kind has no document with exactly that designation.
  Record = FindByKey(MakeOperatKey(kind_, text));
  return true;
}

void* TOperatBrowserManager::AddRecord() {
  TOperatRec record;
  // The edit window has no field for the kind; it comes from the list being browsed and is also
  // what the check of the document centre receives.
  record.Kind = kind_;
  auto wnd = MakeForm<TEditOperatWnd>(record, module_, context_);
  wnd->SetCaption(kAddOperatCaptions[static_cast<std::size_t>(kind_ - 1)]);
  if (wnd->ShowModal() != mrOk) return nullptr;
  std::int32_t number = 0;
  switch (service_.AddDocument(record, number)) {
    case TOperatService::TOperatWrite::Done:
      // The record is encoded anew because the edit window changed it, and the cleared first byte
      // keeps it from reading as absent, the mark that ReadInto tests for.
      EncodeOperatRec(record, RecordBuffer());
      RecordBuffer()[0] = 0;
      return RecordBuffer();
    case TOperatService::TOperatWrite::Duplicate:
      MessageBox(kDuplicate, "", operatwnd::kStop);
      return nullptr;
    case TOperatService::TOperatWrite::Failed:
      MessageBox(kWriteFailed, "", operatwnd::kStop);
      return nullptr;
  }
  return nullptr;
}

bool TOperatBrowserManager::EditRecord(void* Record) {
  TOperatRec record = Decode(Record);
  // Taken before the window opens, because the window writes the new designation into record.
  // ModifyDocument gets both, so it can tell a renamed document from an unchanged one.
  const std::string oldKey = MakeOperatKey(record.Kind, record.Base);
  std::string key = oldKey;
  std::int32_t recNo = 0;
  DBErrorCode = DBErrNone;
  FindKey(service_.Index, recNo, key);
  // The row may be older than the index: a document that has gone meanwhile ends the edit before
  // any window opens.
  if (!DBOk || DBErrorCode != DBErrNone || recNo < 1) return false;
  // Locked before the window opens and held until the write is over, so the document cannot be
  // edited from two places while the user is typing.
  if (!LockRecord(service_.Data, recNo)) {
    MessageBox(kLocked, kLockedCaption, operatwnd::kStop);
    return false;
  }
  // Releases the record on every way out, including cancel, a refused write and an exception. It
  // is set up only after the lock succeeded, so a lock held by someone else is never released
  // here.
  struct TRecordLock {
    TOperatService& Service;
    std::int32_t RecNo;
    ~TRecordLock() { UnlockRecord(Service.Data, RecNo); }
  } lock{service_, recNo};
  auto wnd = MakeForm<TEditOperatWnd>(record, module_, context_);
  wnd->SetCaption(kModifyOperatCaptions[static_cast<std::size_t>(record.Kind - 1)]);
  if (wnd->ShowModal() != mrOk) return false;
  switch (service_.ModifyDocument(recNo, oldKey, record)) {
    case TOperatService::TOperatWrite::Done:
      // Active is a record number and does not depend on the designation, so after a rename only
      // the text shown for the active document has to follow.
      if (recNo == service_.Active && onActiveChanged_) onActiveChanged_(record.Base);
      // The caller's buffer is written only here, after a successful write; cancel, a duplicate
      // and a failure return false without touching it.
      EncodeOperatRec(record, static_cast<std::uint8_t*>(Record));
      static_cast<std::uint8_t*>(Record)[0] = 0;
      return true;
    case TOperatService::TOperatWrite::Duplicate:
      MessageBox(kDuplicate, "", operatwnd::kStop);
      return false;
    case TOperatService::TOperatWrite::Failed:
      MessageBox(kWriteFailed, "", operatwnd::kStop);
      return false;
  }
  return false;
}

void TOperatBrowserManager::GetKey(const void* Record, TViewerKey& Key) {
  // No record gives the empty key, which FindByKey answers with null.
  if (Record == nullptr) {
    Key.clear();
    return;
  }
  const TOperatRec record = Decode(Record);
  Key = MakeOperatKey(record.Kind, record.Base);
}

void TOperatBrowserManager::CurrentChanged(const TViewerKey& Key) {
  if (!onRemark_) return;
  void* record = FindByKey(Key);
  // An empty key or a vanished document reports an empty text, so the remark of the previous row
  // does not stay on screen.
  onRemark_(record != nullptr ? Decode(record).Remark : std::string());
}

std::string TOperatBrowserManager::ActivateCurrent() {
  void* record = FindAndShow();
  if (record != nullptr) {
    const TOperatRec document = Decode(record);
    std::string key = MakeOperatKey(document.Kind, document.Base);
    std::int32_t recNo = 0;
    DBErrorCode = DBErrNone;
    // Active needs the record number, which the record buffer does not give, so the index is asked
    // again by the document's key.
    FindKey(service_.Index, recNo, key);
    if (DBOk && DBErrorCode == DBErrNone && recNo > 0) {
      service_.Active = recNo;
      return document.Base;
    }
  }
  // Reached when there is no current document or its key is not found; the document active until
  // then is given up as well, so Active and the empty answer agree.
  Deactivate();
  return {};
}

std::string TOperatBrowserManager::ActiveDesignation() {
  if (service_.Active <= 0) return {};
  TOperatRec record;
  if (service_.ReadOperat(service_.Active, record)) return record.Base;
  // A number whose record can no longer be read is cleared, so that later calls do not try it
  // again.
  Deactivate();
  return {};
}

void TOperatBrowserManager::Deactivate() { service_.Active = 0; }

bool TOperatBrowserManager::CurrentRecord(TOperatRec& Record) {
  void* record = FindAndShow();
  if (record == nullptr) return false;
  Record = Decode(record);
  return true;
}

// --- TOperatWnd ----------------------------------------------------------------------

TOperatWnd::TOperatWnd(TOperatService& Service, TOperatWndContext Context)
    : service_(Service), context_(std::move(Context)) {
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kHelpContext);
  SetClientWidth(640);
  SetClientHeight(384);
  // Loaded before the manager is made, which gets the bare pointer. Null is an ordinary result and
  // only disables the Info button.
  module_ = THalmeraLibrary::Load(context_.LibraryFolder);

  ActiveOperatLabel = Create<TLabel>(this, "ActiveOperatLabel");
  ActiveOperatLabel->SetBounds(8, 10, 90, 16);
  ActiveOperatLabel->SetCaption("Aktywny operat:");
  ActiveOperat = Create<TLabel>(this, "ActiveOperat");
  ActiveOperat->SetBounds(100, 10, 300, 16);
  OperatList = Create<TComboBox>(this, "OperatList");
  OperatList->SetBounds(8, 32, 200, 22);
  OperatList->SetStyle(TComboBoxStyle::DropDownList);
  for (const char* name : OperatKindNames) OperatList->Items().Add(name);
  OperatList->OnChange = [this](TComponent&) { OperatListChange(); };

  Browser = Create<TViewer>(this, "Browser");
  Browser->SetBounds(8, 60, 524, 11 * 22 + 4);
  Browser->SetColCount(2);
  Browser->SetFixedCols(0);
  Browser->SetRowCount(1 + kDataRows);
  Browser->SetFixedRows(1);
  Browser->SetDefaultRowHeight(22);
  Browser->SetColWidths(0, 190);
  Browser->SetColWidths(1, 329);
  Browser->SetOptions(Browser->Options() | goRowSelect);

  RemarkLabel = Create<TLabel>(this, "RemarkLabel");
  RemarkLabel->SetBounds(8, 354, 40, 16);
  RemarkLabel->SetCaption("Uwagi:");
  Remark = Create<TLabel>(this, "Remark");
  Remark->SetBounds(52, 354, 480, 16);

  constexpr int right = 544;
  auto button = [this](TButton*& Button, const char* Name, const char* Caption, int Top) {
    Button = Create<TButton>(this, Name);
    Button->SetBounds(right, Top, 88, 25);
    Button->SetCaption(Caption);
  };
  button(CloseBtn, "CloseBtn", "Zamknij", 60);
  CloseBtn->SetCancel(true);
  CloseBtn->SetModalResult(mrCancel);
  auto* help = Create<TBitBtn>(this, "HelpBtn");
  help->SetKind(TBitBtnKind::Help);
  help->SetBounds(right, 92, 88, 25);
  help->SetCaption("Pomoc");
  HelpBtn = help;
  button(ActiveBtn, "ActiveBtn", "Uaktywnij", 140);
  ActiveBtn->OnClick = [this](TComponent&) { ActiveBtnClick(); };
  button(DeactiveBtn, "DeactiveBtn", "Deaktywuj", 172);
  DeactiveBtn->OnClick = [this](TComponent&) { DeactiveBtnClick(); };
  button(InfoBtn, "InfoBtn", "Info", 220);
  InfoBtn->OnClick = [this](TComponent&) { InfoBtnClick(); };
  InfoBtn->SetEnabled(module_ != nullptr);
  button(ExportBtn, "ExportBtn", "Eksport", 252);
  ExportBtn->OnClick = [this](TComponent&) { ExportBtnClick(); };

  manager_ = std::make_unique<TOperatBrowserManager>(
      Browser, service_, 1, [this](const std::string& Text) { ShowRemark(Text); },
      [this](const std::string& Text) { ActiveChanged(Text); }, module_.get(), context_);
  // The grid holds a bare pointer to the manager, which the destructor has to take away again.
  Browser->Manager = manager_.get();
  // The moves, the search and the refresh; adding and editing where the
  // base may be written.
  std::uint32_t actions = kNavigatorBrowse & ~(1u << nbInfo);
  if (!service_.ReadOnly) actions |= (1u << nbInsert) | (1u << nbEdit);
  Navigator = TNavigator::Make(*this, actions, *manager_, *Browser);

  // Position 0 of the list is kind 1, so the two calls belong together.
  OperatList->SetItemIndex(0);
  manager_->SetKind(1);
  const std::string active = manager_->ActiveDesignation();
  if (active.empty()) {
    // The designation can be empty while Active is still set, when the stored text itself is
    // empty; this clears that case too, so the caption and the service agree.
    manager_->Deactivate();
    ActiveOperat->SetCaption(kNoActiveOperatCaption);
  } else {
    ActiveOperat->SetCaption(active);
  }
  service_.RefreshActiveCaption();
  SetActiveControl(Browser);
}

TOperatWnd::~TOperatWnd() {
  // The grid is a component of the form and outlives this body, so it must let go of the manager
  // first. The manager in turn goes before the library whose pointer it holds.
  if (Browser != nullptr) Browser->Manager = nullptr;
  manager_.reset();
  module_.reset();
}

TSpeedButton* TOperatWnd::NavigatorButton(const std::string& Name) const {
  static constexpr std::pair<const char*, int> kNames[] = {
      {"First", nbFirst},       {"PageUp", nbPageUp}, {"LineUp", nbLineUp},   {"LineDown", nbLineDown},
      {"PageDown", nbPageDown}, {"Last", nbLast},     {"Search", nbSearch},   {"Refresh", nbRefresh},
      {"Insert", nbInsert},     {"Edit", nbEdit}};
  // Null is also the answer for a name outside the table.
  if (Navigator == nullptr) return nullptr;
  for (const auto& [name, action] : kNames)
    if (Name == name) return Navigator->Button(action);
  return nullptr;
}

void TOperatWnd::ShowRemark(const std::string& Text) {
  if (Remark != nullptr) Remark->SetCaption(Text);
}

void TOperatWnd::ActiveChanged(const std::string& Text) {
  ActiveOperat->SetCaption(Text);
  service_.RefreshActiveCaption();
}

void TOperatWnd::OperatListChange() {
  const int index = OperatList->ItemIndex();
  // Without a selection the index is -1, which must not reach SetKind. Otherwise position 2, for
  // instance, selects kind 3.
  if (index < 0) return;
  manager_->SetKind(static_cast<std::uint8_t>(index + 1));
}

void TOperatWnd::ActiveBtnClick() {
  const std::string designation = manager_->ActivateCurrent();
  ActiveOperat->SetCaption(designation.empty() ? std::string(kNoActiveOperatCaption) : designation);
  service_.RefreshActiveCaption();
}

void TOperatWnd::DeactiveBtnClick() {
  ActiveOperat->SetCaption(kNoActiveOperatCaption);
  manager_->Deactivate();
  service_.RefreshActiveCaption();
}

void TOperatWnd::InfoBtnClick() {
  // The button is enabled for any loaded library, so whether this one exports the show call is
  // found out only here.
  if (module_ == nullptr || !module_->HasShowOperat()) return;
  TOperatRec record;
  if (!manager_->CurrentRecord(record)) return;
  module_->ShowOperat(context_.DataDir, record.Kind, record.Base);
}

void TOperatWnd::ExportBtnClick() {
  auto wnd = MakeForm<TExportOperatWnd>();
  if (wnd->ShowModal() != mrOk) return;
  // The closed window still exists until wnd goes out of scope, so its fields can be read after
  // ShowModal.
  service_.ExportOperats(wnd->FileName->Text(), wnd->Kinds());
}

// --- TEditOperatWnd ------------------------------------------------------------------

TEditOperatWnd::TEditOperatWnd(TOperatRec& Record, const THalmeraLibrary* Module, TOperatWndContext Context)
    : record_(Record), module_(Module), context_(std::move(Context)) {
  SetCaption(kDefaultCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(420);
  SetClientHeight(150);
  auto edit = [this](TEdit*& Edit, const char* Name, const char* LabelName, const char* Caption, int Top) {
    auto* label = Create<TLabel>(this, LabelName);
    label->SetBounds(8, Top + 3, 100, 16);
    label->SetCaption(Caption);
    Edit = Create<TEdit>(this, Name);
    Edit->SetBounds(110, Top, 302, 22);
  };
  edit(Base, "Base", "BaseLabel", "Podstawa zmian:", 8);
  edit(Descr, "Descr", "DescrLabel", "Opis:", 38);
  edit(Remark, "Remark", "RemarkLabel", "Uwagi:", 68);
  Base->SetText(record_.Base);
  Descr->SetText(record_.Descr);
  Remark->SetText(record_.Remark);
  OkBtn = Create<TButton>(this, "OkBtn");
  OkBtn->SetBounds(124, 112, 75, 25);
  OkBtn->SetCaption("OK");
  OkBtn->SetDefault(true);
  OkBtn->SetModalResult(mrOk);
  CancelBtn = Create<TButton>(this, "CancelBtn");
  CancelBtn->SetBounds(221, 112, 75, 25);
  CancelBtn->SetCaption("Anuluj");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  // The check sits in the close query so that a refusal keeps the window open with the typed
  // texts. Any other result closes without Accept, which leaves the caller's record as it was.
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    if (ModalResult() == mrOk) CanClose = Accept();
  };
  SetActiveControl(Base);
}

bool TEditOperatWnd::Accept() {
  if (Base->Text().empty()) {
    MessageBox(kNoBase, "", operatwnd::kStop);
    Base->SetFocus();
    return false;
  }
  // Stored before the library is asked, so the check sees the designation as cut to its field. If
  // the check refuses, the record stays changed, but AddRecord and EditRecord use it only after
  // mrOk.
  record_.Base = operatwnd::CutText(Base->Text(), OperatBaseLength);
  record_.Descr = operatwnd::CutText(Descr->Text(), OperatDescrLength);
  record_.Remark = operatwnd::CutText(Remark->Text(), OperatRemarkLength);
  const int mode = context_.CheckMode;
  // Mode 1 asks the user whether to accept a document the library does not know, mode 2 refuses
  // it, and any other value accepts without a check.
  if (mode != 1 && mode != 2) return true;
  // Without a library, or with one lacking the check, nothing is known about the document, so even
  // mode 2 asks here instead of refusing.
  if (module_ == nullptr || !module_->HasCheckOperat())
    return MessageBox(std::string(kNoLibrary) + "\r\n" + kAcceptQuestion, "", operatwnd::kQuestion) == IDYES;
  if (module_->CheckOperat(context_.DataDir, record_.Kind, record_.Base)) return true;
  if (mode == 1)
    return MessageBox(std::string(kNotFound) + "\r\n" + kAcceptQuestion, "", operatwnd::kQuestion) == IDYES;
  // Only mode 2 gets this far: the library answered that it does not know the document, and the
  // user is given no choice.
  MessageBox(kNotFound, "", operatwnd::kStop);
  return false;
}

// --- TOperatInfoWnd ------------------------------------------------------------------

TOperatInfoWnd::TOperatInfoWnd(std::int32_t Number, const TOperatRec& Record, TOperatService& Service,
                               TOperatWndContext Context)
    : record_(Record), number_(Number), service_(Service), context_(std::move(Context)) {
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(420);
  SetClientHeight(190);
  // This window loads the library for itself and does not depend on an open document list.
  module_ = THalmeraLibrary::Load(context_.LibraryFolder);
  auto row = [this](TLabel*& Value, const char* Name, const char* Caption, int Top, int Height) {
    auto* label = Create<TLabel>(this, std::string(Name) + "Label");
    label->SetBounds(8, Top, 110, 16);
    label->SetCaption(Caption);
    Value = Create<TLabel>(this, Name);
    Value->SetBounds(120, Top, 292, Height);
  };
  row(Base, "Base", "Podstawa zmian:", 8, 16);
  row(Descr, "Descr", "Opis:", 30, 16);
  row(Remark, "Remark", "Uwagi:", 52, 48);
  Remark->SetWordWrap(true);
  row(OperatType, "OperatType", "Rodzaj operatu:", 106, 16);
  Base->SetCaption(record_.Base);
  Descr->SetCaption(record_.Descr);
  Remark->SetCaption(record_.Remark);
  OperatType->SetCaption(operatwnd::KindName(record_.Kind));
  OkBtn = Create<TButton>(this, "OkBtn");
  OkBtn->SetBounds(8, 154, 75, 25);
  OkBtn->SetCaption("OK");
  // Default and cancel at once, so both Enter and Escape close the window.
  OkBtn->SetDefault(true);
  OkBtn->SetCancel(true);
  OkBtn->SetModalResult(mrOk);
  ActivateBtn = Create<TButton>(this, "ActivateBtn");
  ActivateBtn->SetBounds(120, 154, 140, 25);
  ActivateBtn->SetCaption("Uaktywnij operat");
  ActivateBtn->OnClick = [this](TComponent&) { ActivateBtnClick(); };
  InfoBtn = Create<TButton>(this, "InfoBtn");
  InfoBtn->SetBounds(272, 154, 140, 25);
  InfoBtn->SetCaption("Info o operacie");
  InfoBtn->OnClick = [this](TComponent&) { InfoBtnClick(); };
  InfoBtn->SetEnabled(module_ != nullptr);
  SetActiveControl(OkBtn);
}

TOperatInfoWnd::~TOperatInfoWnd() = default;

// Works by the record number given to the constructor, not by the designation shown, and leaves
// the window open.
void TOperatInfoWnd::ActivateBtnClick() { service_.SetActiveOperat(number_); }

void TOperatInfoWnd::InfoBtnClick() {
  if (module_ == nullptr || !module_->HasShowOperat()) return;
  module_->ShowOperat(context_.DataDir, record_.Kind, record_.Base);
}

// --- TExportOperatWnd ----------------------------------------------------------------

TExportOperatWnd::TExportOperatWnd() {
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(360);
  SetClientHeight(232);
  auto* listLabel = Create<TLabel>(this, "ListLabel");
  listLabel->SetBounds(8, 8, 200, 16);
  listLabel->SetCaption("Eksportuj:");
  for (std::size_t i = 0; i < List.size(); ++i) {
    List[i] = Create<TCheckBox>(this, "List" + std::to_string(i + 1));
    List[i]->SetBounds(16, 28 + static_cast<int>(i) * 22, 300, 20);
    List[i]->SetCaption(OperatKindNames[i]);
    // All kinds start checked, so confirming without a change exports everything.
    List[i]->SetChecked(true);
  }
  auto* fileLabel = Create<TLabel>(this, "FileNameLabel");
  fileLabel->SetBounds(8, 144, 200, 16);
  fileLabel->SetCaption("Plik do eksportu:");
  FileName = Create<TEdit>(this, "FileName");
  FileName->SetBounds(8, 164, 256, 22);
  FileName->SetText(kDefaultFileName);
  SaveDialog = Create<TSaveDialog>(this, "SaveDialog");
  SaveDialog->SetTitle("Podaj nazwę pliku do eksportu");
  SaveDialog->SetInitialDir(LastOperatExportDir());
  FileButton = Create<TOpenEditButton>(this, "FileButton");
  FileButton->SetBounds(272, 163, 80, 25);
  FileButton->SetEditLine(FileName);
  FileButton->SetOpenDialog(SaveDialog);
  FileButton->SetNoEdit(true);
  OkBtn = Create<TButton>(this, "OkBtn");
  OkBtn->SetBounds(94, 198, 75, 25);
  OkBtn->SetCaption("OK");
  OkBtn->SetDefault(true);
  OkBtn->SetModalResult(mrOk);
  CancelBtn = Create<TButton>(this, "CancelBtn");
  CancelBtn->SetBounds(191, 198, 75, 25);
  CancelBtn->SetCaption("Anuluj");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  // Runs at every attempt to close, but only OK is held back by a missing file name; cancel also
  // leaves the remembered folder alone.
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    if (ModalResult() != mrOk) return;
    if (FileName->Text().empty()) {
      MessageBox(kNoFileName, "", operatwnd::kStop);
      CanClose = false;
      return;
    }
    // A name picked in the dialog takes precedence for the remembered folder; the edit line serves
    // when the dialog was not used.
    const std::string chosen = SaveDialog->FileName().empty() ? FileName->Text() : SaveDialog->FileName();
    LastOperatExportDir() = ExtractFileDir(chosen);
  };
  SetActiveControl(List[0]);
}

std::set<int> TExportOperatWnd::Kinds() const {
  std::set<int> kinds;
  // Box 0 is kind 1, so the first and third boxes checked give {1, 3}. With no box checked the set
  // is empty, and the window still accepts that.
  for (std::size_t i = 0; i < List.size(); ++i)
    if (List[i]->Checked()) kinds.insert(static_cast<int>(i) + 1);
  return kinds;
}
