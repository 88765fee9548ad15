// Fixtures for the report tests: a fake printed-form device of fixed
// metrics that records every text, line and page; a report UI that records
// messages (with whether the base's locks were free at that moment) and the
// progress window; parcels groups whose selection window the test answers,
// over a small base of the test's own or over the example set (built once
// per test program, only read by the reports); and the reading of a text
// report back.
//
// Test thread only; each object owns what it holds.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadbase/database.h"
#include "cadbase/files/numbers.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/small_base.h"
#include "common/example_set_copy.h"
#include "common/scratch_folder.h"
#include "mkexamples/exampleset.h"
#include "parcels/reports/reportlayout.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"

namespace report_fixture {

// --- The fake device ---------------------------------------------------------------------

struct TFakeText {
  int Page = 0;
  int X = 0;
  int Y = 0;
  std::string Text;
  TReportAlign Align = TReportAlign::Left;
};

struct TFakeLine {
  int Page = 0;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int PenWidth = 0;
};

// Fixed metrics: every character (UTF-8 code point) CharWidth dots wide,
// every text Height dots high, 254 dots per inch (10 dots a millimetre),
// the C spacing of every character CSpacing. Page sizes and the
// unprintable offset are the test's to set. AbortAtPoll > 0 aborts the
// job at that call of ProcessMessages; FailNewPageAt > 0 makes that page's
// start fail.
class TFakeReportDevice : public TReportDevice {
 public:
  int CharWidth = 10;
  int Height = 20;
  int CSpacing = 3;
  int Width = 1000;
  int PageHeightDots = 200;
  int Dpi = 254;
  int OffsetX = 0;
  int AbortAtPoll = 0;
  int FailNewPageAt = 0;

  std::vector<TFakeText> Texts;
  std::vector<TFakeLine> Lines;
  std::vector<int> PagesBegun;  // PageBegun calls, by page number
  TFontSpec Font;
  int FontsSet = 0;
  int PenWidth = 0;
  int Polls = 0;
  int Page = 1;
  bool IsAborted = false;

  void SetFont(const TFontSpec& F) override {
    Font = F;
    ++FontsSet;
  }
  void SetPen(int W) override { PenWidth = W; }
  int TextWidth(std::string_view Text) override { return CharWidth * CodePoints(Text); }
  int TextHeight(std::string_view) override { return Height; }
  int CharCSpacing(char) override { return CSpacing; }
  int PageWidth() override { return Width; }
  int PageHeight() override { return PageHeightDots; }
  int DpiX() override { return Dpi; }
  int DpiY() override { return Dpi; }
  int PhysicalOffsetX() override { return OffsetX; }
  bool TextOut(int X, int Y, std::string_view Text, TReportAlign Align) override {
    if (IsAborted) return false;
    Texts.push_back({Page, X, Y, std::string(Text), Align});
    return true;
  }
  bool Line(int X1, int Y1, int X2, int Y2) override {
    if (IsAborted) return false;
    Lines.push_back({Page, X1, Y1, X2, Y2, PenWidth});
    return true;
  }
  bool NewPage() override {
    if (FailNewPageAt > 0 && Page + 1 == FailNewPageAt) return false;
    ++Page;
    return true;
  }
  int PageNumber() override { return Page; }
  void PageBegun() override { PagesBegun.push_back(Page); }
  void ProcessMessages() override {
    if (AbortAtPoll > 0 && ++Polls >= AbortAtPoll) IsAborted = true;
  }
  bool Aborted() override { return IsAborted; }
  std::string ErrorText() override { return "Błąd drukarki"; }

  static int CodePoints(std::string_view Text) {
    int n = 0;
    for (unsigned char c : Text)
      if ((c & 0xC0) != 0x80) ++n;
    return n;
  }

  // Every text as "page y x L|R|C text", one a line, in output order.
  std::string Listing() const {
    std::ostringstream out;
    for (const TFakeText& t : Texts)
      out << t.Page << ' ' << t.Y << ' ' << t.X << ' '
          << (t.Align == TReportAlign::Left ? 'L' : t.Align == TReportAlign::Right ? 'R' : 'C') << ' ' << t.Text
          << '\n';
    return out.str();
  }
  // The texts of one page, in output order.
  std::vector<TFakeText> OnPage(int PageNo) const {
    std::vector<TFakeText> texts;
    for (const TFakeText& t : Texts)
      if (t.Page == PageNo) texts.push_back(t);
    return texts;
  }
  // The first text equal to Text (null when none).
  const TFakeText* Find(std::string_view Text) const {
    for (const TFakeText& t : Texts)
      if (t.Text == Text) return &t;
    return nullptr;
  }
};

// Settings for a printed test: numbering as given, margin 0, the default
// font.
inline TConfig PrintSettings(bool NumberPages = true, const std::string& PageText = "Strona") {
  TConfig c;
  c.NumberPages = NumberPages;
  c.PageNumberText = PageText;
  c.LeftMargin = 0;
  c.PrintToFile = false;
  return c;
}

// --- The recording UI --------------------------------------------------------------------

struct TReportShown {
  std::string Text;
  std::string Caption;
  unsigned Flags = 0;
  bool LocksFree = true;  // what LocksFree answered when it was shown
};

inline std::ostream& operator<<(std::ostream& Out, const TReportShown& S) {
  return Out << '"' << S.Text << "\" \"" << S.Caption << "\" " << S.Flags << (S.LocksFree ? "" : " (locks held)");
}

// Messages take the queued answers, then IDNO for Yes/No boxes and IDOK
// otherwise. The progress window's life as "start <caption> <max>", "pos
// <n>", "end"; the hourglass as "wait" and "arrow".
class TRecordingReportUi : public TReportUi {
 public:
  explicit TRecordingReportUi(std::function<bool()> LocksFree = {}) : locksFree_(std::move(LocksFree)) {}

  int Message(const std::string& Text, const std::string& Caption, unsigned Flags) override {
    Shown.push_back({Text, Caption, Flags, locksFree_ ? locksFree_() : true});
    if (asked_ < Answers.size()) return Answers[asked_++];
    return (Flags & 0x0F) == platform::MB_YESNO ? platform::IDNO : platform::IDOK;
  }
  void Hourglass(bool On) override { Events.push_back(On ? "wait" : "arrow"); }
  void ProgressStart(const std::string& Caption, std::int32_t Maximum) override {
    Events.push_back("start " + Caption + " " + std::to_string(Maximum));
  }
  void ProgressPosition(std::int32_t Position) override { Events.push_back("pos " + std::to_string(Position)); }
  void ProgressEnd() override { Events.push_back("end"); }

  std::vector<TReportShown> Shown;
  std::vector<int> Answers;
  std::vector<std::string> Events;

 private:
  std::function<bool()> locksFree_;
  std::size_t asked_ = 0;
};

// Whether this process holds none of Base's transactions.
inline bool BaseLocksFree(const TDataBase& Base) { return Base.LockAnchor.LockDepth == 0; }

// --- Groups ------------------------------------------------------------------------------

// The example set, built once for the test program in a scratch folder
// (the reports only read it); its folders "dzialki" and "operaty".
inline const std::string& ExampleSetPath() {
  static const std::unique_ptr<ScratchFolder> set = [] {
    platform::EnsureApplication();
    auto folder = std::make_unique<ScratchFolder>();
    CopyExampleSet(folder->Path());
    return folder;
  }();
  return set->Path();
}

// A main parcels group whose selection window chooses the records the test
// puts into Group->Choose, over the example set's parcels base (Example)
// or a new empty base in a scratch folder (the test adds records with
// PutSmallPoint and PutSmallLot through Base() before MakeGroup), with the
// example set's survey-document base open in Operats for the example set.
struct TReportGroup {
  // The example set's bases.
  static std::unique_ptr<TReportGroup> Example() {
    auto g = std::make_unique<TReportGroup>();
    const std::filesystem::path set = ExampleSetPath();
    g->pending_ = std::make_unique<TDataBase>((set / "dzialki").string(), 7, true, true, false,
                                              kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    EXPECT_EQ(g->pending_->Error, 0);
    g->Operats.Open((set / "operaty").string());
    EXPECT_TRUE(g->Operats.Opened);
    g->MakeGroup();
    return g;
  }
  // An empty base of the test's own; records go in through Base(), then
  // MakeGroup.
  static std::unique_ptr<TReportGroup> Small() {
    auto g = std::make_unique<TReportGroup>();
    g->pending_ = MakeSmallBase(g->Dir.Path(), 7);
    EXPECT_EQ(g->pending_->Error, 0);
    return g;
  }

  TReportGroup() { platform::EnsureApplication(); }

  // The base: before MakeGroup the one records go into, then the group's.
  TDataBase& Base() { return Group ? Group->Base() : *pending_; }
  void MakeGroup() {
    Group = std::make_unique<TChoosingGroup>(std::move(pending_), kLotsMain, "", "ID", View, Config, "Główna baza",
                                             "");
  }
  bool LocksFree() const { return Group && BaseLocksFree(Group->Base()); }
  TRecordingReportUi Ui() {
    return TRecordingReportUi([this] { return LocksFree(); });
  }

  ScratchFolder Dir;  // the small base's folder, and room for output files
  TConfig Config;
  TFakeLotsView View;
  TOperatService Operats;
  std::unique_ptr<TChoosingGroup> Group;

 private:
  std::unique_ptr<TDataBase> pending_;
};

// --- Text reports ------------------------------------------------------------------------

// A file's bytes (empty when missing).
inline std::string FileText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// A text report back in UTF-8 (the file is code page 1250).
inline std::string ReportUtf8(const std::string& Path) { return platform::Cp1250ToUtf8(FileText(Path)); }
// Lines joined with CR LF, each ended by one.
inline std::string CrLf(const std::vector<std::string>& Lines) {
  std::string text;
  for (const std::string& l : Lines) text += l + "\r\n";
  return text;
}
// The folder of the expected report files, beside this header.
inline std::string ExpectedPath(const std::string& Name) {
  return (std::filesystem::path(__FILE__).parent_path() / "expected" / Name).string();
}
// Compares a written report with an expected file byte for byte; with
// TOLVIKA_WRITE_EXPECTED set in the environment the written one is copied
// over the expected file instead (to be checked by hand before use).
inline void ExpectSameFile(const std::string& Written, const std::string& ExpectedName) {
  const std::string expected = ExpectedPath(ExpectedName);
  const std::string got = FileText(Written);
  if (std::getenv("TOLVIKA_WRITE_EXPECTED") != nullptr) {
    std::filesystem::create_directories(std::filesystem::path(expected).parent_path());
    std::ofstream(expected, std::ios::binary | std::ios::trunc) << got;
    return;
  }
  const std::string want = FileText(expected);
  EXPECT_FALSE(want.empty()) << "brak pliku " << expected;
  EXPECT_EQ(platform::Cp1250ToUtf8(got), platform::Cp1250ToUtf8(want)) << ExpectedName;
  EXPECT_TRUE(got == want) << ExpectedName << ": bajty różnią się";
}

}  // namespace report_fixture
