/*
 * Runs the modal save window over a working record and fetches identifiers from a numbering
 * library or program. The constructor copies the record into controls from top to bottom, and OK
 * goes through the close query, which checks the fields and writes them back. The numbering button
 * looks up the interface entry, then either drives a library synchronously through a lookup loop
 * or starts a query whose answer comes back through a callback; both paths end in the identifier
 * edit. The running switch ties that query to the close query, and one program-wide choices object
 * carries the last identifier and source from window to window.
 */
#include "topo/windows/saveobject.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "cadastre/view/ntvview.h"
#include "foundation/text/numtext.h"
#include "layers/tree/layertree.h"
#include "platform/files/codepage.h"
#include "platform/files/sharedlib.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/exchanges.h"
#include "topo/manager/objects.h"
#include "topo/windows/attrrows.h"
#include "view/core/viewhost.h"
#include "view/sheets/sections.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace saveobject {

constexpr int kMargin = 8;
constexpr int kCaptionWidth = 120;
constexpr int kFieldLeft = kMargin + kCaptionWidth + 4;
constexpr int kFieldWidth = 200;
// With these values the fields start at 8 + 120 + 4 = 132 and the client width is 132 + 200 + 8 =
// 340.
constexpr int kWidth = kFieldLeft + kFieldWidth + kMargin;
constexpr int kRowHeight = 26;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 25;

// The source list, the stored source being the index.
constexpr const char* kSources[] = {"nieznane",
                                    "z pomiaru",
                                    "digitalizacja ze zdjęcia",
                                    "digitalizacja z pierworysu",
                                    "digitalizacja z odbitki",
                                    "wskazanie branżowe"};
// A record's source byte that asks for the last chosen source.
constexpr std::uint8_t kNoSource = 255;

void ShowStop(const std::string& Text) { MessageBox(Text, "", MB_OK | MB_ICONERROR); }

// Parent decides where the label is placed and Form creates it, so a label inside the attribute
// panel is still made by the form. The 3 pixels added to Top bring the text level with the
// 22-pixel edits of the same row.
TLabel* MakeLabel(TWinControl& Parent, TForm& Form, const std::string& Name, const std::string& Caption, int Left,
                  int Top, int Width) {
  auto* label = Form.Create<TLabel>(&Parent, Name);
  label->SetBounds(Left, Top + 3, Width, 16);
  label->SetCaption(Caption);
  return label;
}

// The entry points of a numbering library.
using TInitInterface = void(const char*);
using TFixNumber = std::int32_t(char*, const char*, std::int32_t, std::int32_t);

// Copies the UTF-8 Text into Buffer as code page 1250, cut to fit with its
// terminating zero.
template <std::size_t N>
void PutText(std::array<char, N>& Buffer, const std::string& Text) {
  // Zeroing the whole buffer first supplies the terminator and wipes what a longer earlier text
  // left behind; at most N - 1 bytes are copied, so the last byte stays zero.
  Buffer.fill('\0');
  const std::string bytes = Utf8ToCp1250(Text);
  std::memcpy(Buffer.data(), bytes.data(), std::min(bytes.size(), N - 1));
}

}  // namespace saveobject

TSaveObjectChoices& SaveObjectChoices() {
  // One instance serves the whole program run, so a window opened later sees what an earlier one
  // confirmed.
  static TSaveObjectChoices choices;
  return choices;
}

bool IsNumberingLibrary(const std::string& Path) { return Path.ends_with(".so"); }

// --- The numbering library ---------------------------------------------------------

TNumberingOutcome NumberFromLibrary(const std::string& Path, const std::string& Start, const std::string& Identifier,
                                    const TNumberingLookup& Lookup) {
  using namespace saveobject;
  // The entry pointers below are valid only while this object lives. Holding it in a local keeps
  // the library loaded through the last FixNumber call and frees it on every return path.
  std::unique_ptr<TSharedLibrary> library = TSharedLibrary::Load(Path);
  if (library == nullptr) return {false, kCannotStartNumberingText + Path};
  auto* init = library->Entry<TInitInterface>("InitInterface");
  auto* fix = library->Entry<TFixNumber>("FixNumber");
  if (init == nullptr || fix == nullptr) return {false, kBadNumberingText + Path};

  // The library may write anywhere in the number buffer, and reads its
  // answer up to a zero: both keep a zero at their ends.
  std::array<char, kNumberingBufferSize + 1> number{};
  std::array<char, kNumberingAnswerLength + 1> answer{};
  // The same buffer serves twice: InitInterface sees the start text, then the typed identifier
  // replaces it before the first FixNumber call.
  PutText(number, Start);
  init(number.data());
  PutText(number, Identifier);
  std::int32_t step = 0;
  std::int32_t calls = 1;
  // The first call has no lookup behind it, so the number buffer also stands in as the answer,
  // with found 1 and step 0.
  std::int32_t result = fix(number.data(), number.data(), 1, step);
  std::int32_t found = 1;
  // Each round serves one question. If the first call returns 1, step becomes 1, Number is looked
  // up with Find, and FixNumber is called again with the key and found 1 or 0; a result of 0 then
  // ends the loop with the identifier in Number.
  while (result != 0 && result != -1) {
    // The count starts at 1 for the call above, so the check stops the loop before call
    // kMaxNumberingCalls + 1 is made.
    if (calls >= kMaxNumberingCalls) return {false, kNumberingErrorText};
    number.back() = '\0';
    ++step;
    // A result outside the lookup range asks nothing of the index: the next call gets the answer
    // and found flag of the previous round, with only the step raised.
    if (result >= static_cast<std::int32_t>(TIdLookup::Find) &&
        result <= static_cast<std::int32_t>(TIdLookup::Previous)) {
      std::string key;
      // After a failed lookup the answer buffer keeps its earlier text; found 0 is what tells the
      // library that nothing matched.
      found = Lookup(static_cast<TIdLookup>(result), TextOfBuffer(number.data(), kNumberingBufferSize), key) ? 1 : 0;
      // The answer buffer holds kNumberingAnswerLength bytes and a zero.
      if (found != 0) PutText(answer, key);
    }
    ++calls;
    result = fix(number.data(), answer.data(), found, step);
  }
  if (result == -1) return {false, kNumberingErrorText};
  return {true, TextOfBuffer(number.data(), kNumberingResultLength)};
}

std::optional<TRealPoint> NumberingStartPoint(TObjectDatabase& Database) {
  const TObjects& objects = Database.Owner();
  std::int32_t layer = 0;
  std::uint32_t identifier = 0;
  if (objects.ShownParts.empty()) return std::nullopt;
  const TRecShowC& first = *objects.ShownParts.front();
  // The first shown part decides: an element is used directly, while a sub-object leads to the
  // first entry of SubElements.
  if (!first.IsSubObject()) {
    layer = first.Layer;
    identifier = first.Identifier;
  } else if (!objects.SubElements.empty()) {
    layer = objects.SubElements.front()->Layer;
    identifier = objects.SubElements.front()->Identifier;
  } else {
    return std::nullopt;
  }
  TSearchHit hit;
  TSearchHitGuard guard(hit);
  Database.Catalogue().FindByRecordNumber(layer, identifier, hit);
  if (hit.Object == nullptr) return std::nullopt;
  // The point is read while the guard still holds the hit, because the return value is built
  // before the locals are destroyed.
  return hit.Object->GetStartPoint();
}

std::string NumberingStartText(const TLocalSections* Sections, const std::optional<TRealPoint>& Point,
                               const TRecDescrC& Description) {
  std::string text;
  // A failed section lookup clears the text, so nothing it may have left behind reaches the
  // numbering library.
  if (Point && Sections != nullptr && !Sections->GetSectionName(Point->X, Point->Y, 0, text)) text.clear();
  if ((Description.KindFlags & kCodeUpperCaseId) != 0) text = UpperCase(text);
  return text;
}

// --- TSaveObject --------------------------------------------------------------------

TSaveObject::TSaveObject(TObjectDatabase& Database, TObjectRecord& Record, const TRecDescrC& Description,
                         bool IdRequired)
    : database_(Database), record_(Record), description_(Description), idRequired_(IdRequired) {
  using namespace saveobject;
  SetName("SaveObject");
  SetCaption(kSaveObjectCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(kWidth);

  int top = kMargin;
  Name = MakeLabel(*this, *this, "Name", Description.Description, kMargin, top, kWidth - 2 * kMargin);
  top += kRowHeight;
  std::string baseType = Record.BaseType;
  // The leading "~" is dropped from the displayed copy only; the record's base type keeps it.
  if (!baseType.empty() && baseType.front() == '~') baseType.erase(0, 1);
  MakeLabel(*this, *this, "DBTypeLabel", "Typ bazy:", kMargin, top, kCaptionWidth);
  DBType = MakeLabel(*this, *this, "DBType", baseType, kFieldLeft, top, kFieldWidth);
  top += kRowHeight;

  TLabel* idLabel = MakeLabel(*this, *this, "IDLabel", "&ID:", kMargin, top, kCaptionWidth);
  ID = Create<TEdit>(this, "ID");
  ID->SetBounds(kFieldLeft, top, kFieldWidth, 22);
  // A record without an identifier is offered the one last confirmed with OK.
  ID->SetText(Record.Identifier.empty() ? SaveObjectChoices().Identifier : Record.Identifier);
  idLabel->SetFocusControl(ID);
  top += kRowHeight;

  MakeLabel(*this, *this, "ObjTypeLabel", "Typ obiektu:", kMargin, top, kCaptionWidth);
  ObjType = MakeLabel(*this, *this, "ObjType", ObjectTypeText(Record), kFieldLeft, top, kFieldWidth);
  top += kRowHeight;

  TLabel* fromLabel = MakeLabel(*this, *this, "FromLabel", "&Pozyskanie:", kMargin, top, kCaptionWidth);
  From = Create<TComboBox>(this, "From");
  From->SetStyle(TComboBoxStyle::DropDownList);
  From->SetBounds(kFieldLeft, top, kFieldWidth, 22);
  for (const char* s : kSources) From->Items().Add(s);
  const int source = Record.Source == kNoSource ? SaveObjectChoices().Source : Record.Source;
  // A source past the end of the list selects nothing. With six entries, a stored 9 gives index
  // -1, and OK then leaves the byte at 9.
  From->SetItemIndex(source < From->Items().Count() ? source : -1);
  fromLabel->SetFocusControl(From);
  top += kRowHeight;

  auto date = [](std::uint16_t Date) { return Date != 0 ? ObjectDateToStr(Date) : std::string("---"); };
  MakeLabel(*this, *this, "CreateDateLabel", "Data utworzenia:", kMargin, top, kCaptionWidth);
  CreateDate = MakeLabel(*this, *this, "CreateDate", date(Record.Created), kFieldLeft, top, kFieldWidth);
  top += kRowHeight;
  MakeLabel(*this, *this, "ModificationDateLabel", "Data modyfikacji:", kMargin, top, kCaptionWidth);
  ModificationDate =
      MakeLabel(*this, *this, "ModificationDate", date(Record.Modified), kFieldLeft, top, kFieldWidth);
  top += kRowHeight;

  // The description's field type lays out the attribute rows; the panel
  // takes room only for the rows that show.
  Record.FieldType = Description.FieldType;
  const TAttributeRows rows =
      AttributeRows(Description.FieldType, Description, Record, ViewServices().CoordinateDecimals());
  Attributes = Create<TPanel>(this, "Attributes");
  int rowTop = 4;
  // The index i is the row's place in the attribute table, not on screen. A hidden row leaves its
  // Attr and LabelAttr entries null and takes no height, so the close query can match edits to
  // rows by the same index.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].Visible) continue;
    const std::string n = std::to_string(i + 1);
    LabelAttr[i] =
        MakeLabel(*Attributes, *this, "LabelAttr" + n, rows[i].Caption, kMargin - 4, rowTop, kCaptionWidth);
    Attr[i] = Create<TEdit>(Attributes, "Attr" + n);
    // Positions here are relative to the panel, which itself starts at 4; subtracting 4 lines the
    // edits up with the fields above at 132.
    Attr[i]->SetBounds(kFieldLeft - 4, rowTop, kFieldWidth, 22);
    Attr[i]->SetText(rows[i].Value);
    rowTop += kRowHeight;
  }
  Attributes->SetBounds(4, top, kWidth - 8, rowTop + 4);
  Attributes->SetVisible(AnyAttributeRow(rows));
  // Two visible rows make rowTop 4 + 2 * 26 = 56, a panel height of 60 and a step of 68 down to
  // the buttons. A hidden panel adds nothing.
  if (Attributes->Visible()) top += rowTop + 4 + kMargin;

  // Tab order as on screen: the fields, then OK, "Anuluj" and the numbering.
  const int gap = (kWidth - 3 * kButtonWidth) / 4;
  // The gap is (340 - 300) / 4 = 10, which puts the three buttons at 10, 120 and 230. The lambda
  // reads top by reference, so it must be called after the attribute panel has moved it.
  auto button = [&](const char* ButtonName, const char* Text, int Index) {
    auto* b = Create<TButton>(this, ButtonName);
    b->SetCaption(Text);
    b->SetBounds(gap + Index * (kButtonWidth + gap), top, kButtonWidth, kButtonHeight);
    return b;
  };
  OkBtn = button("OkBtn", "OK", 0);
  OkBtn->SetDefault(true);
  OkBtn->SetModalResult(mrOk);
  CancelBtn = button("CancelBtn", "Anuluj", 1);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  InterfButton = button("InterfButton", "Int. &numerujący", 2);
  InterfButton->OnClick = [this](TComponent&) { InterfButtonClick(); };
  SetClientHeight(top + kButtonHeight + kMargin);

  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    // A running numbering program answers into this window.
    if (running_) {
      CanClose = false;
      return;
    }
    // Only OK runs the checks and writes the fields back; any other close passes without them.
    if (ModalResult() == mrOk) CanClose = FormCloseQuery();
  };
  SetActiveControl(ID);
}

bool TSaveObject::FormCloseQuery() {
  using namespace saveobject;
  const std::string identifier = ID->Text();
  if (idRequired_ && identifier.empty()) {
    ShowStop(kIdentifierRequiredText);
    SetActiveControl(ID);
    return false;
  }
  record_.Identifier = TruncateCp1250(identifier, kSavedIdentifierLength);
  // A source byte the list does not hold stays as it is unless one is
  // chosen.
  const int source = From->ItemIndex();
  if (source >= 0) record_.Source = static_cast<std::uint8_t>(source);
  const TAttributeRows rows =
      AttributeRows(description_.FieldType, description_, record_, ViewServices().CoordinateDecimals());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The null test covers a row for which the constructor made no edit, since the rows are
    // computed anew here from the current record.
    if (!rows[i].Visible || Attr[i] == nullptr) continue;
    const std::string text = Attr[i]->Text();
    // A positive text width marks a text row, cut to that width; any other visible row must parse
    // as a number and goes to the value slot named by its NumberIndex.
    if (rows[i].TextWidth > 0) {
      record_.Text = TruncateCp1250(text, static_cast<std::size_t>(rows[i].TextWidth));
      continue;
    }
    double value = 0;
    if (!TryStrToReal(text, value)) {
      ShowStop(std::string(kConvertErrorText) + text);
      SetActiveControl(Attr[i]);
      return false;
    }
    record_.Values[static_cast<std::size_t>(rows[i].NumberIndex)] = value;
  }
  // The choices change only after every row has passed, so a refused OK does not alter what the
  // next window offers. The identifier is kept as typed, not cut to the record's length.
  SaveObjectChoices().Identifier = identifier;
  if (source >= 0) SaveObjectChoices().Source = source;
  return true;
}

void TSaveObject::TakeNumber(const std::string& Number) {
  ID->SetText(Number);
  // The caret goes after the last character (counted, not bytes).
  int length = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "Ł12" is four bytes but
  // puts the caret at 3.
  for (const char c : Number) length += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  ID->SetSelection(length, 0);
}

void TSaveObject::InterfButtonClick() {
  using namespace saveobject;
  // A second press while a numbering program runs does nothing, so one window has at most one
  // query open.
  if (running_) return;
  const std::int32_t index = database_.FindObjectInterface(kInterfaceNumbering, record_);
  if (index < 0) {
    ShowStop(kObjNoInterfaceText);
    return;
  }
  // The entries may change while a library or program runs.
  const TInterfaceODescr entry = database_.Interfaces[static_cast<std::size_t>(index)];
  if (!IsNumberingLibrary(entry.Program)) {
    NumberFromProgram(entry);
    return;
  }
  TNTvView* view = database_.Owner().MapView();
  // Without a map view there are no sections, and the library simply gets an empty start text.
  const TLocalSections* sections = view != nullptr ? view->SheetSections() : nullptr;
  const std::string start = NumberingStartText(sections, NumberingStartPoint(database_), description_);
  const TNumberingOutcome outcome =
      NumberFromLibrary(entry.Program, start, ID->Text(),
                        [this](TIdLookup Operation, const std::string& Identifier, std::string& Result) {
                          return database_.IdentifierLookup(Operation, Identifier, Result);
                        });
  if (!outcome.Done) {
    ShowStop(outcome.Text);
    return;
  }
  TakeNumber(outcome.Text);
  SetActiveControl(ID);
}

void TSaveObject::NumberFromProgram(const TInterfaceODescr& Interface) {
  // A negative ActiveObject means that no existing object is being edited, and the query is told
  // the object is new.
  const bool newObject = database_.Owner().ActiveObject < 0;
  RunNumberingQuery(database_, Interface, record_, newObject, ID->Text(), NumberingStartPoint(database_),
                    [this](const TNumberingAnswer& Answer) {
                      TakeNumber(Answer.Number);
                      if (Answer.Status == 0)
                        SetActiveControl(From);
                      else
                        SetActiveControl(ID);
                    },
                    &running_);
}
