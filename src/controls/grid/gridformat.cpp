/*
 * Turns cell text into display text in two stages: strict parsing into numbers, then writing them
 * out by a mask. CellDisplayText is the entry that joins the two; it picks the number or the date
 * path by column format and falls back to the unchanged text when parsing fails. Both mask writers
 * walk the mask once, from left to right, with a few flags that remember what came before. Nothing
 * is kept between calls.
 */
#include "controls/grid/gridformat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string_view>

#include "foundation/text/datetime.h"
#include "foundation/text/numtext.h"

namespace {

// minParts to count groups of 1 to 4 digits separated by one of seps.
bool ParseParts(std::string_view text, std::string_view seps, int* parts, int minParts, int count) {
  // The digits accumulate into parts, so the caller must pass it zeroed. The limit of 4 digits
  // keeps the sum far from overflow, and part + 1 < count keeps the index inside the array.
  int part = 0;
  int digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (++digits > 4) return false;
      parts[part] = parts[part] * 10 + (c - '0');
    } else if (seps.find(c) != std::string_view::npos && digits > 0 && part + 1 < count) {
      ++part;
      digits = 0;
    } else {
      return false;
    }
  }
  // The last group needs a digit too, so empty text and a trailing separator both fail.
  return digits > 0 && part + 1 >= minParts;
}

}  // namespace

bool ParseCellDate(const std::string& text, TCellDate& date) {
  const std::size_t space = text.find(' ');
  const std::string_view whole(text);
  int d[3] = {0, 0, 0};
  // Without a space the substr length is npos, which takes the whole text.
  if (!ParseParts(whole.substr(0, space), ".-/", d, 3, 3)) return false;
  int t[3] = {0, 0, 0};
  // Two groups are enough, so "7:05" leaves the seconds at 0.
  if (space != std::string::npos && !ParseParts(whole.substr(space + 1), ":", t, 2, 3)) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d[0] < 1 || d[1] < 1 || d[1] > 12 || d[2] < 1) return false;
  // The month was range-checked above, before it indexes days here. February 2024 allows 28 + 1 =
  // 29. The caller's date is written only after all checks pass.
  if (d[2] > days[d[1] - 1] + (d[1] == 2 && IsLeapYear(d[0]) ? 1 : 0)) return false;
  if (t[0] > 23 || t[1] > 59 || t[2] > 59) return false;
  date = {d[0], d[1], d[2], t[0], t[1], t[2]};
  return true;
}

// Collects the literal text and placeholder counts first, then builds the digits. With "#,##0.00"
// the value 1234.5 prints as "1234.50" and comes out as "1 234.50".
std::string FormatNumberMask(double value, const std::string& maskText) {
  std::string mask = maskText;
  const std::size_t semi = mask.find(';');
  if (semi != std::string::npos) {
    if (value < 0) {
      mask = mask.substr(semi + 1);
      // The negative part carries its own marking, so the value turns positive and gets no minus
      // below.
      value = -value;
      const std::size_t next = mask.find(';');
      if (next != std::string::npos) mask.resize(next);
    } else {
      mask.resize(semi);
    }
  }
  // The picture: the first and last placeholder bound it; what stands
  // before and after is copied.
  std::string prefix, suffix;
  int intZeros = 0, fracZeros = 0, fracHashes = 0;
  bool point = false, group = false, seenPlaceholder = false, quoted = false;
  char quote = 0;
  for (char c : mask) {
    if (quoted) {
      if (c == quote) quoted = false;
      else (seenPlaceholder ? suffix : prefix) += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quoted = true;
      quote = c;
      continue;
    }
    if (c == '0' || c == '#') {
      if (!suffix.empty()) {  // a placeholder after text: the text joins the picture's end
        prefix += suffix;
        suffix.clear();
      }
      seenPlaceholder = true;
      if (point) (c == '0' ? fracZeros : fracHashes)++;
      else if (c == '0') ++intZeros;
    } else if (c == '.' && seenPlaceholder && !point) {
      point = true;
    } else if (c == ',' && !point) {
      group = true;
    } else {
      (seenPlaceholder ? suffix : prefix) += c;
    }
  }
  if (!seenPlaceholder) return prefix + suffix;
  const int decimals = std::min(fracZeros + fracHashes, 18);
  // Room for the largest double: 309 digits, the point and 18 decimals.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
  std::string digits(buf);
  std::string intPart = digits.substr(0, digits.find('.'));
  // Optional decimals lose their trailing zeros, down to the count of 0 placeholders: with "0.0##"
  // 1.5 prints as "1.500" and ends as "1.5".
  std::string frac = digits.find('.') == std::string::npos ? "" : digits.substr(digits.find('.') + 1);
  while (static_cast<int>(frac.size()) > fracZeros && !frac.empty() && frac.back() == '0') frac.pop_back();
  if (intPart == "0" && intZeros == 0) intPart.clear();
  // Padding comes before grouping, so added zeros are grouped as well: 5 under "0,000" gives "0
  // 005".
  if (static_cast<int>(intPart.size()) < intZeros)
    intPart.insert(intPart.begin(), static_cast<std::size_t>(intZeros) - intPart.size(), '0');
  if (group) {
    // Working from the right keeps the remaining positions valid: 1234567 gets a space at 4, then
    // at 1.
    for (int i = static_cast<int>(intPart.size()) - 3; i > 0; i -= 3) intPart.insert(intPart.begin() + i, ' ');
  }
  std::string out = prefix;
  // A value rounded to zero is written without the sign.
  const bool negative = value < 0 && std::strtod(digits.c_str(), nullptr) != 0.0;
  if (negative) out += '-';
  out += intPart;
  if (!frac.empty()) out += "." + frac;
  // Zero under a mask of # alone would otherwise leave no digit at all.
  if (intPart.empty() && frac.empty()) out += "0";
  return out + suffix;
}

std::string FormatDateMask(const TCellDate& date, const std::string& mask) {
  std::string out;
  // Set by an hour and cleared by the next date or time field. Separators leave it alone, so the
  // mm in "hh:mm" still means minutes.
  bool afterHour = false;
  auto put = [&out](int v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    out += buf;
  };
  for (std::size_t i = 0; i < mask.size();) {
    const char c = mask[i];
    const char lc = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    std::size_t run = 1;
    auto same = [&](std::size_t j) {
      const char d = mask[j];
      return ((d >= 'A' && d <= 'Z') ? d - 'A' + 'a' : d) == lc;
    };
    while (i + run < mask.size() && same(i + run)) ++run;
    if (c == '"' || c == '\'') {
      // An unclosed quote copies the rest of the mask.
      const std::size_t end = mask.find(c, i + 1);
      out += mask.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? mask.size() : end + 1;
      continue;
    }
    switch (lc) {
      case 'y':
        if (run >= 3) put(date.Year, 4);
        else put(date.Year % 100, 2);
        afterHour = false;
        break;
      case 'm':
        if (afterHour) put(date.Minute, run >= 2 ? 2 : 1);
        else put(date.Month, run >= 2 ? 2 : 1);
        afterHour = false;
        break;
      case 'd':
        put(date.Day, run >= 2 ? 2 : 1);
        afterHour = false;
        break;
      case 'h':
        put(date.Hour, run >= 2 ? 2 : 1);
        afterHour = true;
        break;
      case 'n':
        put(date.Minute, run >= 2 ? 2 : 1);
        afterHour = false;
        break;
      case 's':
        put(date.Second, run >= 2 ? 2 : 1);
        afterHour = false;
        break;
      default:
        // Copies from the mask itself, not from lc, so literal letters keep their case.
        out.append(mask, i, run);
        i += run;
        continue;
    }
    i += run;
  }
  return out;
}

std::string CellDisplayText(TColumnFormat format, const std::string& mask, const std::string& text) {
  if (mask.empty()) return text;
  if (format == TColumnFormat::cfNumber) {
    double x = 0;
    // Infinity and NaN have no digits for the picture to work on, so they stay as typed.
    if (!TryStrToReal(text, x) || !std::isfinite(x)) return text;
    return FormatNumberMask(x, mask);
  }
  if (format == TColumnFormat::cfDate) {
    TCellDate date;
    if (!ParseCellDate(text, date)) return text;
    return FormatDateMask(date, mask);
  }
  return text;
}
