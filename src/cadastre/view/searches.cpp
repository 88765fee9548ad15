// The cadastral view's searches: a parcel, a point or control points by
// number or class among the loaded parcels and points of its groups, an
// area typed as coordinates, a sheet found by pointing, and the search
// through an outside search interface program, whose answer names parcels
// or points of the view's base or of another base.
//
// GUI thread only. An interface search keeps its answer file, its marker
// and its group in the view until the run window calls back; the run
// window deletes both exchange files itself (the query when the answer is
// complete, the answer after the callback, both on an abort or a failed
// start). The callback holds a weak hold on the view and the attach it was
// started at, so an answer that comes after the view went or after another
// set was attached is dropped without touching the groups.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/dialogs/searchlp.h"
#include "cadastre/dialogs/selectbase.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadastre/view/searchanswer.h"
#include "cadbase/database.h"
#include "cadbase/files/numbers.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "controls/smallwnd.h"
#include "foundation/errors.h"
#include "foundation/geometry/extent.h"
#include "foundation/text/numtext.h"
#include "interfaces/interfdescr.h"
#include "interfaces/protocol.h"
#include "interfaces/runwnd.h"
#include "layers/tree/layernode.h"
#include "layers/tree/layertree.h"
#include "objects/grobj.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "shell/document/coordinatewnd.h"
#include "view/markers/markers.h"
#include "view/sheets/sections.h"
#include "view/tools/pointtools.h"

namespace searches {
namespace {

using platform::MB_ICONERROR;
using platform::MB_ICONINFORMATION;
using platform::MB_OK;

constexpr char kSearchExt[] = ".nz";
constexpr unsigned kStop = MB_OK | MB_ICONERROR;
constexpr unsigned kInformation = MB_OK | MB_ICONINFORMATION;
constexpr std::size_t kMaxNumberText = 255;

// Text cut to at most Max bytes, never inside a UTF-8 letter.
std::string CutText(const std::string& Text, std::size_t Max) {
  if (Text.size() <= Max) return Text;
  std::size_t end = Max;
  while (end > 0 && (static_cast<unsigned char>(Text[end]) & 0xC0) == 0x80) --end;
  return Text.substr(0, end);
}

bool IsEmpty(const TExtent& E) { return E.MinX > E.MaxX || E.MinY > E.MaxY; }

void ShowExtent(TViewMarkerI& Marker, const std::string& Caption, const TExtent& Extent) {
  Marker.SetCaption(Caption);
  Marker.SetExtent(Extent.MinX, Extent.MinY, Extent.MaxX, Extent.MaxY);
  Marker.ZoomToExtent();
}

// Closes an external base and its service whatever happens.
struct TExternalBase {
  std::unique_ptr<TDataBase> Base;
  std::unique_ptr<TLotsService> Lots;
  std::unique_ptr<TPointsService> Points;
  ~TExternalBase() {
    Lots.reset();
    Points.reset();
    Base.reset();
  }
};

// Opens the answer's other base; the message of a failure under the
// caption of parcels or points. Null: not opened.
std::unique_ptr<TDataBase> OpenExternalBase(const std::string& Dir, std::uint16_t User, bool Points) {
  auto base = std::make_unique<TDataBase>(Dir, User, true, true, false, kDefaultLotNumberFormat,
                                          kDefaultPointNumberFormat);
  if (base->Error == 0) return base;
  const char* what = Points ? "punktów" : "działek";
  if (base->Error == 1003 || base->Error == 1004 || base->Error == kBaseErrFormat)
    platform::MessageBox("Nieodpowiedni format plików bazy",
                         std::string("Błąd podczas próby poszukiwania ") + what + " z zewnętrznej bazy", MB_OK);
  else
    platform::MessageBox(base->OpenFailure.empty() ? std::string("Błąd przy otwieraniu zewnętrznej bazy działek")
                                                   : "Błąd przy otwieraniu zewnętrznej bazy działek: " + base->OpenFailure,
                         std::string("Błąd podczas próby poszukiwania ") + what, MB_OK);
  return nullptr;
}

}  // namespace
}  // namespace searches

// --- The groups -----------------------------------------------------------------------------

TLotsBaseList TNTvView::SearchBases() const {
  std::vector<TLotsDB*> extra, contours;
  for (const TExtraLotsDB& e : extraBases_) extra.push_back(e.Group);
  for (const TExtraLotsDB& c : contourBases_) contours.push_back(c.Group);
  return LotsBaseList(mainGroup_, extra, contours);
}

bool TNTvView::HasGroup(const TLotsDB* Group) const {
  if (Group == nullptr) return false;
  for (const TLotsBaseEntry& entry : SearchBases())
    if (entry.Group == Group) return true;
  return false;
}

void TNTvView::JoinCategory(std::string& List, const std::string& Name) {
  if (!List.empty()) List += ",";
  List += Name;
}

// --- Parcels, points and control points by number or class ------------------------------------

void TNTvView::SearchLot(TViewMarkerI& Marker) {
  const TLotsBaseList bases = SearchBases();
  auto dialog = platform::MakeForm<TSearchLP>(bases);
  if (dialog->ShowModal() != platform::mrOk) return;
  const std::string typed = dialog->Name->Text();
  const std::string number = searches::CutText(typed, searches::kMaxNumberText);
  TExtent extent;
  ClearExtent(extent);
  bool found = false;
  if (TLotsDB* chosen = dialog->SelectedBase()) {
    found = chosen->MarkLot(Marker, number, extent);
  } else {
    for (const TLotsBaseEntry& entry : bases) {
      TExtent one;
      ClearExtent(one);
      if (entry.Group == nullptr || !entry.Group->MarkLot(Marker, number, one)) continue;
      found = true;
      UnionExtent(extent, one);
    }
  }
  if (!found) {
    platform::MessageBox("Działki nie znaleziono", "", searches::kInformation);
    return;
  }
  searches::ShowExtent(Marker, "Działka: " + typed, extent);
}

void TNTvView::SearchPoint(TViewMarkerI& Marker) {
  const TLotsBaseList bases = SearchBases();
  auto dialog = platform::MakeForm<TSearchLP>(bases);
  dialog->SetCaption(TSearchLP::kPointCaption);
  dialog->LabelTitle->SetCaption(TSearchLP::kPointLabel);
  if (dialog->ShowModal() != platform::mrOk) return;
  const std::string typed = dialog->Name->Text();
  const std::string number = searches::CutText(typed, searches::kMaxNumberText);
  bool found = false;
  if (TLotsDB* chosen = dialog->SelectedBase()) {
    found = chosen->MarkPoint(Marker, number);
  } else {
    for (const TLotsBaseEntry& entry : bases)
      if (entry.Group != nullptr && entry.Group->MarkPoint(Marker, number)) found = true;
  }
  if (!found) {
    platform::MessageBox("Punktu nie znaleziono", "", searches::kInformation);
    return;
  }
  Marker.SetCaption("Punkt: " + typed);
  Marker.ZoomToExtent();
}

void TNTvView::SearchControlPoints(TViewMarkerI& Marker) {
  const TLotsBaseList bases = SearchBases();
  auto dialog = platform::MakeForm<TSearchOsnowa>(bases);
  if (dialog->ShowModal() != platform::mrOk) return;
  const bool c1 = dialog->Cat1->Checked(), c2 = dialog->Cat2->Checked(), c3 = dialog->Cat3->Checked(),
             c4 = dialog->Cat4->Checked();
  bool found = false;
  if (TLotsDB* chosen = dialog->SelectedBase()) {
    found = chosen->MarkControlPoints(Marker, c1, c2, c3, c4);
  } else {
    for (const TLotsBaseEntry& entry : bases)
      if (entry.Group != nullptr && entry.Group->MarkControlPoints(Marker, c1, c2, c3, c4)) found = true;
  }
  if (!found) {
    platform::MessageBox("Punktów osnowy nie znaleziono", "", searches::kInformation);
    return;
  }
  std::string classes;
  if (c1) JoinCategory(classes, "I");
  if (c2) JoinCategory(classes, "II");
  if (c3) JoinCategory(classes, "III");
  if (c4) JoinCategory(classes, "pomiarowej");
  Marker.SetCaption("Punkty osnowy kategorii: " + classes);
  Marker.ZoomToExtent();
}

// --- The typed area and the sheet pick ----------------------------------------------------------

void TNTvView::ZoomToTypedArea(TRealRect& R) {
  R = TRealRect{};
  TPointsService* points = mainGroup_ != nullptr ? &mainGroup_->PointsService() : nullptr;
  auto dialog = platform::MakeForm<TCoordinateWnd>(MakeCoordinatePoints(points), "0", "0", "0", "0");
  if (dialog->ShowModal() != platform::mrOk) return;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  try {
    x1 = dialog->GetX1();
    y1 = dialog->GetY1();
    x2 = dialog->GetX2();
    y2 = dialog->GetY2();
  } catch (const EConvertError&) {
    platform::MessageBox("Niepoprawna wartość jednej ze współrzędnych", "", searches::kStop);
    return;
  }
  R = TRealRect{x1, y1, x2, y2};
  const int decimals = Settings().Decimals;
  if (TViewRectMarker* marker = RectMarker())
    marker->SetName("Obszar - X1: " + RealToStr(x1, decimals) + "  Y1: " + RealToStr(y1, decimals) +
                    "  X2: " + RealToStr(x2, decimals) + "  Y2: " + RealToStr(y2, decimals));
}

void TNTvView::PickSection(TRealRect& R) {
  StartWskPunktKrzyz(0, [this](TKrzyz* Tool) { return SectionPicked(Tool); }, "Wskaż sekcje");
  R = TRealRect{};
}

bool TNTvView::SectionPicked(TKrzyz* Tool) {
  auto* pointer = dynamic_cast<TWskPunktKrzyz*>(Tool);
  TSections* sections = SheetSections();
  std::string name;
  // A set without zone and sheet file answers an empty name outside its
  // named areas: no sheet either.
  if (pointer == nullptr || sections == nullptr || !sections->GetSectionName(pointer->X, pointer->Y, 0, name) ||
      name.empty()) {
    platform::MessageBox("Błędne wskazanie", "", searches::kStop);
    return true;
  }
  if (!TInputWnd::ExecuteOk("Ustal obszar", "Podaj godło", name)) return false;
  TExtent extent;
  if (!sections->GetSectionExtent(name, extent)) {
    platform::MessageBox("Nieznany identyfikator obszaru", "", searches::kStop);
    return false;
  }
  if (TViewRectMarker* marker = RectMarker()) {
    marker->SetName("Sekcja: " + name);
    marker->SetRect(RealRect(extent.MinX, extent.MinY, extent.MaxX, extent.MaxY));
  }
  return true;
}

// --- The search interface ---------------------------------------------------------------------

void TNTvView::SearchByInterface(TViewMarkerI& Marker) {
  auto dialog = platform::MakeForm<TSelDBWnd>();
  dialog->SetCaption(TSelDBWnd::kInterfaceCaption);
  for (const auto& descr : Settings().OtherInterfaceList)
    if (descr != nullptr && (descr->Kind & TInterfaceDescr::kSearch) != 0)
      dialog->List->Items().Add(descr->Name, descr.get());
  if (dialog->ShowModal() != platform::mrOk) return;
  const auto* chosen = static_cast<const TInterfaceDescr*>(dialog->SelectedObject());
  if (dialog->SelectedIndex() < 0 || chosen == nullptr) {
    platform::MessageBox("Żaden interfejs nie został wybrany", "", searches::kStop);
    return;
  }
  // The descriptor is the settings record's: what the run needs is copied
  // before anything else is shown.
  const std::string name = chosen->Name;
  const std::string program = chosen->Program;
  TLotsDB* group = mainGroup_;
  if (chosen->ChooseParcelBase) {
    auto bases = platform::MakeForm<TSelectLotsToFillWnd>(SearchBases());
    if (bases->ShowModal() != platform::mrOk || bases->SelectedBase() == nullptr) return;
    group = bases->SelectedBase();
  }
  // Without a parcels group the view's own interface keys serve; the
  // answer's handlers then say that no base is open.
  const std::string directory = group != nullptr ? group->InterfaceDirectory() : interfaceDir_;
  const std::string id = group != nullptr ? group->InterfaceId() : interfaceBaseId_;

  TExchangeFiles files;
  if (!CreateExchangeFiles(searches::kSearchExt, files) ||
      !WriteExchangeFile(files.Query, QueryFrame(kSearchQueryHeader, files.Answer, {DataLine(directory)}))) {
    EraseExchangeFile(files.Query);
    EraseExchangeFile(files.Answer);
    platform::MessageBox(kCannotCreateExchangeText, "Błąd", searches::kStop);
    return;
  }
  search_ = TInterfaceSearch{files.Answer, &Marker, group, attaches_};
  const std::weak_ptr<bool> alive = alive_;
  const std::uint64_t attach = attaches_;
  auto* run = CreateRunWnd<TInterfaceFRunWnd>(
      platform::ApplicationForms(), files.Query, files.Answer, name, program, id,
      [this, alive, attach, answer = files.Answer](const std::string&) {
        // The view may be gone: only its hold tells.
        if (alive.expired()) return;
        ReadSearchAnswer(attach, answer);
      },
      nullptr);
  run->RunProgram();
}

void TNTvView::ReadSearchAnswer(std::uint64_t Attach, const std::string& AnswerFile) {
  // An answer of an earlier attach, or of an earlier search, or whose group
  // went meanwhile, concerns nothing the view shows now.
  if (Attach != attaches_ || search_.Attach != Attach || search_.Marker == nullptr ||
      search_.AnswerFile != AnswerFile)
    return;
  if (search_.Group != nullptr && !HasGroup(search_.Group)) {
    search_ = TInterfaceSearch{};
    return;
  }
  // Whatever happens below, this search is over; the run window deletes the
  // file after this call, so nothing may escape from here.
  try {
    TSearchAnswer answer;
    switch (ReadSearchAnswerFile(AnswerFile, answer)) {
      case TSearchAnswerRead::CannotOpen:
        platform::MessageBox("Nie można otworzyć zbioru odpowiedzi", "Błąd", searches::kStop);
        break;
      case TSearchAnswerRead::Malformed:
        platform::MessageBox("Błąd w strukturze pliku odpowiedzi", "", searches::kStop);
        break;
      case TSearchAnswerRead::Read:
        switch (answer.Type) {
          case 1:
          case 11: SearchLotsInCurrentDB(answer); break;
          case 2:
          case 12: SearchLotsInExternalDB(answer); break;
          case 13: SearchPointsInCurrentDB(answer); break;
          case 14: SearchPointsInExternalDB(answer); break;
          default: platform::MessageBox("Nieznany typ odpowiedzi programu interfejsu", "", searches::kStop); break;
        }
        break;
    }
  } catch (...) {
    platform::MessageBox("Błąd w strukturze pliku odpowiedzi", "", searches::kStop);
  }
  search_ = TInterfaceSearch{};
}

bool TNTvView::SearchLotsInCurrentDB(const TSearchAnswer& Answer) {
  TLotsDB* group = search_.Group;
  if (group == nullptr) {
    platform::MessageBox("Baza działek nie została otwarta i nie można wyszukać działek z aktualnej bazy", "",
                         searches::kStop);
    return false;
  }
  if (!ShowSearchResults(Answer, &group->LotsService(), nullptr, &group->Service(), group->NumberTextLayer()))
    platform::MessageBox("Żadnych działek nie znaleziono", "", searches::kStop);
  return true;
}

bool TNTvView::SearchPointsInCurrentDB(const TSearchAnswer& Answer) {
  TLotsDB* group = search_.Group;
  if (group == nullptr) {
    platform::MessageBox("Baza działek nie została otwarta i nie można wyszukać punktów z aktualnej bazy", "",
                         searches::kStop);
    return false;
  }
  if (!ShowSearchResults(Answer, nullptr, &group->PointsService(), &group->Service(), nullptr))
    platform::MessageBox("Żadnych punktów nie znaleziono", "", searches::kStop);
  return true;
}

bool TNTvView::SearchLotsInExternalDB(const TSearchAnswer& Answer) {
  searches::TExternalBase external;
  external.Base = searches::OpenExternalBase(Answer.ExternalDir, UserNumber(), false);
  if (!external.Base) return false;
  external.Lots = std::make_unique<TLotsService>(*external.Base);
  if (!ShowSearchResults(Answer, external.Lots.get(), nullptr, nullptr, nullptr))
    platform::MessageBox("Żadnych działek nie znaleziono", "", searches::kStop);
  return true;
}

bool TNTvView::SearchPointsInExternalDB(const TSearchAnswer& Answer) {
  searches::TExternalBase external;
  external.Base = searches::OpenExternalBase(Answer.ExternalDir, UserNumber(), true);
  if (!external.Base) return false;
  external.Points = std::make_unique<TPointsService>(*external.Base);
  if (!ShowSearchResults(Answer, nullptr, external.Points.get(), nullptr, nullptr))
    platform::MessageBox("Żadnych punktów nie znaleziono", "", searches::kStop);
  return true;
}

bool TNTvView::ShowSearchResults(const TSearchAnswer& Answer, TLotsService* Lots, TPointsService* Points,
                                 TDataBaseService* Loading, TWarstwa* NumberTexts) {
  TViewMarkerI& marker = *search_.Marker;
  TExtent extent;
  ClearExtent(extent);
  // A parcel of the base marked at its parcel point, the extent grown by
  // its ring's.
  const auto markLot = [&](const std::string& Number) {
    TLotClass lot;
    if (!Lots->FindLotEx(Number, lot, true)) return;
    marker.AddPoint(lot.Rec.X, lot.Rec.Y);
    UnionExtent(extent, lot.Rec.Extent);
  };
  for (const std::string& number : Answer.Items) {
    if (Lots != nullptr) {
      if (Loading == nullptr) {
        markLot(number);
        continue;
      }
      const bool table = Loading->LoadedLots != nullptr;
      if (!table && NumberTexts == nullptr) break;
      const std::int32_t recNo = Lots->FindLot(number);
      if (table && recNo > 0 && recNo < Loading->LoadedLotsLength && Loading->LoadedLots->Get(recNo) != 0) {
        markLot(number);
      } else if (NumberTexts != nullptr) {
        TSearchHit hit;
        TSearchHitGuard guard(hit);
        SearchTextPattern(number, *NumberTexts, hit);
        if (hit.Sublayer == nullptr || hit.Object == nullptr) continue;
        const TRealPoint at = hit.Object->GetStartPoint();
        marker.AddPoint(at.X, at.Y);
        ExtentAddPoint(extent, at.X, at.Y);
      }
    } else if (Points != nullptr) {
      if (Loading != nullptr) {
        if (Loading->PointMap == nullptr) break;
        std::string key;
        if (!FormatNumberFieldEx(number, Loading->DataBase.PointFormat, key)) continue;
        const std::int32_t recNo = Points->FindPoint(key);
        if (recNo <= 0 || recNo >= Loading->PointMapLength || Loading->PointMap->Get(recNo) == -1) continue;
      }
      TPointGClass point;
      if (!Points->FindPointEx(number, point, true)) continue;
      marker.AddPoint(point.Rec.X, point.Rec.Y);
      ExtentAddPoint(extent, point.Rec.X, point.Rec.Y);
    }
  }
  if (searches::IsEmpty(extent)) return false;
  searches::ShowExtent(marker, "Interfejs szukający", extent);
  return true;
}
