// Reading printed PDF files in tests with the PDF tools of poppler-utils:
// the page count and size (pdfinfo), the text (pdftotext) and a page as a
// grey picture (pdftoppm). Test machinery; one thread.
#pragma once

#include <gtest/gtest.h>

#include "common/command_output.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace pdftest {

using testcmd::Quoted;
using testcmd::Run;

// The value of a pdfinfo line ("Pages", "Page size"), or "".
inline std::string Info(const std::string& pdf, const std::string& key) {
  std::istringstream lines(Run("pdfinfo " + Quoted(pdf) + " 2>/dev/null"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(key + ":", 0) == 0) {
      size_t start = line.find_first_not_of(' ', key.size() + 1);
      return start == std::string::npos ? std::string() : line.substr(start);
    }
  }
  return {};
}

inline int Pages(const std::string& pdf) {
  std::string v = Info(pdf, "Pages");
  return v.empty() ? -1 : std::stoi(v);
}

// The text of the file, or of one page (counting from 1).
inline std::string Text(const std::string& pdf, int page = 0) {
  std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  return Run("pdftotext -enc UTF-8" + range + " " + Quoted(pdf) + " - 2>/dev/null");
}

// A page rendered grey at dpi dots per inch: one byte a pixel, 0 black.
struct TGreyPage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;
  bool Dark(int x, int y) const {
    return x >= 0 && y >= 0 && x < Width && y < Height && Pixels[static_cast<size_t>(y) * Width + x] < 128;
  }
};

inline TGreyPage Render(const std::string& pdf, int page, int dpi, const std::string& scratchPrefix) {
  TGreyPage result;
  const std::string out = scratchPrefix + "-" + std::to_string(page);
  Run("pdftoppm -gray -singlefile -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
      std::to_string(page) + " " + Quoted(pdf) + " " + Quoted(out));
  std::ifstream in(out + ".pgm", std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> result.Width >> result.Height >> maxval;
  in.get();
  if (magic != "P5" || maxval != 255 || result.Width <= 0 || result.Height <= 0) {
    ADD_FAILURE() << "pdftoppm gave no page " << page << " of " << pdf;
    return {};
  }
  result.Pixels.resize(static_cast<size_t>(result.Width) * result.Height);
  in.read(reinterpret_cast<char*>(result.Pixels.data()), static_cast<std::streamsize>(result.Pixels.size()));
  return result;
}

// A word of a page with its box in points from the page's top left corner
// (pdftotext -bbox).
struct TWord {
  double X = 0;
  double Y = 0;
  double Right = 0;
  double Bottom = 0;
  std::string Text;
};

// A page's size in points and its words in reading order.
struct TWordPage {
  double Width = 0;
  double Height = 0;
  std::vector<TWord> Words;
};

inline std::vector<TWordPage> Words(const std::string& pdf) {
  const std::string html = Run("pdftotext -bbox -enc UTF-8 " + Quoted(pdf) + " - 2>/dev/null");
  std::vector<TWordPage> pages;
  auto attribute = [](const std::string& Tag, const std::string& Name) {
    const std::size_t at = Tag.find(" " + Name + "=\"");
    return at == std::string::npos ? 0.0 : std::atof(Tag.c_str() + at + Name.size() + 3);
  };
  for (std::size_t at = 0; (at = html.find('<', at)) != std::string::npos; ++at) {
    const std::size_t close = html.find('>', at);
    if (close == std::string::npos) break;
    const std::string tag = html.substr(at, close - at);
    if (html.compare(at, 6, "<page ") == 0) {
      pages.push_back({attribute(tag, "width"), attribute(tag, "height"), {}});
    } else if (html.compare(at, 6, "<word ") == 0 && !pages.empty()) {
      const std::size_t end = html.find("</word>", close);
      if (end == std::string::npos) break;
      pages.back().Words.push_back({attribute(tag, "xMin"), attribute(tag, "yMin"), attribute(tag, "xMax"),
                                    attribute(tag, "yMax"), html.substr(close + 1, end - close - 1)});
    }
  }
  return pages;
}

// Checks that every word of Page lies Edge points or more inside the paper
// (half a point of slack); the left end of the leftmost word.
inline double ExpectWordsInside(const TWordPage& Page, double Edge) {
  double left = Page.Width;
  for (const TWord& w : Page.Words) {
    EXPECT_GE(w.X, Edge - 0.5) << w.Text;
    EXPECT_GE(w.Y, Edge - 0.5) << w.Text;
    EXPECT_LE(w.Right, Page.Width - Edge + 0.5) << w.Text;
    EXPECT_LE(w.Bottom, Page.Height - Edge + 0.5) << w.Text;
    left = std::min(left, w.X);
  }
  return left;
}

}  // namespace pdftest
