// The survey-document base of a database set and its service: opens (and
// makes, or indexes anew) Operat.dat and Operat.idx in the set's directory,
// reads documents, keeps the active document (the one newly written
// records are stamped with), turns document numbers into reference texts
// and back, adds a document a reference text names, and exports the
// document list as text. The layouts are in operatfiles.h.
//
// Sharing. Several workstations use one base through the record engine's
// byte-range locks. Both files are bound to a lock anchor, a second open of
// Operat.dat: each sequence of index and data operations runs between
// LockFiles and UnlockFiles (shared to read, exclusive to write; the index
// first). A single record read takes the engine's own shared lock.
//
// Making a missing base. The two new files are made under temporary names
// in the directory and put in place only while no Operat.dat exists, so
// that of two workstations opening a new directory at once one makes the
// base and the other opens it (it never empties the first's). While the new
// Operat.dat takes its name its maker holds it open exclusively, until the
// index is in place too: nobody opens or indexes a base whose index is not
// there yet. A missing index is built from the data file held exclusively
// into a temporary file, which takes the name Operat.idx only when the pass
// has gone through; a failed pass leaves no index behind. A data file this
// workstation may only read is not indexed (the pass writes its header):
// the opening fails and the file stays as it was. A base with both files
// opens even when either can only be read (ReadOnly); the service adds
// nothing to it. An open that meets another workstation in the middle of
// such a step (a file held exclusively, a base just put in place) tries
// again for a short while.
//
// The windows above this service (the survey-document window, the document
// information window, the main window's panel) and the user's messages are
// reached through TOperatHooks; each hook does nothing when empty (the
// messages: the platform's message box), so without a window hook
// ChooseOperat shows nothing and only settles the active document to 0.
// The cadastral view gives the windows of src/cadastre/operats/.
//
// One thread (the GUI thread) uses a service; the record engine it drives
// has no guard of its own. The service owns its three file descriptors; the
// hooks belong to whoever gave them (the service keeps copies).
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "cadbase/maintenance/basemessages.h"
#include "cadbase/operats/operatfiles.h"
#include "foundation/containers/object.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"

class TOperatService;
class TProgressWnd;

// What the service asks of the windows and people above it.
struct TOperatHooks {
  // ChooseOperat: the survey-document window, shown modally for the service.
  std::function<void(TOperatService& Service)> ChooseWindow;
  // ShowOperatInfo: the document-information window, shown modally.
  std::function<void(TOperatService& Service, std::int32_t Number, const TOperatRec& Record)> InfoWindow;
  // Sets the caption of the main window's panel "ActiveOperat".
  std::function<void(const std::string& Caption)> ActiveCaption;
  // Shows a message (stop icon, empty caption); empty: the platform's box.
  TBaseMessageBox MessageBox;
  // Told of a progress window when it is shown and after every change of its
  // position or caption.
  std::function<void(TProgressWnd& Window)> Progress;
  // Called when the files of a new base are made, just before they take
  // their names (tests play another workstation there).
  std::function<void()> BeforeNewBasePlaced;
};

class TOperatService : public TObject {
public:
  // Closed.
  explicit TOperatService(TOperatHooks Hooks = {});
  // Closes the base when open.
  ~TOperatService() override;
  TOperatService(const TOperatService&) = delete;
  TOperatService& operator=(const TOperatService&) = delete;

  // Opens the base in Directory, making it (with the directory and every
  // missing folder above it) when Operat.dat is missing, or indexing it
  // anew when only Operat.idx is; switches the engine's multi-user locking
  // on for the whole program. On a failure a message is shown and the
  // service stays closed. An open base is closed first; Active := -1.
  void Open(const std::string& Directory);
  // When open: closes the index, the data file and the anchor.
  void Close();

  // One sequence of operations over Operat.idx and Operat.dat, shared
  // (false) or exclusive (true); UnlockFiles releases them in the same
  // order and answers false when a release reported a failure (a write the
  // sequence kept back, a page of the index or a header that could not be
  // written), the sequence released all the same.
  void LockFiles(bool Write);
  bool UnlockFiles(bool Write);

  // Writes the caption of the panel "ActiveOperat": "<brak aktywnego
  // operatu>", or the active document's designation when the base is open,
  // Active > 0 and that record reads.
  void RefreshActiveCaption();
  // When open: the survey-document window; an active document not chosen
  // yet (-1) is settled to none (0) then.
  void ChooseOperat();
  // 0 when closed; else the active document, asking for it first (the
  // survey-document window) when none was chosen since the opening.
  std::int32_t GetActiveOperat();
  // When open: Active := Number, then the caption.
  void SetActiveOperat(std::int32_t Number);
  // Reads document Number; false when closed, Number < 1, the engine
  // reports an error, or the record is a free one (no document). A record
  // another workstation holds reads with Status 2.
  bool ReadOperat(std::int32_t Number, TOperatRec& Record);
  // The document-information window for Record, or, without one, for the
  // document read (nothing when it cannot be read).
  void ShowOperatInfo(std::int32_t Number, const TOperatRec* Record = nullptr);

  // The reference text of document Number; "_" when closed, Number < 1 or
  // the record does not read.
  std::string OperatRefText(std::int32_t Number);
  // 0 for a malformed text or a closed base, -1 when no document of that
  // kind and designation is stored (or the index cannot be searched), else
  // its number. Takes no sequence of its own: a caller that needs one holds
  // it.
  std::int32_t FindOperatByRef(const std::string& Ref);
  // As FindOperatByRef, in an exclusive sequence of its own, adding a
  // document (empty description and remarks) when none is stored. 0 with
  // the message "Błąd podczas zapisu na dysk" when adding failed: the
  // record could not be written, or its key could not be added or written
  // (the record is freed again then, inside the same sequence), so a
  // number answered always names a document its key finds. 0 with that
  // message also when the sequence could not be ended (its header or flush
  // or release failed): a document added then stays, for other
  // workstations may have found it already. A read-only base is searched
  // in a shared sequence; a document it lacks is not added (0, the
  // message) and nothing is written.
  std::int32_t FindOrAddOperatByRef(const std::string& Ref);

  // Adding and changing a document from the survey-document window.
  enum class TOperatWrite { Done, Duplicate, Failed };
  // Adds Record (Status 0) in an exclusive sequence of its own unless a
  // document of its kind and designation is stored (Duplicate, nothing
  // written); Number := the new document's number. Every step is checked:
  // a record whose key could not be added or written is freed again, and
  // the answer is Failed with Number 0 and nothing stored. Failed also on a
  // closed or read-only base.
  TOperatWrite AddDocument(const TOperatRec& Record, std::int32_t& Number);
  // Writes Record over document Number, stored under OldKey, and moves its
  // key to the one of Record (also when the two are equal) in an exclusive
  // sequence of its own. Duplicate when another document has the new key
  // (nothing written). Every step is checked; on a failure the old key and
  // the old record are put back and the answer is Failed.
  TOperatWrite ModifyDocument(std::int32_t Number, const std::string& OldKey, const TOperatRec& Record);

  // Writes the documents of the kinds given (1 to 5) to the text file
  // FileName (code page 1250, lines ending in CR LF), kind by kind in index
  // order, each kind under the lines "****", its name and "**". A file that
  // cannot be made gives the message "Nie można utworzyć pliku: <name>" and
  // nothing else. A record or key that cannot be read, or a line that
  // cannot be written, raises Exception("Błąd podczas eksportu") once the
  // sequence is released and the file closed (the lines written stay).
  // Nothing when closed.
  void ExportOperats(const std::string& FileName, const std::set<int>& Kinds);

  // The data file's record count, the header included (the maximum of
  // progress bars).
  std::int32_t RecordCount() const { return FileLen(Data); }
  // The directory the base was opened in, ending with a separator.
  const std::string& Directory() const { return Directory_; }

  bool Opened = false;
  // Either file could be opened for reading only.
  bool ReadOnly = false;
  // -1 not chosen since the opening, 0 none, else a document's number.
  std::int32_t Active = -1;
  // The lock anchor, Operat.dat bound to it and Operat.idx bound to it.
  TDataFile Anchor;
  TDataFile Data;
  TIndexFile Index;

private:
  enum class TStep { Done, Failed, Busy };
  TStep TryOpen(std::string& BusyMessage);
  TStep CreateBase(std::string& BusyMessage);
  TStep IndexBase(std::string& BusyMessage);
  TStep RunIndexPass(TDataFile& File, TIndexFile& NewIndex);
  TStep OpenFiles(std::string& BusyMessage);
  void CloseFiles();
  // FindOrAddOperatByRef in a base that can only be read.
  std::int32_t FindInReadOnlyBase(const std::string& Ref);
  // Adds a new document and its key inside the caller's exclusive
  // sequence; its number, or 0 with nothing stored.
  std::int32_t AddOperat(const TOperatRec& Record, std::string& Key);
  // One exclusive sequence over both files: Key found (Existing, Number its
  // record), else Record added under it. Done, or Failed with Number 0 and
  // nothing kept of the new document when a key or the end of the sequence
  // could not be written (the end's failure after the data file's release
  // takes nothing back).
  TOperatWrite FindOrAddUnderHolds(const TOperatRec& Record, const std::string& Key, std::int32_t& Number,
                                   bool& Existing);
  // The key moves of ModifyDocument inside its exclusive sequence.
  TOperatWrite RewriteOperat(std::int32_t Number, const std::string& OldKey, const std::string& NewKey,
                             const TOperatRec& Record, std::uint8_t* OldBytes, bool& Changed);
  // Takes away again a document whose key could not be written, inside the
  // add's sequence: the index's hold ended, the data file's still open.
  // The record is freed only once its key is known to be gone from the
  // file; otherwise it stays in use (a key left in the file never names a
  // free record).
  void RemoveOperat(std::int32_t Number, std::string Key);
  void ShowError(const std::string& Text);
  void ShowProgress(TProgressWnd& Window);
  std::string PathOf(const char* Name) const;

  TOperatHooks Hooks_;
  std::string Directory_;
};
