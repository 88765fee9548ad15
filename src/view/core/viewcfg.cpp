/*
 * Holds the view settings and moves them between the ini file, the settings dialog and the views
 * that read them. Read and FromDialog turn text and minutes into pixels, colour values and
 * milliseconds; Write and ToDialog turn them back. The image size is either fixed or derived from
 * the work area, and AutoSize records which, so both loading and the dialog end in FillWorkArea
 * when the default is wanted. FromDialog and FollowWorkArea notify subscribers themselves, while
 * Read, AssignFrom and FillWorkArea only change fields. The group is found or created through the
 * global configuration on access.
 */
#include "view/core/viewcfg.h"

#include <cstdio>
#include <exception>
#include <string_view>
#include <tuple>

#include "foundation/errors.h"
#include "foundation/settings/configdialogi.h"
#include "foundation/text/numtext.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/desktop/syscolors.h"
#include "platform/gui/forms/toolwindow.h"

namespace {

// Read and Write share these names, and they must match existing settings files as spelled, Polish
// letters included. A renamed key would make Read fall back to its default for files already
// saved.
constexpr char kSectionOkno[] = "Okno";
constexpr char kSectionInne[] = "Inne";
constexpr char kKeyKolorTla[] = "KolorTla";
constexpr char kKeyRozmiarX[] = "RozmiarX";
constexpr char kKeyRozmiarY[] = "RozmiarY";
constexpr char kKeyLastBase[] = "Poprzednio otwarte";
constexpr char kKeyRefresh[] = "Interwal odswierzania";
constexpr char kKeyAutoSave[] = "Interwał automatycznego zachowywania";
constexpr char kKeyAreaOnActive[] = "Pomiar powierzchni - aktywna";

constexpr std::int32_t kDefaultRefresh = 250;
constexpr std::int32_t kDefaultAutoSaveMinutes = 5;
constexpr std::int32_t kMsPerMinute = 60000;
// The most minutes whose milliseconds a 32-bit number holds.
constexpr std::int32_t kMaxAutoSaveMinutes = 0x7FFFFFFF / kMsPerMinute;
// The window page takes five digits; a file may say anything.
constexpr std::int32_t kMaxSize = 99999;

const char* const kConvertError = "Błąd konwersji: ";

// Clamping before the multiplication keeps the product within 32 bits: 40000 minutes becomes
// 35791, giving 2147460000 ms. Negative minutes become 0.
std::int32_t MinutesToMs(std::int32_t Minutes) {
  if (Minutes < 0) Minutes = 0;
  if (Minutes > kMaxAutoSaveMinutes) Minutes = kMaxAutoSaveMinutes;
  return Minutes * kMsPerMinute;
}

// One to eight hexadecimal digits and nothing else.
bool IsHexColorText(std::string_view Text) {
  // Eight digits is the most a 32-bit colour can fill, so text that passes fits the value Read
  // converts it to.
  if (Text.empty() || Text.size() > 8) return false;
  for (char c : Text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// Pads to at least six digits but never cuts: 0xFF gives "0000FF", while clWindow gives
// "80000005". Both forms pass IsHexColorText when read back.
std::string HexColorText(std::uint32_t Color) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(Color));
  return buf;
}

// A size text of the window page: trailing blanks removed, then the plain
// integer conversion; anything else raises the conversion error.
std::int32_t SizeFromText(const std::string& Text) {
  std::string_view s(Text);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  std::int32_t n = 0;
  if (!TryStrToInt(s, n)) throw EConvertError(kConvertError + std::string(s));
  return n;
}

}  // namespace

std::uint32_t ColorToRGB(std::uint32_t Color) {
  // The top bit marks a system colour and the low byte is its index, so 0x80000005 asks the
  // platform for colour 5.
  if ((Color & 0x80000000u) != 0) return platform::SystemColor(static_cast<int>(Color & 0xFFu));
  return Color;
}

// The fields are listed by hand, so a new setting must be added here as well as in the comparison
// and the copy in AssignFrom; otherwise clones silently keep its default.
TTvViewCfg::TTvViewCfg(const TTvViewCfg& Source)
    : TParametryConf(Source),
      RozmiarX(Source.RozmiarX),
      RozmiarY(Source.RozmiarY),
      KolorTla(Source.KolorTla),
      AutoSize(Source.AutoSize),
      RefreshInterval(Source.RefreshInterval),
      LastBase(Source.LastBase),
      AutoSaveInterval(Source.AutoSaveInterval),
      AreaOnActive(Source.AreaOnActive) {}

std::unique_ptr<TParametryConf> TTvViewCfg::Clone() const { return std::make_unique<TTvViewCfg>(*this); }

bool TTvViewCfg::AssignFrom(TParametryConf* Source) {
  auto* source = dynamic_cast<TTvViewCfg*>(Source);
  // A null source, a group of another type and self-assignment all leave this group untouched and
  // report no change.
  if (source == nullptr || source == this) return false;
  // The comparison has to come before the copying below, after which both groups would be equal.
  const bool changed = RozmiarX != source->RozmiarX || RozmiarY != source->RozmiarY ||
                       KolorTla != source->KolorTla || AutoSize != source->AutoSize ||
                       RefreshInterval != source->RefreshInterval || LastBase != source->LastBase ||
                       AutoSaveInterval != source->AutoSaveInterval || AreaOnActive != source->AreaOnActive;
  RozmiarX = source->RozmiarX;
  RozmiarY = source->RozmiarY;
  KolorTla = source->KolorTla;
  AutoSize = source->AutoSize;
  RefreshInterval = source->RefreshInterval;
  LastBase = source->LastBase;
  AutoSaveInterval = source->AutoSaveInterval;
  AreaOnActive = source->AreaOnActive;
  return changed;
}

void TTvViewCfg::Read(const platform::TIniFile& Ini) {
  const std::string colour = Ini.ReadString(kSectionOkno, kKeyKolorTla, "");
  // Empty (or a text that is no colour): the system window colour.
  KolorTla = IsHexColorText(colour) ? HexToInt(colour) : clWindow;
  RozmiarX = Ini.ReadInteger(kSectionOkno, kKeyRozmiarX, 0);
  RozmiarY = Ini.ReadInteger(kSectionOkno, kKeyRozmiarY, 0);
  LastBase = Ini.ReadString(kSectionOkno, kKeyLastBase, "");
  RefreshInterval = Ini.ReadInteger(kSectionOkno, kKeyRefresh, kDefaultRefresh);
  // A repaint timer needs a positive interval.
  if (RefreshInterval <= 0) RefreshInterval = kDefaultRefresh;
  AutoSaveInterval = MinutesToMs(Ini.ReadInteger(kSectionInne, kKeyAutoSave, kDefaultAutoSaveMinutes));
  AreaOnActive = Ini.ReadBool(kSectionInne, kKeyAreaOnActive, false);
  // 0 asks for the work area; so does a size no image can have.
  if (RozmiarX <= 0 || RozmiarY <= 0 || RozmiarX > kMaxSize || RozmiarY > kMaxSize)
    FillWorkArea();
  else
    AutoSize = false;
}

void TTvViewCfg::Write(platform::TIniFile& Ini) const {
  // Every key gets its chance: one value the file cannot hold (a base name
  // with a line break) does not cost the others.
  TWriteSteps steps;
  steps.Run([&] { Ini.WriteString(kSectionOkno, kKeyKolorTla, HexColorText(KolorTla)); });
  steps.Run([&] { Ini.WriteInteger(kSectionOkno, kKeyRefresh, RefreshInterval); });
  steps.Run([&] { Ini.WriteString(kSectionOkno, kKeyLastBase, LastBase); });
  // An automatic size is stored as 0 rather than as the current pixels, so the next Read fits the
  // work area of that session.
  steps.Run([&] { Ini.WriteInteger(kSectionOkno, kKeyRozmiarX, AutoSize ? 0 : RozmiarX); });
  steps.Run([&] { Ini.WriteInteger(kSectionOkno, kKeyRozmiarY, AutoSize ? 0 : RozmiarY); });
  // Whole-number division undoes MinutesToMs: 300000 ms is written as 5. A part of a minute would
  // be dropped.
  steps.Run([&] { Ini.WriteInteger(kSectionInne, kKeyAutoSave, AutoSaveInterval / kMsPerMinute); });
  steps.Run([&] { Ini.WriteBool(kSectionInne, kKeyAreaOnActive, AreaOnActive); });
  steps.Finish();
}

void TTvViewCfg::ToDialog(TConfigDialogBase& Dialog) const {
  auto* page = dynamic_cast<TViewPageI*>(&Dialog);
  if (page == nullptr) return;
  page->SetSizeTexts(std::to_string(RozmiarX), std::to_string(RozmiarY));
  page->SetSizeDefaultChecked(AutoSize);
  // The default box reflects the stored value, not the resolved colour: a fixed colour that
  // happens to equal the window colour leaves it unchecked.
  page->SetColorDefaultChecked(KolorTla == clWindow);
  page->SetBackgroundColor(ColorToRGB(KolorTla));
  page->SetAutoSaveMinutes(AutoSaveInterval / kMsPerMinute);
  page->SetAreaActiveChecked(AreaOnActive);
}

void TTvViewCfg::FromDialog(TConfigDialogBase& Dialog) {
  auto* page = dynamic_cast<TViewPageI*>(&Dialog);
  if (page == nullptr) return;
  // Everything is taken from the page first: a size that is not a number
  // raises before the group changes at all.
  const bool autoSize = page->SizeDefaultChecked();
  std::int32_t x = 0;
  std::int32_t y = 0;
  // With the default size checked the text boxes are not parsed, so leftover text in them cannot
  // raise an error.
  if (!autoSize) {
    x = SizeFromText(page->SizeXText());
    y = SizeFromText(page->SizeYText());
  }
  const std::uint32_t colour = page->ColorDefaultChecked() ? clWindow : page->BackgroundColor();
  const std::int32_t autoSave = MinutesToMs(page->AutoSaveMinutes());
  const bool areaOnActive = page->AreaActiveChecked();

  if (autoSize) {
    FillWorkArea();
  } else {
    RozmiarX = x;
    RozmiarY = y;
    AutoSize = false;
  }
  KolorTla = colour;
  AutoSaveInterval = autoSave;
  AreaOnActive = areaOnActive;
  // Sent after all fields are set, so subscribers see the complete new group. It is sent even if
  // the dialog changed nothing.
  NotifyChanged();
}

namespace {

// The function-local static is built on first use, so the source can be set or queried at any
// point of start-up. It is shared by all groups, copies included.
TTvViewCfg::TWorkAreaSource& WorkAreaSource() {
  static TTvViewCfg::TWorkAreaSource source;
  return source;
}

}  // namespace

void TTvViewCfg::SetWorkAreaSource(TWorkAreaSource Source) { WorkAreaSource() = std::move(Source); }

void TTvViewCfg::FillWorkArea() {
  int width = 0;
  int height = 0;
  if (WorkAreaSource()) std::tie(width, height) = WorkAreaSource()();
  // The zeros set above fail this test too, so a missing source and an unusable answer take the
  // same path to the screen's area. Testing for 1 or less first also keeps the subtractions from
  // overflowing.
  if (width <= 1 || height <= 1 || width - 1 > kMaxSize || height - 1 > kMaxSize) {
    platform::EnsureApplication();
    const platform::TGdiRect area = platform::ScreenWorkArea();
    width = area.Width();
    height = area.Height();
  }
  // A work area of 1920 by 1040 gives an image of 1919 by 1039.
  RozmiarX = width - 1;
  RozmiarY = height - 1;
  AutoSize = true;
}

void TTvViewCfg::FollowWorkArea() {
  // A size fixed by the user or the file does not follow the window.
  if (!AutoSize) return;
  const std::int32_t x = RozmiarX;
  const std::int32_t y = RozmiarY;
  FillWorkArea();
  if (RozmiarX != x || RozmiarY != y) NotifyChanged();
}

TTvViewCfg& TvViewCfgCreate() {
  TGlobalnaKonfiguracja& global = GlobalnaKonfiguracja();
  // Looking for a registered group first is what makes repeated calls return the same object. A
  // new one is handed over to the configuration, so callers hold only a reference.
  if (auto* group = global.FindGroup<TTvViewCfg>()) return *group;
  return *global.GetGroup(std::make_unique<TTvViewCfg>());
}

TTvViewCfg& TvViewCfg() { return TvViewCfgCreate(); }

// The colour is resolved on each call rather than cached, so a default background follows what the
// platform currently reports.
std::uint32_t TvViewCfgKolorTla() { return ColorToRGB(TvViewCfg().KolorTla); }
