/*
 * Turns the text of menu lines into items, runs those items and keeps the menu's icons. An item
 * takes its action lines one at a time and answers with an error code instead of raising; an
 * activity item is then completed by Check. Execute passes the parsed data and the next item to
 * the target and does not run the next item itself. Popups and items hold plain pointers to icons
 * that the menu owns in two lists, so an icon's links are cleared before it is freed.
 */
#include "ui/usermenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "foundation/errors.h"
#include "foundation/text/numtext.h"
#include "foundation/text/textutil.h"
#include "foundation/threads/keysend.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/paint/bmpdecode.h"
#include "platform/paint/imagefile.h"

// The first limit characters of a UTF-8 text.
std::string CutMenuValue(std::string_view s, std::size_t limit) {
  // Counts characters but advances by bytes, so a letter of several bytes is not split: "Łąk" cut
  // to 2 stops at byte 4 and gives "Łą".
  std::size_t i = 0;
  std::size_t chars = 0;
  while (i < s.size() && chars < limit) {
    i += platform::Utf8CharLength(s, i);
    ++chars;
  }
  // The smaller value keeps the cut inside the text when the last step went past its end.
  return std::string(s.substr(0, std::min(i, s.size())));
}

namespace {

// Blank- or tab-separated token starting at or after pos; pos moves past it.
std::string_view NextToken(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && IsBlankOrTab(line[pos])) ++pos;
  // At the end of the line start equals pos and the token is empty; the callers read that as a
  // missing field.
  const std::size_t start = pos;
  while (pos < line.size() && !IsBlankOrTab(line[pos])) ++pos;
  return line.substr(start, pos - start);
}

// The rest of the line after the blanks at pos, cut to the value limit.
std::string RestOfLine(std::string_view line, std::size_t pos) {
  while (pos < line.size() && IsBlankOrTab(line[pos])) ++pos;
  // Blanks inside and after the value are kept; only those in front are skipped.
  return CutMenuValue(line.substr(pos), kMenuValueLimit);
}

}  // namespace

bool MenuStrToInt(std::string_view s, std::int32_t& n) {
  // t is a scratch copy used to look for the "$" behind blanks and a sign. Decimal text goes to
  // TryStrToInt as it came, sign included.
  std::string_view t = s;
  while (!t.empty() && IsBlankOrTab(t.front())) t.remove_prefix(1);
  bool negative = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (!t.empty() && t.front() == '$') {
    t.remove_prefix(1);
    // Eight hexadecimal digits fill 32 bits, so nothing can be shifted out below. Leading zeros
    // count too: "$000000001" is refused for its nine digits.
    if (t.empty() || t.size() > 8) return false;
    std::uint32_t v = 0;
    for (char c : t) {
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return false;
      v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    // The sign is applied in unsigned arithmetic, where it cannot overflow: "-$10" gives -16 and
    // "$FFFFFFFF" gives -1.
    n = static_cast<std::int32_t>(negative ? 0u - v : v);
    return true;
  }
  return TryStrToInt(s, n);
}

namespace {

// Both tables share one order, the index g chosen in NormaliseMenuPath. The upper-case names are
// also what a written path is compared with, so they must stay in upper case.
constexpr std::string_view kGroupUpper[] = {"GŁÓWNA BAZA", "DODATKOWE DZIAŁKI",
                                            "KONTURY KLASYFIKACYJNE", "SZRAFURY", "RASTRY",
                                            "PODZIAŁ SEKCYJNY"};
constexpr std::string_view kGroupDisplay[] = {"Główna baza", "Dodatkowe działki",
                                              "Kontury klasyfikacyjne", "Szrafury", "Rastry",
                                              "Podział sekcyjny"};


}  // namespace

bool SameMenuName(std::string_view a, std::string_view b) {
  // Lengths are compared in bytes, which a change of ASCII case does not alter. Other letters must
  // match exactly: "Łan" and "łan" are two names.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// --- icons ---

TMenuBitmap::TMenuBitmap(std::string name, std::unique_ptr<platform::TBitmap> bitmap)
    : name_(std::move(name)), bitmap_(std::move(bitmap)) {}
TMenuBitmap::~TMenuBitmap() = default;

TInBitmap::TInBitmap(std::string identifier, std::unique_ptr<platform::TBitmap> bitmap,
                     std::vector<std::uint8_t> data)
    : TMenuBitmap(std::move(identifier), std::move(bitmap)), data_(std::move(data)) {}

void TInBitmap::SaveToFile(std::string& out) const {
  // Room for two digits, the blank and the closing zero.
  char hex[4];
  for (std::size_t i = 0; i < data_.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%02X ", data_[i]);
    out += hex;
    // Breaks after indexes 24, 49 and so on, and after the last byte. 26 bytes give lines of 25
    // and 1; exactly 25 give one line and no empty one; no bytes write nothing.
    if (i % 25 == 24 || i + 1 == data_.size()) out += "\r\n";
  }
}

// --- popups and items ---

TAVMenuPopup::TAVMenuPopup(std::string name, bool submenu)
    : Name(std::move(name)), IsSubmenu(submenu) {}
// Defined here because freeing Items needs the complete item type, which the header declares only
// after the popup.
TAVMenuPopup::~TAVMenuPopup() = default;

TAVMenuItemBase::TAVMenuItemBase(std::string name, TAVMenuPopup* submenu, TMenuBitmap* icon,
                                 TAVMenuItemBase* next)
    : Name(std::move(name)), Submenu(submenu), NextItem(next), Icon(icon) {}
TAVMenuItemBase::~TAVMenuItemBase() = default;

// --- visibility items ---

std::string NormaliseMenuPath(std::uint8_t layerKind, std::string_view path, bool editMode) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '/', '\\');
  const std::string writtenUpper = platform::UpperCase(path);
  // Outside edit mode paths are kept in upper case; edit mode keeps the letters as written, so the
  // user sees the same text again.
  if (!editMode) p = platform::UpperCase(p);
  if ((layerKind == vkLine || layerKind == vkText) && (p.empty() || p[0] != '\\')) {
    // A path that already has the prefix is returned as it is, so normalising it again does not
    // add a second one.
    if (p.rfind("*\\", 0) == 0) return p;
    // A last blank-separated word that reads as an integer is the sublayer
    // number, a component of its own.
    const std::size_t blank = p.find_last_of(" \t");
    // Traced outside edit mode: "drogi 3" becomes "DROGI 3", splits into "DROGI" and "3", and ends
    // as "*\DROGI\3". "drogi" has no blank and gives "*\DROGI". With a blank at the end the word
    // is empty and nothing is split.
    if (blank != std::string::npos) {
      std::int32_t number = 0;
      const std::string word = p.substr(blank + 1);
      if (!word.empty() && TryStrToInt(word, number)) {
        std::string head = p.substr(0, blank);
        while (!head.empty() && IsBlankOrTab(head.back())) head.pop_back();
        p = head + "\\" + word;
      }
    }
    return "*\\" + p;
  }
  if (!editMode && !p.empty() && p[0] == '\\') p.erase(0, 1);
  if (layerKind >= vkMainBase && layerKind <= vkSheets) {
    const int g = layerKind == vkExtraBase ? 1
                  : layerKind == vkContours ? 2
                  : layerKind == vkHatches ? 3
                  : layerKind == vkRasters ? 4
                  : layerKind == vkSheets ? 5
                                          : 0;
    const std::string_view group = kGroupUpper[g];
    // The second comparison skips one character, so a group name behind a leading separator is
    // found too and no second group is put in front. Without a group, a main-base path "domy/1"
    // becomes "GŁÓWNA BAZA\DOMY\1" outside edit mode.
    const bool starts = writtenUpper.compare(0, group.size(), group) == 0 ||
                        (writtenUpper.size() > 1 && writtenUpper.compare(1, group.size(), group) == 0);
    if (!starts) p = std::string(editMode ? kGroupDisplay[g] : kGroupUpper[g]) + "\\" + p;
  }
  return p;
}

TVItem::TVItem(std::uint8_t action, std::uint8_t layerKind, std::string_view path, bool editMode)
    : Action(action), LayerKind(layerKind) {
  // Keystroke text skips the normalising, which would change its slashes and letter case.
  Path = action == vaKeys ? std::string(path) : NormaliseMenuPath(layerKind, path, editMode);
}

TVMenuItem::TVMenuItem(std::string name, TAVMenuPopup* submenu, TMenuBitmap* icon,
                       TAVMenuItemBase* next)
    : TAVMenuItemBase(std::move(name), submenu, icon, next) {
  // A null Actions marks an item that opens a submenu; AddActionLine and Execute both test for it.
  if (submenu == nullptr) Actions = std::make_unique<std::vector<std::unique_ptr<TVItem>>>();
}

// Reads an action letter, a layer-kind letter and a path, and adds an action only when the whole
// line is good. Outside edit mode "W L drogi 3" gives action 0, kind 1 and path "*\DROGI\3".
std::int32_t TVMenuItem::AddActionLine(std::string_view line, bool editMode) {
  if (Submenu != nullptr || !Actions) return meActionOnSubmenu;
  std::size_t pos = 0;
  const std::string_view first = NextToken(line, pos);
  if (first.empty()) return meNoAction;
  // The letters must stand apart: "WL" is one token of two characters and counts as an unknown
  // action.
  if (first.size() != 1) return meUnknownAction;
  // The letter's position in the string is the action code, so the order of kMenuActionLetters
  // must follow TVAction; the kind letters work the same way with TVLayerKind.
  const std::size_t action = kMenuActionLetters.find(UpperAscii(first[0]));
  if (action == std::string_view::npos) return meUnknownAction;
  // A key action has no layer-kind field: what follows its letter is the text to type, and vkAll
  // only fills the place.
  if (action == vaKeys) {
    const std::string keys = RestOfLine(line, pos);
    if (keys.empty()) return meNoPath;
    Actions->push_back(std::make_unique<TVItem>(vaKeys, vkAll, keys, editMode));
    return meNone;
  }
  const std::string_view second = NextToken(line, pos);
  if (second.empty()) return meNoLayerKind;
  if (second.size() != 1) return meUnknownLayerKind;
  const std::size_t kind = kMenuKindLetters.find(UpperAscii(second[0]));
  if (kind == std::string_view::npos) return meUnknownLayerKind;
  const std::string path = RestOfLine(line, pos);
  if (path.empty()) return meNoPath;
  Actions->push_back(std::make_unique<TVItem>(static_cast<std::uint8_t>(action),
                                              static_cast<std::uint8_t>(kind), path, editMode));
  return meNone;
}

void TVMenuItem::Execute(TUserMenuTarget& target) {
  // An item that opens a submenu runs nothing, and its next item is not passed on either.
  if (!Actions) return;
  // The keys first, in list order and without waiting; the view skips them.
  for (const auto& action : *Actions) {
    if (action->Action == vaKeys) SendKeys(action->Path);
  }
  target.RunVisibilityActions(*Actions, NextItem);
}

// --- activity items ---

std::int32_t TAMenuItem::AddActionLine(std::string_view line, bool /*editMode*/) {
  if (Submenu != nullptr) return meActionOnSubmenu;
  // Splits at the first "=", so the value may hold more of them. The key is not trimmed: a blank
  // before the "=" makes it unknown.
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return meBadActivityLine;
  const std::string key = platform::UpperCase(line.substr(0, eq));
  // The index found serves as the TActivityParam value and, through ActivityBit, as its bit in
  // Given, so the name table must keep the order of that enumeration.
  int index = -1;
  for (int i = 0; i < kActivityParamCount; ++i) {
    if (key == kActivityParamNames[static_cast<std::size_t>(i)]) {
      index = i;
      break;
    }
  }
  if (index < 0) return meUnknownIdentifier;
  const std::string value = CutMenuValue(line.substr(eq + 1), kMenuValueLimit);
  std::int32_t n = 0;
  double x = 0;
  // Goes through MenuStrToInt, so whole-number parameters also accept the "$" form.
  auto integer = [&] { return MenuStrToInt(value, n); };
  // The record keeps single-precision reals: a value beyond their range (or
  // not finite) is a conversion error, not an undefined narrowing.
  auto real = [&] {
    return TryStrToReal(value, x) && std::isfinite(x) && std::fabs(x) <= std::numeric_limits<float>::max();
  };
  // Takes exactly one letter, T or N in either case; other text leaves the field as it was.
  auto boolean = [&](bool& field) {
    if (value == "T" || value == "t") field = true;
    else if (value == "N" || value == "n") field = false;
    else return false;
    return true;
  };
  TActivityRecord& r = Record;
  auto param = static_cast<TActivityParam>(index);
  switch (param) {
    case apTyp: if (!integer()) return meConversion; r.Typ = static_cast<std::uint8_t>(n); break;
    case apWarstwa: r.Warstwa = platform::UpperCase(value); break;
    case apPodwarstwa: if (!integer()) return meConversion; r.Podwarstwa = n; break;
    case apTypLinii: if (!integer()) return meConversion; r.TypLinii = static_cast<std::uint16_t>(n); break;
    case apGrubosc: if (!integer()) return meConversion; r.Grubosc = static_cast<std::uint8_t>(n); break;
    case apNazwaLinii: r.NazwaLinii = platform::UpperCase(value); break;
    case apSkala: if (!real()) return meConversion; r.Skala = static_cast<float>(x); break;
    case apWysokosc: if (!real()) return meConversion; r.Wysokosc = static_cast<float>(x); break;
    case apKat: if (!real()) return meConversion; r.Kat = static_cast<float>(x); break;
    case apPodkreslenie: if (!boolean(r.Podkreslenie)) return meConversion; break;
    case apOdnosnik: if (!boolean(r.Odnosnik)) return meConversion; break;
    case apJustyfikacja: if (!integer()) return meConversion; r.Justyfikacja = static_cast<std::uint8_t>(n); break;
    case apTekst: {
      // The character 254 of the code page in front marks a symbol name.
      const std::string mark = platform::CodePointToUtf8(platform::Cp1250ToUnicode(254));
      if (value.rfind(mark, 0) == 0) {
        r.Symbol = platform::UpperCase(std::string_view(value).substr(mark.size()));
        // Returns before the shared line at the end, which would mark the text as given: a marked
        // value counts as a symbol only.
        Given |= ActivityBit(apSymbol);
        return meNone;
      }
      r.Tekst = value;
      break;
    }
    case apWstaw: if (!boolean(r.Wstaw)) return meConversion; break;
    case apSymbol: r.Symbol = platform::UpperCase(value); break;
    case apGenerator: r.Generator = value; break;
    case apOdstep: if (!real()) return meConversion; r.Odstep = static_cast<float>(x); break;
    case apKatalog: r.Katalog = value; break;
  }
  // Reached only after a good conversion, so a refused line changes neither the record nor Given.
  // When a parameter comes twice, the later value stays.
  Given |= ActivityBit(param);
  return meNone;
}

// Meant for after the last action line, as it judges what Given has collected. Separators ("|" and
// "-") and submenu items need no layer. A missing name is reported before a missing type, and a
// missing sublayer becomes 0 and counts as given.
std::int32_t TAMenuItem::Check() {
  if (Name == "|" || Name == "-" || Submenu != nullptr) return meNone;
  if (!(Given & ActivityBit(apWarstwa))) return meNoLayerName;
  if (!(Given & ActivityBit(apTyp))) return meNoLayerType;
  if (!(Given & ActivityBit(apPodwarstwa))) {
    Record.Podwarstwa = 0;
    Given |= ActivityBit(apPodwarstwa);
  }
  return meNone;
}

void TAMenuItem::Execute(TUserMenuTarget& target) {
  target.ExecuteMenuCommand(Given, Record, NextItem);
}

// --- menus ---

TAVMenu::TAVMenu(std::int32_t kind) : Kind(kind) {}
TAVMenu::~TAVMenu() = default;

TAVMenuItemBase* TAVMenu::GetAutoStartItem(std::string_view /*name*/) { return nullptr; }

TAVMenuItemBase* TVMenu::GetAutoStartItem(std::string_view name) {
  TAVMenuItemBase* found = nullptr;
  for (const auto& popup : Popups) {
    if (popup->IsSubmenu || !SameMenuName(popup->Name, "AutoStart")) continue;
    TAVMenuItemBase* named = nullptr;
    TAVMenuItemBase* base = nullptr;
    for (const auto& item : popup->Items) {
      if (item->Submenu != nullptr) continue;
      if (SameMenuName(item->Name, name)) named = item.get();
      if (SameMenuName(item->Name, "Baza")) base = item.get();
    }
    // Assigned for each matching popup, even with null: when the first "AutoStart" popup has a
    // "Baza" item and a second one has no match, the result is null.
    found = named != nullptr ? named : base;
  }
  return found;
}

std::unique_ptr<TAVMenuItemBase> TVMenu::CreateItem(std::string name, TAVMenuPopup* submenu,
                                                    TMenuBitmap* icon, TAVMenuItemBase* next) {
  return std::make_unique<TVMenuItem>(std::move(name), submenu, icon, next);
}

std::unique_ptr<TAVMenuItemBase> TAMenu::CreateItem(std::string name, TAVMenuPopup* submenu,
                                                    TMenuBitmap* icon, TAVMenuItemBase* next) {
  return std::make_unique<TAMenuItem>(std::move(name), submenu, icon, next);
}

TMenuBitmap* TAVMenu::AddBitmap(std::string_view fileName) {
  if (fileName.empty()) return nullptr;
  for (const auto& b : OutBitmaps) {
    if (platform::SameText(b->Name(), fileName)) return b.get();
  }
  // Nothing is put between the two parts, so Folder must already end with its separator.
  const std::string path = Folder + std::string(fileName);
  if (!platform::FileExists(path)) return nullptr;
  // An icon file is refused on a size no icon has, as an imported one is.
  auto bitmap = platform::LoadBitmapFromFile(path, platform::kMaxDecodedImageSide);
  // A missing file gave null above, but one that exists and cannot be read as a picture raises.
  // The list is extended only after this test, so it stays unchanged then.
  if (!bitmap) throw ETvError("Niepoprawny plik z obrazem: " + path);
  OutBitmaps.push_back(std::make_unique<TOutBitmap>(std::string(fileName), std::move(bitmap)));
  return OutBitmaps.back().get();
}

TMenuBitmap* TAVMenu::ImportBitmap(const std::string& fileName) {
  platform::File file;
  if (!file.Open(fileName, platform::FileAccess::Read, platform::FileShare::DenyNone)) return nullptr;
  const std::int64_t size = file.Size();
  // The limit is 67108864 bytes and is tested before the buffer is allocated; a failed size query,
  // seen as a negative number, ends here too.
  if (size < 0 || size > (std::int64_t{64} << 20)) return nullptr;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (file.ReadAt(0, bytes.data(), bytes.size()) != size) return nullptr;
  // The bytes are written into the menu file as they are, and the reader
  // takes only BMP images there: any other picture would make the saved
  // file unreadable.
  auto bitmap = platform::DecodeBmpImage(bytes.data(), bytes.size());
  if (!bitmap) throw ETvError("Niepoprawny plik z obrazem: " + fileName);
  // The original bytes are kept beside the bitmap because SaveToFile writes them out again. The
  // list holds pointers, so the icon returned stays in place when the list grows.
  InBitmaps.push_back(std::make_unique<TInBitmap>(std::string(), std::move(bitmap), std::move(bytes)));
  return InBitmaps.back().get();
}

// Call it while the link being given up is still set, since that link is counted. An icon used by
// a popup and one item has 2 users: it stays and both links stay set, so the caller clears its
// own. With one user the link is cleared here and the icon freed.
void TAVMenu::ReleaseBitmap(TMenuBitmap* icon) {
  if (icon == nullptr) return;
  int users = 0;
  for (const auto& popup : Popups) {
    if (popup->Icon == icon) ++users;
    for (const auto& item : popup->Items) {
      if (item->Icon == icon) ++users;
    }
  }
  if (users >= 2) return;
  // Clears the remaining link before the icon goes, or it would point to freed memory.
  for (const auto& popup : Popups) {
    if (popup->Icon == icon) popup->Icon = nullptr;
    for (const auto& item : popup->Items) {
      if (item->Icon == icon) item->Icon = nullptr;
    }
  }
  // The pointer does not tell which list owns the icon, so both are searched; the caller must not
  // use it afterwards.
  std::erase_if(InBitmaps, [icon](const auto& b) { return b.get() == icon; });
  std::erase_if(OutBitmaps, [icon](const auto& b) { return b.get() == icon; });
}
