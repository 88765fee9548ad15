// The last stage of a pass: one result line per combination of the pass,
// and the area check of every main parcel in the report.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "cadbase/scalecorrection.h"
#include "foundation/storage/bytes.h"
#include "parcels/intersection/crosscompute.h"
#include "platform/files/codepage.h"

namespace {

// Names in the result and report lines take this many characters.
constexpr std::size_t kCrossNameWidth = 25;
// Width of the difference in an area check line.
constexpr int kCrossCheckWidth = 17;

// Name followed by blanks up to kCrossNameWidth code-page characters.
std::string CrossPaddedName(const std::string& Name) {
  std::string text = Name;
  const std::size_t length = platform::Cp1250Length(Name);
  if (length < kCrossNameWidth) text.append(kCrossNameWidth - length, ' ');
  return text;
}

// One unit of the last decimal.
double CrossUnit(int Decimals) { return std::pow(10.0, -Decimals); }

}  // namespace

bool TCrossCompute::WriteResults() {
  groupOpen_ = false;
  groupRec_ = -1;
  groupRest_ = 0;
  // The main parcels follow the main base's header record.
  nextMainRec_ = headerRecords_.size() > 1 && headerRecords_[1] >= 0 ? headerRecords_[1] + 1 : -1;
  const double unit = CrossUnit(decimals_);
  const bool originSet = originX_ != kCrossNoOrigin && originY_ != kCrossNoOrigin;

  std::string key;
  std::int32_t areaRec = -1;
  bool more = comboIndex_->First(key, areaRec);
  while (more) {
    std::uint8_t record[kCrossAreaRecSize] = {};
    std::string names;
    if (!areaFile_->Read(areaRec, record) || !ComboText(key, names)) {
      ReportDiskError();
      return false;
    }
    double area = GetF64(record);
    // Parts of a unit or less stay as they are: their correction is below
    // the resolution.
    if (correction_ && originSet && area > unit)
      area = CorrectArea(main_.Zone, area, groupPoly_.MeanX + originX_, groupPoly_.MeanY + originY_);
    // Parts below half a unit are left out, and not taken off the parcel.
    if (area >= 0.5 * unit) {
      groupRest_ -= area;
      if (!WriteOutputLine(names + CrossFixed(area, precision_ + 15, precision_))) {
        ReportDiskError();
        return false;
      }
    }
    more = comboIndex_->Next(key, areaRec);
  }
  if (comboIndex_->Error()) {
    ReportDiskError();
    return false;
  }
  CloseParcelGroup(std::numeric_limits<std::int32_t>::max());
  return true;
}

bool TCrossCompute::ComboText(const std::string& Key, std::string& Names) {
  Names.clear();
  const std::size_t bases = BaseCount();
  if (Key.size() != bases * kCrossKeyDigits) return false;
  std::uint8_t record[kCrossPolyRecSize];
  for (std::size_t k = 0; k < bases; ++k) {
    const std::uint32_t value = CrossKeyValue(Key, k * kCrossKeyDigits);
    if (value >= static_cast<std::uint32_t>(polyFile_->Count())) return false;
    const auto recNo = static_cast<std::int32_t>(value);
    if (!polyFile_->Read(recNo, record)) return false;
    TCrossPoly poly;
    DecodeCrossPoly(record, poly);
    // Each value names a polygon (or the header) of its own base.
    if (poly.Base != k + 1) return false;
    if (k == 0 && (!groupOpen_ || recNo != groupRec_)) {
      if (poly.FirstVertex < 0) return false;
      CloseParcelGroup(recNo);
      groupOpen_ = true;
      groupRec_ = recNo;
      groupPoly_ = poly;
      groupRest_ = poly.Area;
      if (nextMainRec_ >= 0) nextMainRec_ = std::max(nextMainRec_, recNo + 1);
    }
    Names += CrossPaddedName(poly.Name);
  }
  return true;
}

void TCrossCompute::CloseParcelGroup(std::int32_t Upto) {
  const double unit = CrossUnit(decimals_);
  const double limit = 0.7 * unit;
  if (groupOpen_ && !(std::fabs(groupRest_) < limit))
    ReportLine(CrossPaddedName(groupPoly_.Name) + CrossFixed(groupRest_, kCrossCheckWidth, decimals_));
  groupOpen_ = false;
  // A main parcel that no combination named lost its whole area.
  std::uint8_t record[kCrossPolyRecSize];
  while (nextMainRec_ >= 0 && nextMainRec_ < Upto && nextMainRec_ < polyFile_->Count()) {
    TCrossPoly poly;
    if (!polyFile_->Read(nextMainRec_, record)) break;
    DecodeCrossPoly(record, poly);
    if (poly.Base != 1) {
      nextMainRec_ = -1;  // past the main parcels
      break;
    }
    if (poly.FirstVertex >= 0 && !(std::fabs(poly.Area) < limit))
      ReportLine(CrossPaddedName(poly.Name) + CrossFixed(poly.Area, kCrossCheckWidth, decimals_));
    ++nextMainRec_;
  }
}
