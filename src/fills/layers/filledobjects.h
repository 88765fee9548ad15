// The hatched-areas group layer "Szrafury" of a view (TFilledObjects), its
// fill-directory groups (TFilledAreasGroup) and the open legends of its sets
// (TLegend). The group layer builds one directory group per fill directory
// of the database set's configuration, each with one set per fill file
// found there; the sets made without a file lie directly under it. It
// answers the view's close query, unloads and removes sets, writes sets to
// fill files and registers a written file in its directory's group.
//
// Threads: GUI thread only, except Draw, which the redraw thread calls. A
// child is added to or taken out of a group only under the group's children
// lock (TGrupaWarstw::AddChild, RemoveChild), so the redraw thread never
// meets a set being freed; loading and emptying a set take the set's own
// draw lock.
//
// Ownership: the group layer owns its directory groups, the sets made
// without a file and the legends; a directory group owns its sets; a legend
// owns its window. The pattern brushes every set draws with are the fill
// styles' shared brushes (styles.h), made once for the program.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/geometry/extent.h"
#include "layers/tree/layernode.h"

class TFilledArea;
namespace platform {
class TForm;
class TIniFile;
}  // namespace platform

// The form of a fill directory the groups compare: '/' turned into '\',
// upper case, ending with "\" (an empty directory stays empty).
std::string FillDirectoryKey(std::string_view Directory);

// A fill directory of the database set with its sets.
class TFilledAreasGroup : public TGrupaWarstw {
 public:
  // Directory as FillDirectoryKey gives it.
  TFilledAreasGroup(std::string Directory, std::string Caption);

  // Whether any of its sets is modified or loaded.
  bool AnyModified() const;
  bool AnyLoaded() const;
  // Whether a visible set is not loaded yet; takes the children lock
  // shared, so the redraw thread may ask.
  bool AnyVisibleNotLoaded() const;

  // Any set visible; without sets, its own flag (visible from the start,
  // then as SetVisible left it).
  bool IsVisible() const override;
  // Always true.
  bool IsLoaded() const override;
  bool IsShown() const override;
  // 28 visible with a loaded set, 30 visible without, 29 hidden with a
  // loaded set, 31 hidden without.
  int GetImageIndex() const override;
  std::uint32_t GetTypeMask() override;
  // From the last set to the first: each whose discard is confirmed is
  // emptied (a set with a file) or removed and freed; then the owner
  // recomputes its extent.
  void Unload() override;
  // "1" followed by the caption.
  std::string GetSortName() const override;

  // Takes Set out of the children and frees it (the group layer's
  // ForgetActive hook hears of it first).
  void RemoveArea(TFilledArea& Set);

  std::string Directory;
};

// An open legend window of a set. Freeing it closes (frees) the window.
class TLegend {
 public:
  TLegend(TFilledArea& Set, std::unique_ptr<platform::TForm> Window);
  ~TLegend();

  TFilledArea* Set;
  std::unique_ptr<platform::TForm> Window;
};

class TFilledObjects : public TGrupaWarstw {
 public:
  // Captioned "Szrafury", no children, no legends.
  TFilledObjects();
  // The legends go (their windows closed) before the children.
  ~TFilledObjects() override;

  // Builds a directory group for every key of Section whose first eight
  // characters are "Szrafury" in any case (the value: directory, comma,
  // caption; no comma gives an empty caption), with one set, not loaded,
  // per file of the directory matching "*.tvs" (hidden and read-only files
  // too) that begins with the magic, titled and bounded by its header.
  // Files that cannot be read are passed over silently.
  void LoadFillFiles(const platform::TIniFile& Ini, std::string_view Section);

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
  // ze szrafurą" and answers false. On success every set is unmodified, in
  // place the first set is marked rewritten, and HeaderExtent (when given)
  // receives the extent written to the header; true.
  static bool WriteSets(std::span<TFilledArea* const> Sets, const std::string& FileName, std::string_view Title,
                        bool UnifyPalettes, bool InPlace, TExtent* HeaderExtent = nullptr);
  // WriteSets, then, when not in place, the written file registered: in the
  // first directory group of the file's directory, a set already naming
  // that file (in any case) goes and a new set, not loaded, with Title and
  // the header's extent takes its place. A set that goes while it holds
  // changes that were not among Sets is kept instead, as a set without a
  // file directly under the group layer, still modified. A file of a
  // directory without a group is registered nowhere.
  bool SaveToFile(std::span<TFilledArea* const> Sets, const std::string& FileName, std::string_view Title,
                  bool UnifyPalettes, bool InPlace);

  // Set's caption := its title; Group (this group layer or one of its
  // directory groups) takes it as a child.
  void AddArea(std::unique_ptr<TFilledArea> Set, TGrupaWarstw& Group);
  // Frees, from the last to the first, every legend of Set.
  void CloseLegends(TFilledArea& Set);
  // A set that is not loaded with Remove false: nothing. Else its legends
  // close; a set with a file and Remove false is emptied and stays; any
  // other is removed from its group (the group layer or its directory
  // group) and freed. Then the group layer refreshes its window's list.
  void CloseAreaWindows(TFilledArea& Set, bool Remove);
  // The close query: with a modified set anywhere, asks "W szrafurach
  // dokonano zmian, które nie zostały zapisane. Kontynuować ?" once and
  // clears Answer unless Yes was chosen; else leaves Answer as it was.
  void CanClose(bool& Answer);

  // Loads every visible set that is not loaded and whose extent overlaps
  // Window, unless it was loaded so once before (a set the user unloaded
  // comes back by a load command only); true when one was loaded.
  bool LoadVisibleInWindow(const TRealRect& Window, TCancel* Cancel);
  // Set is about to leave the tree: ForgetActive hears of it and the group
  // layer forgets it.
  void SetGoes(TFilledArea& Set);

  // Any child visible; without children, its own flag (visible from the
  // start, then as SetVisible left it).
  bool IsVisible() const override;
  // Always true.
  bool IsLoaded() const override;
  bool IsShown() const override;
  // Redraw thread. With children: the canvas's pending lines go out, every
  // child draws, the canvas's pen is applied again; a visible set that is
  // not loaded yet has NeedLoad told (once until the GUI thread clears
  // LoadQueued). Without children: nothing.
  void Draw(TRealCanvas& Canvas) override;
  // 21 visible and loaded, 23 visible and not loaded, 22 hidden and loaded,
  // 24 hidden and not loaded; loaded when a directory group has a loaded set
  // or a direct set is loaded.
  int GetImageIndex() const override;
  std::uint32_t GetTypeMask() override;
  // Every set of every directory group and every direct set, the children
  // from the last to the first, as TFilledAreasGroup::Unload does; then the
  // owner recomputes its extent.
  void Unload() override;
  // The character with code 1.
  std::string GetSortName() const override;
  // The view's manager window rebuilds its rows (RefillWindow).
  void FillWindowList() override;

  // Told when the sets shown by the view's manager window changed (set by
  // the view's part while its window is open; none: nothing to tell).
  std::function<void()> RefillWindow;
  // Told before a set leaves the tree, so that the view forgets it as its
  // active layer (set by the view; none: nothing to tell).
  std::function<void(TWarstwaOgolna&)> ForgetActive;
  // Told on the redraw thread when a visible set is not loaded yet (set by
  // the view: it loads the sets its window needs on the GUI thread and
  // redraws). LoadQueued stays set until the GUI thread clears it.
  std::function<void()> NeedLoad;
  std::atomic<bool> LoadQueued{false};

  // The open legends, in the order they were opened.
  std::vector<std::unique_ptr<TLegend>> Legends;

 private:
  // Whether a visible set under this group layer is not loaded yet. Redraw
  // thread, under the children locks.
  bool AnyVisibleNotLoaded() const;

  // The sets LoadVisibleInWindow has loaded (GUI thread).
  std::unordered_set<const TFilledArea*> loadedForDrawing_;
};
