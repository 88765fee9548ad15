// The hatched-areas group layer "Szrafury" of a view (TFilledObjects) and
// its fill-directory groups (TFilledAreasGroup), as far as the sets need
// them: writing sets to a fill file with its companion, and emptying or
// removing a set.
//
// Threads: GUI thread only, except Draw (inherited), which the redraw
// thread calls.
//
// Ownership: the group layer owns its directory groups and the sets made
// without a file; a directory group owns its sets.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "layers/tree/layernode.h"

class TFilledArea;

// A fill directory of the database set with its sets.
class TFilledAreasGroup : public TGrupaWarstw {
 public:
  // Directory: upper case, ending with "\".
  TFilledAreasGroup(std::string Directory, std::string Caption);

  std::uint32_t GetTypeMask() override;
  // "1" followed by the caption.
  std::string GetSortName() const override;

  // Takes Set out of the children and frees it (the group layer's
  // ForgetActive hook hears of it first).
  void RemoveArea(TFilledArea& Set);

  std::string Directory;
};

class TFilledObjects : public TGrupaWarstw {
 public:
  // Captioned "Szrafury".
  TFilledObjects();

  std::uint32_t GetTypeMask() override;
  // The character with code 1.
  std::string GetSortName() const override;

  // Writes Sets (in this order) to the fill file FileName with Title,
  // sharing equal colours with equal descriptions between the sets when
  // UnifyPalettes; unless InPlace, also the companion list (the interfaces
  // of the sets that have a file of their own). The new files are written
  // beside the old ones under temporary names and put in their place only
  // when both are complete, the fill file first: a failure leaves the old
  // fill file and companion as they were and no temporary file behind.
  // Raises Exception "Przepełnienie podczas tworzenia palety kolorów",
  // "Błąd podczas tworzenia palety stylów", "Błąd podczas odczytu z palety
  // kolorów" or "Błąd podczas odczytu z palety stylów" before anything is
  // written; when a file cannot be written shows "Nie można utworzyć pliku
  // ze szrafurą" and answers false. On success every set is unmodified and,
  // in place, the first set is marked rewritten; true.
  static bool SaveToFile(std::span<TFilledArea* const> Sets, const std::string& FileName,
                         std::string_view Title, bool UnifyPalettes, bool InPlace);

  // A set that is not loaded with Remove false: nothing. Else a set with a
  // file and Remove false is emptied and stays; any other is removed from
  // its group (the group layer or its directory group) and freed. Then the
  // group layer refreshes its window's list.
  void CloseAreaWindows(TFilledArea& Set, bool Remove);

  // Told before a set leaves the tree, so that the view forgets it as its
  // active layer (set by the view; none: nothing to tell).
  std::function<void(TWarstwaOgolna&)> ForgetActive;
};
