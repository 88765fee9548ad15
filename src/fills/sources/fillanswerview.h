// The environment of an interface answer's reading over a cadastral view
// (TViewAnswerEnv): the parcel base chosen at the start with its loaded
// parcels, another base opened read-only for the answer, the record filter
// plug-ins chosen in the filter choice window, the view's open objects
// databases and the manager's interface entries (TFillInterfaceEntry).
// Messages go to message boxes.
//
// GUI thread only. The environment does not own the view, the chosen base
// or the entries, which outlive one reading; a base it opens is closed when
// the reading lets it go.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fills/sources/fillanswer.h"

class TFilterDescr;
class TLotsDB;
class TNTvView;
class TObjectDatabase;
class TObjectFillSinkI;
class TObjectsI;

// One outside hatching interface of the manager's source list: a
// configured return interface (parcels) or an interface line of type 5 of an
// open objects database.
struct TFillInterfaceEntry {
  bool Object = false;
  // The entry's text in the list (the interface's name, the line's first
  // field).
  std::string Name;
  std::string Program;
  // "Filtrowanie odpowiedzi interfejsu zwrotnego dla działek".
  bool FilterLots = false;
  // "Wybór bazy działek przed wywołaniem interfejsu".
  bool ChooseBase = false;
  // The directory of an object interface's layer catalogue, which names
  // its objects database (the databases may be opened anew while the entry
  // is listed: the database itself is looked up when an answer comes), and
  // the catalogue's "IdBazy".
  std::string Directory;
  std::string DatabaseId;
};

// Appends to Entries an entry for each interface line of type 5 of the open
// objects databases of Objects (none while they are closed); compiled apart
// from the set's headers.
void AddObjectFillInterfaces(TObjectsI& Objects, std::vector<std::unique_ptr<TFillInterfaceEntry>>& Entries);
// The open objects database of Objects whose layer catalogue lies in
// Directory (null: none open there); compiled apart from the set's headers.
TObjectDatabase* FindObjectFillDatabase(TObjectsI& Objects, const std::string& Directory);

class TViewAnswerEnv : public TAnswerEnvI {
 public:
  // ChosenBase: the base chosen at the start (null: none). FindEntry: the
  // manager's entry of the name (null: not listed).
  TViewAnswerEnv(TNTvView& View, TLotsDB* ChosenBase,
                 std::function<const TFillInterfaceEntry*(const std::string&)> FindEntry);
  ~TViewAnswerEnv() override;

  void Say(const std::string& Text, const std::string& Caption, bool Stop) override;
  TAnswerLotsI* ChosenBase() override;
  bool OnlyLoadedLots() override;
  std::unique_ptr<TAnswerLotsI> OpenBase(const std::string& Directory, std::int32_t& Error) override;
  bool ChooseFilter(bool Objects, const std::string& Name, std::unique_ptr<TAnswerFilterI>& Filter) override;
  TObjectInterface ObjectInterface(const std::string& Name) override;
  bool FilterObjectAnswers() override;
  void FillObject(const std::string& Code, const std::string& Identifier, TAnswerFilterI* Filter,
                  std::int32_t ColourSlot, std::int32_t StyleSlot, TFilledArea& Set) override;

 private:
  TNTvView& view_;
  TLotsDB* chosen_;
  std::unique_ptr<TAnswerLotsI> chosenLots_;
  std::function<const TFillInterfaceEntry*(const std::string&)> findEntry_;
  TObjectDatabase* database_ = nullptr;
};

// An opened record filter plug-in (closed when freed) and its field mask.
class TAnswerRecordFilter : public TAnswerFilterI {
 public:
  // Opens Descr's record filter; Opened false when it refused.
  TAnswerRecordFilter(TFilterDescr& Descr, bool& Opened);
  ~TAnswerRecordFilter() override;
  TFilterDescr& Descr() const { return descr_; }
  std::uint32_t Mask() const { return mask_; }

 private:
  TFilterDescr& descr_;
  std::uint32_t mask_ = 0;
  bool open_ = false;
};

// Object Code and Identifier of Database filled into Sink (FillObjectAreas)
// through Filter when given; compiled apart from the set's headers.
void FillAnswerObject(TObjectDatabase& Database, const std::string& Code, const std::string& Identifier,
                      TAnswerRecordFilter* Filter, std::int32_t ColourSlot, std::int32_t StyleSlot,
                      TObjectFillSinkI& Sink);
