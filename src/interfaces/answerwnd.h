// The answer of an information query (".n"): the file of titled information
// blocks an outside program writes, read into blocks; the window
// "Informacja" that shows one block at a time and pages through them; the
// text view that draws a block's lines with their small markup ("~1"
// italic, "~2" bold, "~3" one and a half times the size, each switching on
// and off; any other character after "~" is dropped with it); and printing
// of the shown block or of all of them with a title, page numbers,
// separators and page-break rules ("Ustawienia drukowania").
//
// The answer file (code page 1250, lines ended by CR LF, LF or CR):
//   line 1   four integers: two not used, the window's width in characters
//            and its height in lines; the rest of the line is an option line
//   options  lines up to and including one beginning with "**"; one holding
//            "FONT=WINDOWS" (any letter case) says the text is code page
//            1250, else the text lines are in the Mazovia code page and
//            their Polish letters are recoded
//   blocks   a heading (an integer, then the title: the rest of the line,
//            the blank after the number included, never recoded), then text
//            lines up to one beginning with "**" (not kept) or the end
// Blank lines before a heading are passed over. A heading without a number
// is numbered 0 and the whole line is its title. Reading is bounded: only
// the first kMaxInterfaceAnswerBytes of a file are read, a line is cut at
// kMaxInterfaceAnswerLine bytes, and reading stops after
// kMaxInterfaceAnswerLines text lines or kMaxInterfaceAnswerBlocks blocks.
//
// GUI thread only (the reader itself touches only the file it is given, on
// any thread). An answer window is owned by the component it was inserted
// into and frees itself when closed; it owns its controls, the text view
// its blocks. The printer is the program's (platform::Printer()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/interprnconfig.h"
#include "platform/gui/controls/controls_custom.h"
#include "platform/gui/forms/forms.h"

namespace platform {
class TButton;
class TCanvas;
class TCheckBox;
class TComboBox;
class TEdit;
class TPanel;
class TPrinter;
class TRadioButton;
class TScrollBox;
class TSpeedButton;
}  // namespace platform
class TPrintingWnd;
class TInterfaceWnd;

inline constexpr std::size_t kMaxInterfaceAnswerBytes = 4u << 20;
inline constexpr std::size_t kMaxInterfaceAnswerLine = 4096;
inline constexpr std::size_t kMaxInterfaceAnswerLines = 100000;
inline constexpr std::size_t kMaxInterfaceAnswerBlocks = 10000;

// One information block. Texts are UTF-8.
struct TInterfaceElem {
  std::string Title;
  std::uint8_t Number = 0;  // as the answer gave it (kept, not used)
  std::vector<std::string> Lines;
  friend bool operator==(const TInterfaceElem&, const TInterfaceElem&) = default;
};

struct TInterfaceAnswer {
  std::int32_t Width = 0;   // of the window, in characters (at least 0)
  std::int32_t Height = 0;  // in lines (at least 0)
  bool Convert = true;      // the text lines were recoded from Mazovia
  std::vector<TInterfaceElem> Blocks;
};

// Reads an answer from the file's bytes (at most kMaxInterfaceAnswerBytes
// of them are looked at). False, and Answer empty, when the first line is
// not four integers.
bool ParseInterfaceAnswer(std::string_view Bytes, TInterfaceAnswer& Answer);
// Reads the answer file at Path and deletes it. False, Answer empty and the
// file left as it is, when it cannot be opened or read or its first line is
// not four integers.
bool ReadInterfaceAnswer(const std::string& Path, TInterfaceAnswer& Answer);

// A stretch of a line between two marks, with the style in force there.
struct TMarkupRun {
  std::string Text;
  bool Italic = false;
  bool Bold = false;
  bool Enlarged = false;
  friend bool operator==(const TMarkupRun&, const TMarkupRun&) = default;
};
// The stretches of Line (UTF-8) in order, the marks taken out; empty
// stretches are left out.
std::vector<TMarkupRun> MarkupRuns(std::string_view Line);
// A line that holds "~3" anywhere is spaced as if enlarged throughout.
bool LineIsEnlarged(std::string_view Line);

// The text view: draws lines with the markup in its font.
class TIOutput : public platform::TCustomControl {
 public:
  TIOutput(std::string FontName, std::int32_t FontSize, std::int32_t FontCharSet);

  // Draws Lines on Canvas from the left edge X0, each line's baseline one
  // line height below the previous one (Y is the last baseline; the first
  // goes one line below Y); MaxWidth grows to the right end of the widest
  // line. With Paginate, a line that does not fit above PrintTarget's page
  // height starts a new page (Y 0, then NewPageHeader); measuring only, it
  // answers false at once instead, and draws nothing anywhere. False too
  // when a new page cannot be started.
  bool OutputLines(platform::TCanvas& Canvas, const std::vector<std::string>& Lines, int X0, int& Y,
                   int& MaxWidth, bool Paginate, bool MeasureOnly);

  std::string FontName;
  std::int32_t FontSize;  // points
  std::int32_t FontCharSet;
  // The printer whose pages a paginated output fills; not owned.
  platform::TPrinter* PrintTarget = nullptr;

 protected:
  // A new printer page was started; Y is its top. The base does nothing.
  virtual void NewPageHeader(int& /*Y*/) {}
  // The view's font in Size points on Canvas, plain.
  platform::TFont FontFor(const platform::TCanvas& Canvas, std::int32_t Size) const;
};

// The text view of an answer window: its blocks, its copy of the print
// settings and the shown block drawn.
class TInterfaceOut : public TIOutput {
 public:
  TInterfaceOut(TInterfaceWnd& Window, std::string FontName, std::int32_t FontSize, std::int32_t FontCharSet);

  std::vector<TInterfaceElem> Blocks;
  TInterPrnConfig Settings;
  // The extent the shown block took when drawn last: the right end of its
  // widest line and its last baseline with 10 pixels below.
  int RangeWidth() const { return rangeWidth_; }
  int RangeHeight() const { return rangeHeight_; }

 protected:
  void Paint() override;
  void NewPageHeader(int& Y) override;

 private:
  TInterfaceWnd& window_;
  int rangeWidth_ = 0;
  int rangeHeight_ = 0;
};

// The window "Informacja".
class TInterfaceWnd : public platform::TForm {
 public:
  // Reads the answer file (deleting it when read) and prepares the window;
  // the caller shows it. A missing or unreadable answer gives an empty
  // window and the file stays.
  TInterfaceWnd(const std::string& AnswerFile, const std::string& FontName, std::int32_t FontSize,
                std::int32_t FontCharSet);
  ~TInterfaceWnd() override;

  // The block shown (an index into the view's blocks), -1 without blocks.
  int Shown() const;

  void FirstClick();
  void PrevClick();
  void NextClick();
  void LastClick();
  void NamesChange();
  void FormKeyDown(std::uint16_t& Key, platform::TShiftState Shift);
  void PrintSetupClick();
  // Prints by the view's settings on the program's printer; false when the
  // job could not be started or finished (the user was told why) or was
  // aborted, or while a printout of this window runs. A close asked for
  // while it prints closes the window when the printout has ended.
  bool PrintClick();
  bool Printing() const { return printer_ != nullptr; }

  // Printing's page header: the progress window's page, the page number at
  // the right edge when pages are numbered (Y moves below it).
  void PrintPageHeader(int& Y);
  // The separation of two blocks at X, Y; false when it started a new page
  // instead.
  bool PrintSeparator(int X, int& Y);

  // Lays the view over the scroll box's contents: the extent of the shown
  // block, at least the part of the box in view.
  void FitView();

  // The place of the next answer window: left and top, -1 while unset.
  struct TPlace {
    int Left = -1;
    int Top = -1;
  };
  static TPlace& RememberedPlace();

  platform::TPanel* Panel = nullptr;
  platform::TSpeedButton* First = nullptr;
  platform::TSpeedButton* Prev = nullptr;
  platform::TSpeedButton* Next = nullptr;
  platform::TSpeedButton* Last = nullptr;
  platform::TComboBox* Names = nullptr;
  platform::TSpeedButton* Print = nullptr;
  platform::TSpeedButton* PrintSetup = nullptr;
  platform::TScrollBox* Box = nullptr;
  TInterfaceOut* Out = nullptr;

 protected:
  void DoClose(platform::TCloseAction& Action) override;
  // While the window prints, a close waits for the printout's end: the
  // print loop lets the window's events run between blocks.
  bool CloseQuery() override;

 private:
  void Select(int Index);
  void SizeFromAnswer(std::int32_t Width, std::int32_t Height);
  void Moved();
  bool NewPrinterPage(int& Y);
  bool PrintBlocks(platform::TPrinter& Printer);

  std::unique_ptr<TPrintingWnd> progress_;
  platform::TPrinter* printer_ = nullptr;
  std::string printError_;
  bool closeWhenPrinted_ = false;
};

// Opens an answer window owned by Owner on AnswerFile and shows it.
TInterfaceWnd* ShowInterfaceWnd(platform::TComponent& Owner, const std::string& AnswerFile,
                                const std::string& FontName, std::int32_t FontSize, std::int32_t FontCharSet);

// "Ustawienia drukowania": edits Config, an answer window's copy of the
// print settings; confirmed, the copy goes to the main window's record too.
class TInterPrintSetup : public platform::TForm {
 public:
  explicit TInterPrintSetup(TInterPrnConfig& Config);

  void InfoClick();
  void AllClick();
  void SeparateInterClick();
  // "Drukarka": the program's printer chosen.
  void Button1Click();

  platform::TEdit* Title = nullptr;
  platform::TRadioButton* Info = nullptr;     // "pokazywaną informację"
  platform::TRadioButton* All = nullptr;      // "całość"
  platform::TCheckBox* SeparateInter = nullptr;
  platform::TRadioButton* SepLine = nullptr;
  platform::TRadioButton* SepEmptyLine = nullptr;
  platform::TRadioButton* SepNone = nullptr;
  platform::TCheckBox* NumberPages = nullptr;
  platform::TEdit* PageText = nullptr;
  platform::TEdit* Margin = nullptr;
  platform::TCheckBox* KeepTogether = nullptr;
  platform::TButton* Button1 = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;

 protected:
  void DoClose(platform::TCloseAction& Action) override;

 private:
  TInterPrnConfig& config_;
};
