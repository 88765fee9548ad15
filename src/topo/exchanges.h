// The objects windows' and manager's exchanges with outside interface
// programs: the object query (interface kind 0, files ".n", the answer
// shown in the answer window), the notification of an object (kind 3,
// ".ip", nothing read back), the approval of a change (kind 2, ".ip",
// waited for) and the numbering of a saved object (kind 4, ".ik", answered
// in the query file itself). The file contents are written by the
// functions of topo/store/objexchange.h; the files are created exclusively
// in the temporary folder (interfaces/protocol.h) and run through the run
// windows of interfaces/runwnd.h, which remove the query file when the
// program is done; the answer window removes the answer file after reading
// it.
//
// GUI thread only. The run windows belong to the program's forms and free
// themselves when their exchange ends; nothing here is kept between calls.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "foundation/geometry/realgeom.h"
#include "topo/store/objexchange.h"

class TObjectDatabase;
struct TInterfaceODescr;

// The interface argument of a program run for Database: the objects
// interface directory of its catalogue (absolute, ending with a
// separator), empty when the catalogue has none (the run window then passes
// the document's interface identifier). The catalogue directory on line 3
// of the queries is written the same way.
std::string ObjectInterfaceArgument(const TObjectDatabase& Database);
// The catalogue directory of Database as programs and libraries are told
// it: absolute, without the account mark, ending with a separator.
std::string CatalogueDirectory(TObjectDatabase& Database);

// The object query of the information window for Record: refused with
// "Obiekt nie posiada identyfikatora" without an identifier and with "Brak
// programu interfejsu dla tego obiektu" without a kind-0 interface (stop
// icon, empty caption); a file that cannot be made or written says
// "Nie można utworzyć pliku - zapytania lub odpowiedzi" (caption "Błąd")
// and runs nothing. Otherwise the program runs and its answer is shown.
void RunObjectQuery(TObjectDatabase& Database, const TObjectRecord& Record);

// Tells every kind-3 interface of Record, in file order, about the object.
// With ShowError, a record without any says "Brak programu interfejsu". A
// query file that cannot be made says "Nie można utworzyć pliku zapytania"
// (caption "Błąd") and skips the remaining interfaces.
void NotifyObjectInterfaces(TObjectDatabase& Database, const TObjectRecord& Record, bool ShowError);

// The approval query of a change (kind 2) through Interface, an entry of
// Database: the record block of Block (the record before a change in
// Block.Previous; its numbers with the active document's decimals, whatever
// Block.Decimals says) and the operation. The program runs with its window
// shown and the call waits until its run window closes. True only when the
// answer's first line begins with 100; a file that cannot be made says "Nie
// można utworzyć pliku - zapytania lub odpowiedzi", an answer that cannot be
// opened "Nie można otworzyć zbioru odpowiedzi" (caption "Błąd"), each
// refusing the change. Both files are gone when it returns.
bool RunApprovalQuery(TObjectDatabase& Database, const TInterfaceODescr& Interface, const TObjectRecord& Record,
                      const TObjectRecordBlock& Block, TApprovalOperation Operation);

// The numbering query (kind 4, a program) through Interface, an entry of
// Database, for Record: NewObject when no object is active, the identifier
// typed so far and the start point of the object's first element (none:
// "0 0"). The query file is also the answer file; the program runs
// minimised and the call returns at once, *Running set until the run
// window is freed. When the program is done OnAnswer gets its answer; an
// answer that cannot be opened says "Nie można otworzyć zbioru odpowiedzi",
// one whose first two lines cannot be read "Niepoprawna struktura pliku
// odpowiedzi" (caption "Błąd"), without OnAnswer; the file is erased
// afterwards. A query file that cannot be made or written says "Nie można
// utworzyć pliku - zapytania" (caption "Błąd"), runs nothing and answers
// false. OnAnswer must stay callable while *Running is set.
bool RunNumberingQuery(TObjectDatabase& Database, const TInterfaceODescr& Interface, const TObjectRecord& Record,
                       bool NewObject, const std::string& Identifier, const std::optional<TRealPoint>& StartPoint,
                       std::function<void(const TNumberingAnswer&)> OnAnswer, bool* Running);

// The marking query (kind 1) to Program, an interface of Database: "0 0",
// the answer path, Database's catalogue directory, "**". The program runs
// shown normally and the call returns at once; when it is done OnAnswer
// gets the answer file's path (the run window erases the file afterwards).
// OnAnswer is kept by the run window and destroyed with it, however the
// run ends (answer, abort, a program that could not start). A file that
// cannot be made or written says "Nie można utworzyć pliku - zapytania lub
// odpowiedzi" (caption "Błąd"), runs nothing and answers false.
bool RunMarkingQuery(TObjectDatabase& Database, const std::string& Program,
                     std::function<void(const std::string& AnswerPath)> OnAnswer);
