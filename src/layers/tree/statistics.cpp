/*
 * Counts graphic objects by kind and writes the figures into the cells of an information window.
 * One constant table ties a kind's label, item class, class test and layer-file code together:
 * loaded objects are matched by the class test, file items by the code. An item is made when its
 * kind first turns up and later figures go into it, so kinds are shown in order of first
 * appearance. Showing hands a running row number from item to item, and each answers how many rows
 * it took.
 */
#include "layers/tree/statistics.h"

#include <string>
#include <utility>

#include "layers/store/layerstats.h"
#include "objects/grobj.h"
#include "objects/kinds/layerline.h"
#include "objects/interfaces/layerobji.h"
#include "objects/kinds/point.h"
#include "objects/kinds/symbol.h"
#include "objects/kinds/texts.h"

namespace {

constexpr char kCountLabel[] = "Ilość";
constexpr char kLengthLabel[] = "Długość";
constexpr char kMeanLabel[] = "Średnia długość";
constexpr char kJustificationLabel[] = "Justyfikacja";
constexpr char kLayerLabel[] = "Warstwa";

// One kind of object: its item's name and class and the class it counts.
struct TKind {
  // Shown to the user and also the key Merge compares, so two kinds with one name would be added
  // together.
  const char* Name;
  enum { Plain, Line, Text } ItemClass;
  TGraphObjClass ObjectClass;
  // Compared for equality with a file item's Mask: a combination such as 1 | 2 = 3 matches no
  // kind.
  std::uint32_t KindCode;
};

// In the order a new object's class is tested (a special line is a TLinia,
// a fraction a TWysNapis).
constexpr TKind kKinds[] = {
    {"Tekst", TKind::Text, &IsGraphObjOf<TNapisT>, 0xF00},
    {"Symbol", TKind::Plain, &IsGraphObjOf<TGrSymbol>, 0x1000},
    {"Linia", TKind::Line, &IsGraphObjOf<TLinia>, 1},
    {"Okrąg", TKind::Line, &IsGraphObjOf<TOkrag>, 4},
    {"Łuk", TKind::Line, &IsGraphObjOf<TLuk>, 2},
    {"Punkt", TKind::Plain, &IsGraphObjOf<TPunkt>, 8},
};

std::unique_ptr<TStatystykaItem> MakeItem(const TKind& Kind) {
  switch (Kind.ItemClass) {
    case TKind::Line: return std::make_unique<TStatystykaLineItem>(Kind.Name, Kind.ObjectClass);
    case TKind::Text: return std::make_unique<TStatystykaTextItem>(Kind.Name, Kind.ObjectClass);
    // Leaves the switch for the plain item below, which also serves as the fallback return.
    case TKind::Plain: break;
  }
  return std::make_unique<TStatystykaItem>(Kind.Name, Kind.ObjectClass);
}

}  // namespace

// --- TStatystykaItem ---

TStatystykaItem::TStatystykaItem(std::string AName, TGraphObjClass AObjectClass)
    : Name(std::move(AName)), ObjectClass(AObjectClass) {}

TStatystykaItem::~TStatystykaItem() = default;

void TStatystykaItem::Add(const TEGraphObj&) { ++Count; }

// On false nothing was taken, so the derived classes call this first and stop there.
bool TStatystykaItem::Merge(const TStatystykaItem& Other) {
  if (Other.Name != Name) return false;
  Count += Other.Count;
  return true;
}

void TStatystykaItem::AddFileItem(const TDBStatystykaItem& Item) { Count += Item.Count; }

int TStatystykaItem::Show(int Row, IGrObjInfo& Info) const {
  Info.SetValue(Row, 0, Name);
  Info.SetLabel(Row, 2, kCountLabel);
  Info.SetValue(Row, 2, std::to_string(Count));
  return 1;
}

// --- TStatystykaLineItem ---

void TStatystykaLineItem::Add(const TEGraphObj& Obj) {
  TStatystykaItem::Add(Obj);
  Length += Obj.GetLength();
}

bool TStatystykaLineItem::Merge(const TStatystykaItem& Other) {
  if (!TStatystykaItem::Merge(Other)) return false;
  // The names are equal here, but the cast still decides whether there is a length to take.
  if (auto* line = dynamic_cast<const TStatystykaLineItem*>(&Other)) Length += line->Length;
  return true;
}

void TStatystykaLineItem::AddFileItem(const TDBStatystykaItem& Item) {
  TStatystykaItem::AddFileItem(Item);
  if (auto* line = dynamic_cast<const TDBLiniowyStatystyka*>(&Item)) Length += line->Length;
}

// Four objects of total length 30 show 30 and the mean 7.5.
int TStatystykaLineItem::Show(int Row, IGrObjInfo& Info) const {
  TStatystykaItem::Show(Row, Info);
  const ICursorFormat& format = CursorFormat();
  // An item made from an empty file item has no objects: its mean is 0
  // rather than a division by zero.
  const double mean = Count > 0 ? Length / static_cast<double>(Count) : 0.0;
  Info.SetLabel(Row + 1, 1, kLengthLabel);
  Info.SetValue(Row + 1, 1, format.FormatCoord(Length));
  Info.SetLabel(Row + 1, 2, kMeanLabel);
  Info.SetValue(Row + 1, 2, format.FormatCoord(mean));
  return 2;
}

// --- TStatystykaTextItem ---

void TStatystykaTextItem::Add(const TEGraphObj& Obj) {
  TStatystykaItem::Add(Obj);
  if (auto* text = dynamic_cast<const TWysNapis*>(&Obj)) {
    const int j = text->GetJustyfikacja();
    // Justifications 1 to 9 go to the indexes 0 to 8; other values raise Count alone.
    if (j >= 1 && j <= 9) ++Justification[static_cast<std::size_t>(j - 1)];
  }
}

bool TStatystykaTextItem::Merge(const TStatystykaItem& Other) {
  if (!TStatystykaItem::Merge(Other)) return false;
  if (auto* text = dynamic_cast<const TStatystykaTextItem*>(&Other))
    for (std::size_t i = 0; i < Justification.size(); ++i) Justification[i] += text->Justification[i];
  return true;
}

void TStatystykaTextItem::AddFileItem(const TDBStatystykaItem& Item) {
  TStatystykaItem::AddFileItem(Item);
  if (auto* text = dynamic_cast<const TDBTextStatystyka*>(&Item))
    for (std::size_t i = 0; i < Justification.size(); ++i) Justification[i] += text->Justifications[i];
}

int TStatystykaTextItem::Show(int Row, IGrObjInfo& Info) const {
  TStatystykaItem::Show(Row, Info);
  bool any = false;
  for (std::int64_t n : Justification) any = any || n > 0;
  // Without counters only the base row was written, so the next item follows directly.
  if (!any) return 1;
  Info.SetLabel(Row, 3, kJustificationLabel);
  // Laid out as a numeric keypad: 7 8 9 on top, 1 2 3 at the bottom.
  for (int line = 0; line < 3; ++line) {
    for (int col = 0; col < 3; ++col) {
      // The top left cell gives (2 - 0) * 3 + 0 + 1 = 7, the bottom right (2 - 2) * 3 + 2 + 1 = 3.
      const int j = (2 - line) * 3 + col + 1;
      Info.SetLabel(Row + 1 + line, 2 + col, std::to_string(j));
      Info.SetValue(Row + 1 + line, 2 + col, std::to_string(Justification[static_cast<std::size_t>(j - 1)]));
    }
  }
  // The count row, which also carries the label, and three grid rows below it.
  return 4;
}

// --- TStatystyka ---

std::unique_ptr<TStatystykaItem> MakeStatystykaItem(std::uint32_t KindCode) {
  for (const TKind& kind : kKinds)
    if (kind.KindCode == KindCode) return MakeItem(kind);
  return nullptr;
}

TStatystyka::TStatystyka(std::string AName) : Name(std::move(AName)) {}

TStatystyka::~TStatystyka() = default;

void TStatystyka::AddObject(const TEGraphObj& Obj) {
  // Existing items are asked first; the table's order decides only when none of them accepts the
  // object.
  for (auto& item : items_) {
    if (item->Counts(Obj)) {
      item->Add(Obj);
      return;
    }
  }
  for (const TKind& kind : kKinds) {
    if (!kind.ObjectClass(Obj)) continue;
    std::unique_ptr<TStatystykaItem> item = MakeItem(kind);
    item->Add(Obj);
    items_.push_back(std::move(item));
    return;
  }
}

void TStatystyka::AddFileStatistics(const TDBStatystykaItems& List) {
  for (const TDBStatystykaItem* fileItem : List) {
    if (fileItem == nullptr) continue;
    std::unique_ptr<TStatystykaItem> item = MakeStatystykaItem(fileItem->Mask);
    // A file item with an unknown code is passed over without an error.
    if (!item) continue;
    // Filled before the merge, so an item that finds no partner can be moved into the list
    // complete.
    item->AddFileItem(*fileItem);
    // One item per kind: the figures of every sublayer and layer file of a
    // kind add up in the first item of that kind.
    bool merged = false;
    for (auto& existing : items_) {
      if (existing->Merge(*item)) {
        merged = true;
        break;
      }
    }
    if (!merged) items_.push_back(std::move(item));
  }
}

int TStatystyka::AddLayerLines(int Row, IGrObjInfo& Info) const {
  Info.SetLabel(Row, 0, kLayerLabel);
  Info.SetValue(Row, 1, Name);
  int next = Row + 1;
  // A line item (2 rows) and a text item without justifications (1 row) give 1 + 2 + 1 = 4 rows in
  // all.
  for (const auto& item : items_) next += item->Show(next, Info);
  return next - Row;
}
