// The maker of the element information window ("Informacja") of a map
// view's information command: a view of another kind (a cadastral one)
// gives its own window there, with the survey document of the element's
// last change. Without a maker the command makes the plain TGrObjInfo and
// writes the document's designation (ViewServices) into row 6 itself.
//
// GUI thread only. The maker is the program's, set once at start-up (tests
// set their own and put the old one back); the window it makes belongs to
// the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TGrObjInfo;
class TTvView;

// The row of the element information window that names the survey document.
inline constexpr int kElementInfoOperatRow = 6;

// Makes the window for an element of View whose survey-document identifier
// is Ident, filling row kElementInfoOperatRow when Ident is not 0; null: the
// view is none of the maker's, the plain window is made instead.
using TElementInfoMaker = std::function<std::unique_ptr<TGrObjInfo>(TTvView& View, std::uint32_t Ident)>;

const TElementInfoMaker& ElementInfoMaker();
void SetElementInfoMaker(TElementInfoMaker Maker);
