// The texts a parcels group shows for parcel and point numbers, and the
// value of a setting given per standard scale. The drawing passes, the hit
// tests and the editing tools all take their texts from here, so that what
// is picked is what is drawn.
//
// Pure functions without state; any thread (the drawing passes call them on
// the redraw thread).
#pragma once

#include <array>
#include <string>
#include <string_view>

// Display modes of numbers (the document's settings): the whole number, the
// proper number (after the first "-"), the number without the cut prefix,
// and, for parcels only, the contour designation (after the first "/").
inline constexpr int kShowWhole = 0;
inline constexpr int kShowProper = 1;
inline constexpr int kShowCut = 2;
inline constexpr int kShowDesignation = 3;

// Group kinds whose parcel numbers have every "/" after the first replaced:
// contours (1) and a main base with land codes (3).
inline constexpr int kGroupKindContours = 1;
inline constexpr int kGroupKindMainWithCodes = 3;

// The value among Values (for 1:500, 1:1000, 1:2000 and 1:5000, in this
// order) of the standard scale nearest Denominator; on a tie the smaller
// scale's (750 gives the 1:500 value).
float ValueForScale(const std::array<float, 4>& Values, double Denominator);

// Out := the shown text of a parcel number in a group of Kind: for kinds 1
// and 3 every "/" after the first replaced by SlashReplacement (cut to 25
// characters), then Mode applied (CutPrefix for mode 2). A mode outside
// 0..3 leaves Out as it was.
void LotDisplayText(std::string_view Number, int Kind, char32_t SlashReplacement, int Mode,
                    std::string_view CutPrefix, std::string& Out);
// Out := the shown text of a point number (at most 19 characters of it),
// Mode 0..2 applied; any other mode leaves Out as it was.
void PointDisplayText(std::string_view Number, int Mode, std::string_view CutPrefix, std::string& Out);
