#include "ui/menuwriter.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/errors.h"
#include "foundation/text/textutil.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/textfile.h"

namespace {

// Random draws of an identifier before the free numbers are taken in order.
constexpr int kRandomDraws = 100;
constexpr int kSubMenuIdRange = 1000;
constexpr int kIconIdRange = 10000;

// Where a name stands on its line: the reader skips the blanks in front of a
// line and cuts those at its end, so blanks there are written as "_", which
// the reader turns back into blanks.
enum class FieldPlace { Inside, LineStart, LineEnd };

// A name as the file holds it: a "," (the field separator) is written as
// ";", a line break as a blank, and blanks at the start or the end of the
// line as "_".
std::string WrittenName(std::string_view name, FieldPlace place) {
  std::string out(name);
  for (char& c : out) {
    if (c == ',') c = ';';
    else if (c == '\r' || c == '\n') c = ' ';
  }
  if (place == FieldPlace::LineStart) {
    for (std::size_t i = 0; i < out.size() && out[i] == ' '; ++i) out[i] = '_';
  } else if (place == FieldPlace::LineEnd) {
    for (std::size_t i = out.size(); i > 0 && out[i - 1] == ' '; --i) out[i - 1] = '_';
  }
  return out;
}

// A value of an action line: a line break would end the line.
std::string WrittenValue(std::string_view value) {
  std::string out(value);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

// The key under which the reader finds a written name: the text as the code
// page holds it, "_" read as a blank (only blanks: empty), and the letters a
// to z in upper case (the reader's SameMenuName).
std::string ReaderKey(std::string_view written) {
  std::string name = platform::Cp1250ToUtf8(platform::Utf8ToCp1250(written));
  std::replace(name.begin(), name.end(), '_', ' ');
  if (name.find_first_not_of(' ') == std::string::npos) name.clear();
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

std::string NameKey(std::string_view name, FieldPlace place) {
  return ReaderKey(WrittenName(name, place));
}

// A link cleared: the item opens no submenu any more and so may have
// actions (a visibility item keeps them in a list of its own).
void ClearSubmenuLink(TAVMenuItemBase& item) {
  item.Submenu = nullptr;
  if (auto* v = dynamic_cast<TVMenuItem*>(&item); v != nullptr && !v->Actions)
    v->Actions = std::make_unique<std::vector<std::unique_ptr<TVItem>>>();
}

// A new identifier: the prefix and a number below range drawn at random, or,
// after kRandomDraws taken ones, the first free number (beyond the range
// when the range is full). taken holds reader keys.
std::string DrawIdentifier(char prefix, int range, const std::set<std::string>& taken,
                           std::mt19937& rng) {
  std::uniform_int_distribution<int> number(0, range - 1);
  for (int draw = 0; draw < kRandomDraws; ++draw) {
    std::string id = prefix + std::to_string(number(rng));
    if (taken.count(ReaderKey(id)) == 0) return id;
  }
  // Ends: taken is finite.
  for (std::uint64_t n = 0;; ++n) {
    std::string id = prefix + std::to_string(n);
    if (taken.count(ReaderKey(id)) == 0) return id;
  }
}

// An identifier of an imported icon that reads back as itself from the
// "Ikona=" line and from an icon field anywhere on a line.
bool PlainIdentifier(const std::string& id) {
  if (id.empty() || id.size() > 100) return false;
  if (IsBlankOrTab(id.front()) || IsBlankOrTab(id.back())) return false;
  for (char c : id) {
    if (c == ',' || c == '\r' || c == '\n' || c == '\t') return false;
  }
  return platform::Cp1250ToUtf8(platform::Utf8ToCp1250(id)) == id;
}

void Line(std::string& out, std::string_view text) {
  out += text;
  out += "\r\n";
}

std::string Real(float value) {
  const double x = std::isfinite(value) ? static_cast<double>(value) : 0.0;
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

std::string Flag(bool value) { return value ? "T" : "N"; }

// The value of one activity parameter as written.
std::string ParamValue(const TActivityRecord& r, TActivityParam param) {
  switch (param) {
    case apTyp: return std::to_string(unsigned{r.Typ});
    case apWarstwa: return WrittenValue(r.Warstwa);
    case apPodwarstwa: return std::to_string(r.Podwarstwa);
    case apTypLinii: return std::to_string(unsigned{r.TypLinii});
    case apGrubosc: return std::to_string(unsigned{r.Grubosc});
    case apNazwaLinii: return WrittenValue(r.NazwaLinii);
    case apSkala: return Real(r.Skala);
    case apWysokosc: return Real(r.Wysokosc);
    case apKat: return Real(r.Kat);
    case apPodkreslenie: return Flag(r.Podkreslenie);
    case apOdnosnik: return Flag(r.Odnosnik);
    case apJustyfikacja: return std::to_string(unsigned{r.Justyfikacja});
    case apTekst: return WrittenValue(r.Tekst);
    case apWstaw: return Flag(r.Wstaw);
    case apSymbol: return WrittenValue(r.Symbol);
    case apGenerator: return WrittenValue(r.Generator);
    case apOdstep: return Real(r.Odstep);
    case apKatalog: return WrittenValue(r.Katalog);
  }
  return std::string();
}

void WriteActivityItem(std::string& out, const TAMenuItem& item) {
  for (int i = 0; i < kActivityParamCount; ++i) {
    const auto param = static_cast<TActivityParam>(i);
    if ((item.Given & ActivityBit(param)) == 0) continue;
    Line(out, std::string(kActivityParamNames[static_cast<std::size_t>(i)]) + "=" +
                  ParamValue(item.Record, param));
  }
  // The reader requires both of every ordinary activity item.
  if ((item.Given & ActivityBit(apWarstwa)) == 0) Line(out, "WARSTWA=");
  if ((item.Given & ActivityBit(apTyp)) == 0) Line(out, "TYP=1");
}

void WriteVisibilityItem(std::string& out, const TVMenuItem& item) {
  if (!item.Actions) return;
  for (const auto& action : *item.Actions) {
    const std::string path = WrittenValue(action->Path);
    // An action the reader would refuse (no letter for its code, nothing
    // after the letters) is not written: it would make the whole file
    // unreadable.
    if (path.find_first_not_of(" \t") == std::string::npos) continue;
    if (action->Action >= kMenuActionLetters.size()) continue;
    std::string line(1, kMenuActionLetters[action->Action]);
    line += ' ';
    if (action->Action != vaKeys) {
      if (action->LayerKind >= kMenuKindLetters.size()) continue;
      line += kMenuKindLetters[action->LayerKind];
      line += ' ';
    }
    Line(out, line + path);
  }
}

}  // namespace

std::int32_t EffectiveButtonWidth(bool apply, std::int32_t value) {
  return apply && value > 0 ? value : -1;
}

void OrderSubMenusFirst(TAVMenu& menu) {
  const std::size_t count = menu.Popups.size();
  std::unordered_map<const TAVMenuPopup*, std::size_t> index;
  for (std::size_t i = 0; i < count; ++i) index.emplace(menu.Popups[i].get(), i);
  // Links the reader could never follow: to a popup of another menu, to a
  // main popup, to the item's own popup.
  for (const auto& popup : menu.Popups) {
    for (const auto& item : popup->Items) {
      if (item->Submenu == nullptr) continue;
      if (index.count(item->Submenu) == 0 || !item->Submenu->IsSubmenu || item->Submenu == popup.get())
        ClearSubmenuLink(*item);
    }
  }
  // A depth-first walk in list order that places every popup after the
  // submenus its items link; popups already in a good order keep it. A link
  // to a popup still on the walk's path closes a circle and is cleared.
  enum : std::uint8_t { kNew, kOnPath, kPlaced };
  std::vector<std::uint8_t> state(count, kNew);
  std::vector<std::unique_ptr<TAVMenuPopup>> ordered;
  ordered.reserve(count);
  struct Frame {
    std::size_t popup;
    std::size_t item;
  };
  std::vector<Frame> path;
  for (std::size_t start = 0; start < count; ++start) {
    if (state[start] != kNew) continue;
    state[start] = kOnPath;
    path.push_back({start, 0});
    while (!path.empty()) {
      const std::size_t p = path.back().popup;
      const auto& items = menu.Popups[p]->Items;
      if (path.back().item >= items.size()) {
        state[p] = kPlaced;
        ordered.push_back(std::move(menu.Popups[p]));
        path.pop_back();
        continue;
      }
      TAVMenuItemBase& item = *items[path.back().item++];
      if (item.Submenu == nullptr) continue;
      const std::size_t target = index.at(item.Submenu);
      if (state[target] == kOnPath) {
        ClearSubmenuLink(item);
      } else if (state[target] == kNew) {
        state[target] = kOnPath;
        path.push_back({target, 0});
      }
    }
  }
  menu.Popups = std::move(ordered);
}

void RemoveUnusedSubMenus(TAVMenu& menu) {
  std::unordered_set<const TAVMenuPopup*> linked;
  std::vector<std::unique_ptr<TAVMenuPopup>> dropped;
  for (std::size_t i = menu.Popups.size(); i-- > 0;) {
    TAVMenuPopup* popup = menu.Popups[i].get();
    if (popup->IsSubmenu && linked.count(popup) == 0) {
      dropped.push_back(std::move(menu.Popups[i]));
      menu.Popups.erase(menu.Popups.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    for (const auto& item : popup->Items) {
      if (item->Submenu != nullptr) linked.insert(item->Submenu);
    }
  }
  if (dropped.empty()) return;
  // What kept items still link of the dropped popups (a submenu standing
  // after its user) goes, so nothing points at freed objects.
  std::unordered_set<const TAVMenuPopup*> droppedPopups;
  std::unordered_set<const TAVMenuItemBase*> droppedItems;
  for (const auto& popup : dropped) {
    droppedPopups.insert(popup.get());
    for (const auto& item : popup->Items) droppedItems.insert(item.get());
  }
  for (const auto& popup : menu.Popups) {
    for (const auto& item : popup->Items) {
      if (item->Submenu != nullptr && droppedPopups.count(item->Submenu) != 0) ClearSubmenuLink(*item);
      if (item->NextItem != nullptr && droppedItems.count(item->NextItem) != 0) item->NextItem = nullptr;
    }
  }
}

void AssignSubMenuIds(TAVMenu& menu, std::mt19937& rng) {
  std::set<std::string> taken;
  for (const auto& popup : menu.Popups) {
    if (!popup->Name.empty()) taken.insert(NameKey(popup->Name, FieldPlace::LineStart));
  }
  // The reader finds a submenu by the first of its name; a later submenu of
  // the same name (or of one that reads back empty) needs a name of its own.
  std::set<std::string> submenus;
  for (const auto& popup : menu.Popups) {
    const std::string key = NameKey(popup->Name, FieldPlace::LineStart);
    const bool rename = popup->Name.empty() ||
                        (popup->IsSubmenu && (key.empty() || submenus.count(key) != 0));
    if (rename) {
      popup->Name = DrawIdentifier('M', kSubMenuIdRange, taken, rng);
      taken.insert(ReaderKey(popup->Name));
    }
    if (popup->IsSubmenu) submenus.insert(NameKey(popup->Name, FieldPlace::LineStart));
  }
}

void ClearInvalidNextItems(TAVMenu& menu) {
  // The reader's view: the first item of each name that opens no submenu.
  std::unordered_map<std::string, TAVMenuItemBase*> before;
  for (const auto& popup : menu.Popups) {
    for (const auto& item : popup->Items) {
      item->NextItem = nullptr;
      if (!item->NextItemName.empty()) {
        const auto found = before.find(NameKey(item->NextItemName, FieldPlace::LineEnd));
        if (item->Submenu != nullptr || found == before.end()) item->NextItemName.clear();
        else item->NextItem = found->second;
      }
      if (item->Submenu == nullptr) before.emplace(NameKey(item->Name, FieldPlace::LineStart), item.get());
    }
  }
}

void AssignIconIds(TAVMenu& menu, std::mt19937& rng) {
  std::set<std::string> taken;
  for (const auto& icon : menu.InBitmaps) {
    if (!icon->Name().empty()) taken.insert(ReaderKey(icon->Name()));
  }
  // An identifier that would not read back as itself, or that an icon before
  // it has (the reader takes the first), is replaced too.
  std::set<std::string> seen;
  for (const auto& icon : menu.InBitmaps) {
    if (!PlainIdentifier(icon->Name()) || seen.count(ReaderKey(icon->Name())) != 0) {
      icon->SetName(DrawIdentifier('I', kIconIdRange, taken, rng));
      taken.insert(ReaderKey(icon->Name()));
    }
    seen.insert(ReaderKey(icon->Name()));
  }
}

void PrepareMenuForSave(TAVMenu& menu) {
  std::mt19937 rng(static_cast<std::uint32_t>(
      std::chrono::system_clock::now().time_since_epoch().count()));
  OrderSubMenusFirst(menu);
  RemoveUnusedSubMenus(menu);
  AssignSubMenuIds(menu, rng);
  ClearInvalidNextItems(menu);
  AssignIconIds(menu, rng);
}

std::string MenuFileText(const TAVMenu& menu, std::int32_t margin, std::int32_t sizeH, std::int32_t sizeV) {
  std::string out;
  Line(out, std::to_string(menu.Kind));
  Line(out, "Margines=" + std::to_string(margin));
  Line(out, "Rozmiar H=" + std::to_string(sizeH));
  Line(out, "Rozmiar V=" + std::to_string(sizeV));
  std::unordered_set<const TMenuBitmap*> icons;
  for (const auto& icon : menu.InBitmaps) {
    icons.insert(icon.get());
    Line(out, "Ikona=" + icon->Name());
    if (icon->Data().empty()) out += "\r\n";
    else icon->SaveToFile(out);
    Line(out, "Ikona_Koniec");
  }
  for (const auto& icon : menu.OutBitmaps) icons.insert(icon.get());
  // An icon field; an icon the menu does not hold (released) is none, and so
  // is a bitmap file whose name no field can carry (a "," would split the
  // line's fields and make the file unreadable).
  auto iconRef = [&](const TMenuBitmap* icon) {
    if (icon == nullptr || icons.count(icon) == 0) return std::string();
    std::string ref = icon->FileRef();
    if (ref.find_first_of(",\r\n") != std::string::npos) ref.clear();
    return ref;
  };
  std::unordered_set<const TAVMenuPopup*> popups;
  for (const auto& popup : menu.Popups) popups.insert(popup.get());
  const bool activity = menu.Kind == 2;
  for (const auto& popup : menu.Popups) {
    Line(out, "****");
    Line(out, WrittenName(popup->Name, FieldPlace::LineStart) + "," +
                  (popup->IsSubmenu ? "podmenu," : ",") + iconRef(popup->Icon));
    for (const auto& item : popup->Items) {
      Line(out, "**");
      const bool opens = item->Submenu != nullptr && popups.count(item->Submenu) != 0;
      Line(out, WrittenName(item->Name, FieldPlace::LineStart) + "," + iconRef(item->Icon) + "," +
                    (opens ? WrittenName(item->Submenu->Name, FieldPlace::Inside) : std::string()) +
                    "," + (opens ? std::string() : WrittenName(item->NextItemName, FieldPlace::LineEnd)));
      if (item->Name == "-" || item->Name == "|" || item->Submenu != nullptr) continue;
      if (activity) {
        if (const auto* a = dynamic_cast<const TAMenuItem*>(item.get())) WriteActivityItem(out, *a);
      } else if (const auto* v = dynamic_cast<const TVMenuItem*>(item.get())) {
        WriteVisibilityItem(out, *v);
      }
    }
  }
  return out;
}

void SaveMenuFile(const TAVMenu& menu, const std::string& fileName, std::int32_t margin,
                  std::int32_t sizeH, std::int32_t sizeV) {
  const std::string bytes = platform::Utf8ToCp1250(MenuFileText(menu, margin, sizeH, sizeV));
  std::uint32_t code = 0;
  bool created = false;
  if (!platform::ReplaceSharedFile(fileName, bytes, "~mnu", code, &created)) {
    if (!created) throw ETvError("Nie można utworzyć pliku: " + fileName);
    throw ETvError("Błąd zapisu pliku " + fileName + ": " + platform::ErrorText(code));
  }
}
