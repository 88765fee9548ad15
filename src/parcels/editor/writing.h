// Writing a closed edit set of the parcel editor into the base: the
// parcels deleted in the editor archived, the new ones added and the edited
// ones rewritten, each with the ring closing traced for it, all through the
// parcels service without its lock test (the editor holds the name locks of
// the edit set itself), under the lock manager's guard and the base's write
// transaction, both released in reverse on every way out. The records are
// stamped with the view's active survey document. When everything went in,
// the group's loaded connections are brought into line with the new rings,
// the edit set released (every name lock given back) and editing ended.
//
// A failure stops the write at the parcel at fault: its number and the
// service's message are said in a stop box captioned "Błąd", and editing
// goes on with the edit set, its states and every name lock. The parcels
// written before stay written: a deleted one becomes discarded (4), a new
// or edited one stays in the edit set as a parcel of the base (state 1, its
// new record number, extent and modification date), so that the next close
// traces the same rings and rewrites only what was not written (an unchanged
// parcel is left as it is by the service). An edited parcel whose stored
// record cannot be read fails in the same way. An exception thrown meanwhile
// is said as a failure of the parcel being written; only the guard and the
// transaction are released.
//
// Threads: GUI thread only. The group's loaded lists are changed under the
// group's model lock held exclusively. The caller owns the closing data,
// which is only read; it holds indices into the group's lists.
#pragma once

#include <functional>
#include <string>

class TETObject;
struct TCloseData;

// Called with a parcel's number just before that parcel is archived, added
// or rewritten; an exception it raises is handled as one the write raised
// (the tests' way of making a write throw). Empty in the program.
extern std::function<void(const std::string& Number)> BeforeLotWrite;

// True when every parcel was written, the connections updated and editing
// ended; false after a failure said (editing on, nothing released).
bool WriteClosedLots(TETObject& Editor, const TCloseData& Data);
