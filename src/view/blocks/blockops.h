// Operations that change every member of a block at once (TBlock's methods
// declared in blocks.h, made here): copying and moving onto the active
// sublayers, deleting, transforming by an affine matrix, changing the
// drawing parameters, joining the ends of lines, and cutting lines at their
// crossings (the topology).
//
//   ModifyWithUndo     - reference points and members through a matrix; the
//                        members are replaced by transformed clones
//                        (TBlockUndo, "Modyfikacja bloku"). ModifyNoUndo
//                        changes them in place.
//   CopyToActiveLayer  - transformed copies: linear members onto the line
//                        sublayer, the rest onto the text sublayer; the block
//                        keeps its members ("Kopiowanie bloku").
//   MoveToActiveLayer  - members moved there; every block then holds the
//                        copies ("Przenoszenie bloku"). Refused (EBlockError)
//                        for an element of a topographic object.
//   Delete             - members out of their sublayers without notice, so
//                        they stay members until the block goes ("Usunięcie
//                        bloku"); refused like the move.
//   ChangeParameters   - the parameters dialog (TBlockParamsDialogI) offers
//                        the union of the members' capabilities; each member
//                        that has a chosen parameter is replaced by its
//                        extended class carrying the values. A cancel stops
//                        at the next member and keeps what was recorded.
//   ConnectPolylines   - pairs of line ends within the tolerance meet at
//                        their average or at the crossing of the two lines
//                        (parallel lines: nothing); ConnectPolylinesAll: all
//                        free ends near one end meet at their average.
//   BuildTopology      - lines cut at their crossings (Split) or only their
//                        ends moved onto crossings within twice the
//                        tolerance; close crossings averaged (Average). A
//                        line already as it should be is not recorded.
//
// Undo: each operation records what it changes as one undo operation and
// returns it; the view's command adds it to its undo manager. An operation
// makes its group only when it changes something, so one that finds nothing
// to do returns none. When anything fails half-way, the group is undone (so
// the sublayers and the block are as they were) and freed, and the error
// passes on. Blocks of more than 1024 members may be transformed and
// re-parameterised without undo once the user agrees (ConfirmNoUndo).
//
// Survey-document stamp: a stamp that is not negative becomes the
// identifier of every object an operation creates or changes.
//
// Threads: GUI thread only. Every operation that changes members waits for
// the view's redraw thread first (the redraw thread draws the members).
// Ownership: the sublayers own the objects, the returned group its records;
// the parameters dialog belongs to the operation that made it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TBlockEValues;
class TCancelImp;

// More members than this: the operation may run without undo.
inline constexpr std::int32_t kBlockUndoLimit = 1024;

// The undo names.
inline constexpr const char* kBlockCopyUndoName = "Kopiowanie bloku";
inline constexpr const char* kBlockMoveUndoName = "Przenoszenie bloku";
inline constexpr const char* kBlockDeleteUndoName = "Usunięcie bloku";
inline constexpr const char* kBlockModifyUndoName = "Modyfikacja bloku";

// The question for a large block (the text names 1000 though the limit is
// 1024) and its caption.
inline constexpr const char* kBlockNoUndoQuestion =
    "Blok zawiera więcej niż 1000 elementów. Nie będzie można cofnąć operacji. Kontynuować?.";
inline constexpr const char* kBlockConfirmCaption = "Potwierdź";
// Refusals of a block holding an element of a topographic object.
inline constexpr const char* kBlockMoveRefused = "Jeden z elementów bloku należy do obiektu. Przeniesienie niemożliwe";
inline constexpr const char* kBlockDeleteRefused = "Jeden z elementów bloku należy do obiektu. Usunięcie niemożliwe";
// The cancel window of the parameter change.
inline constexpr const char* kBlockParamsCancelText = "Zmiana parametrów";
inline constexpr std::uint32_t kBlockParamsCancelDelay = 2000;

// The block-parameters dialog as ChangeParameters uses it. The program's
// dialog (TBlockE, view/blocks/blockedit.h) implements it; tests answer it with a
// fake.
class TBlockParamsDialogI {
 public:
  virtual ~TBlockParamsDialogI() = default;
  // Only the controls of these capability bits (viewi.h kBlock...) can be
  // used; the survey-document box (kBlockOperat) always can.
  virtual void EnableControls(std::uint16_t Capabilities) = 0;
  // The "Przypisz aktualny operat" check box.
  virtual void SetAssignOperat(bool Checked) = 0;
  // Shown modally; true for OK.
  virtual bool Execute() = 0;
  // The parameters the user chose to change (kBlock... bits).
  virtual std::uint16_t GetChangeSet() const = 0;
  // The values the members take.
  virtual const TBlockEValues& Values() const = 0;
  // The change starts under Cancel (the cancel window); base: nothing.
  virtual void ChangeStarts(TCancelImp& Cancel) {}
};

// Makes the dialog for ChangeParameters; the program installs it. Without
// one, ChangeParameters raises EInternalError before it changes anything.
using TBlockParamsDialogMaker = std::function<std::unique_ptr<TBlockParamsDialogI>()>;
void SetBlockParamsDialogMaker(TBlockParamsDialogMaker Maker);
