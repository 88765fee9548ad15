/*
 * Shows a modal window of product texts and system data, and formats the version and memory
 * figures for it. SetProgramAboutTexts puts the program's texts into a TAboutDialog; Execute then
 * makes a TAboutBox, copies the texts into its labels and runs it. The box's constructor lays out
 * the controls and hooks up the events, and FormCreate fills in the system lines. The captions of
 * the two link labels double as the addresses their clicks open.
 */
#include "shell/frame/about.h"

#include <cstdio>
#include <memory>

#include "foundation/errors.h"
#include "platform/files/sysinfo.h"
#include "platform/gui/app/application.h"
#include "platform/gui/desktop/desktop.h"

using namespace platform;

namespace {

// Colours hold blue in the high byte and red in the low one, so 0x800000 is a dark blue.
constexpr std::uint32_t clNavy = 0x800000;
constexpr std::uint32_t clGray = 0x808080;
// Polish groups thousands with a space that never breaks a line.
constexpr const char* kThousandsSeparator = "\xC2\xA0";

// Reads a run of decimal digits at pos as a 16-bit version part.
bool ReadPart(std::string_view text, std::size_t& pos, unsigned& value) {
  const std::size_t start = pos;
  value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[pos] - '0');
    // Tested after each digit, so value cannot pass 655359 and never overflows; 65535 is accepted,
    // 65536 is not.
    if (value > 0xFFFF) return false;
    ++pos;
  }
  // A run without digits fails, which is how "3." and ".5" are refused.
  return pos > start;
}

}  // namespace

TAboutDialog::TAboutDialog() = default;

bool TAboutDialog::Execute() {
  auto box = MakeForm<TAboutBox>();
  // The title is stored in the member itself, so a later Execute shows the same name even if the
  // title has changed since.
  if (ProductName.empty()) ProductName = Application().Title();
  box->Company->SetCaption(Company);
  for (TLabel* label : {box->ProductName1, box->ProductName2, box->ProductName3}) label->SetCaption(ProductName);
  box->VERSION->SetCaption(Version + " " + ProgramVersionText());
  box->Copyright->SetCaption(Copyright);
  box->URL->SetCaption(URL);
  box->EMAIL->SetCaption(EMail);
  box->SetCaption(ProductName);
  box->ProgramIcon->LoadApplicationIcon(32);
  return box->ShowModal() == mrOk;
}

void SetProgramAboutTexts(TAboutDialog& Dialog) {
  Dialog.ProductName = "TOLVIKA";
  Dialog.Version = "wersja";
  Dialog.Company = "Varnox";
  Dialog.Copyright = "© 2026 Varnox. Wszelkie prawa zastrzeżone.";
  Dialog.URL = "https://www.varnox.example";
  Dialog.EMail = "pomoc@varnox.example";
}

std::string FileVersionText(std::string_view Version) {
  std::size_t pos = 0;
  unsigned major = 0;
  unsigned minor = 0;
  // The order of the tests matters: ReadPart moves pos to the first character that is no digit,
  // and the bound is checked before that character is looked at.
  if (!ReadPart(Version, pos, major) || pos >= Version.size() || Version[pos] != '.') return {};
  ++pos;
  if (!ReadPart(Version, pos, minor)) return {};
  // After the minor part only the end or another point may follow: "3.5.1" is read as 3.5, while
  // "3.5b" gives an empty text.
  if (pos < Version.size() && Version[pos] != '.') return {};
  char text[32];
  std::snprintf(text, sizeof text, "%d.%2d", static_cast<int>(major), static_cast<int>(minor));
  std::string result = text;
  // The only blank possible here is the padding of %2d: "3. 5" becomes "3.05", while a minor part
  // of two or more digits has none.
  for (char& c : result) {
    if (c == ' ') c = '0';
  }
  return result;
}

std::string ProgramVersionText() {
#ifdef TOLVIKA_VERSION
  return FileVersionText(TOLVIKA_VERSION);
#else
  return {};
#endif
}

std::string MemoryText(std::uint64_t Bytes) {
  // The division drops the remainder, so 2047 bytes count as 1 KB.
  const std::string digits = std::to_string(Bytes / 1024);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before a digit when the digits from there to the end are a multiple of
    // three: in "16319268" at i = 2 and i = 5. The test for i > 0 keeps "319" from starting with
    // one.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += kThousandsSeparator;
    grouped += digits[i];
  }
  return grouped + " KB";
}

TAboutBox::TAboutBox() {
  SetName("AboutBox");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetCaption("O programie");
  SetClientWidth(400);
  SetClientHeight(268);

  Bevel1 = Create<TBevel>(this, "Bevel1");
  Bevel1->SetBounds(8, 8, 384, 216);
  ProgramIcon = Create<TImage>(this, "ProgramIcon");
  ProgramIcon->SetBounds(18, 18, 32, 32);

  // The name three times, nearly over one another: a light edge, a shadow
  // and the name itself on top.
  struct Layer {
    // Points at the form's member, so that the loop can store each label it makes there.
    TLabel** label;
    const char* name;
    int left, top;
    std::uint32_t color;
  };
  for (Layer layer : {Layer{&ProductName1, "ProductName1", 61, 13, 0xFFFFFF},
                      Layer{&ProductName2, "ProductName2", 64, 16, clGray},
                      Layer{&ProductName3, "ProductName3", 62, 14, 0x000000}}) {
    TLabel* label = Create<TLabel>(this, layer.name);
    label->SetBounds(layer.left, layer.top, 320, 30);
    label->SetFont(TLabelFont{"Courier New", 18, true, false, layer.color});
    *layer.label = label;
  }

  // Makes a label in the common left column and width; the callers then shift or narrow those that
  // differ. Captions left empty here are filled in by Execute or FormCreate.
  auto line = [this](const char* name, int top, std::string caption = {}) {
    TLabel* label = Create<TLabel>(this, name);
    label->SetBounds(18, top, 366, 17);
    label->SetCaption(std::move(caption));
    return label;
  };
  VERSION = line("VERSION", 52, "Wersja...");
  VERSION->SetLeft(62);
  VERSION->SetWidth(322);
  Copyright = line("Copyright", 74);
  Company = line("Company", 94);
  URL = line("URL", 114);
  EMAIL = line("EMAIL", 132);
  for (TLabel* link : {URL, EMAIL}) {
    link->SetFont(TLabelFont{"", 0, false, true, clNavy});
    link->SetCursor(crHandPoint);
  }
  URL->OnClick = [this](TComponent&) { URLClick(); };
  EMAIL->OnClick = [this](TComponent&) { EMAILClick(); };
  // A long system name goes on to a second line.
  OS = line("OS", 156);
  OS->SetHeight(34);
  OS->SetWordWrap(true);
  Label3 = line("Label3", 196, "Ilość pamięci dostępnej dla systemu:");
  Label3->SetWidth(230);
  PhysMem = line("PhysMem", 196);
  PhysMem->SetLeft(250);
  PhysMem->SetWidth(134);
  PhysMem->SetAlignment(TAlignment::RightJustify);

  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds(162, 234, 75, 25);

  // Escape closes the window as its close box does.
  OnDialogKey = [this](TComponent&, std::uint16_t& key, TShiftState) {
    if (key == VK_ESCAPE) {
      SetModalResult(mrCancel);
      // Clearing the key marks it as used, so that Escape is not handled a second time.
      key = 0;
    }
  };
  OnCreate = [this](TComponent&) { FormCreate(); };
}

void TAboutBox::FormCreate() {
  OS->SetCaption(SystemNameAndVersion());
  const std::uint64_t bytes = PhysicalMemoryBytes();
  // Zero bytes stands for an unknown amount and is shown as a word, not as "0 KB".
  PhysMem->SetCaption(bytes != 0 ? MemoryText(bytes) : std::string("nieznana"));
}

void TAboutBox::URLClick() {
  if (!OpenDocument(URL->Caption())) throw Exception("Nie można załadować domyślnej przeglądarki");
}

void TAboutBox::EMAILClick() { OpenDocument("mailto:" + EMAIL->Caption()); }
