// The element information window of a cadastral view (TGrObjInfoOperat):
// the plain "Informacja" window with two buttons for the survey document
// recorded as the basis of the element's last change, "Operat - Informacja"
// (the document's information window) and "Uaktywnij operat" (the document
// made the active one of the view, so that later changes are stamped with
// it; done at once, whatever closes the window afterwards). Both stay
// disabled until SetOperat gives the window a service.
//
// MakeCadastralElementInfo is the program's element-information maker
// (view/tools/eleminfo.h): for a cadastral view it makes this window and,
// for an element with a survey-document identifier, fills row 6 "Podstawa
// zmian" with the document's designation.
//
// GUI thread only. Whoever makes the window owns it; it owns its controls.
// The survey-document service is the view's and outlives the window.
#pragma once

#include <cstdint>
#include <memory>

#include "cadbase/operats/operatfiles.h"
#include "objects/infownd.h"

class TOperatService;
class TTvView;

class TGrObjInfoOperat : public TGrObjInfo {
 public:
  // Made through platform::MakeForm; both buttons disabled.
  TGrObjInfoOperat();

  // Service given: both buttons enabled and Operats := Service; null
  // changes nothing.
  void SetOperat(TOperatService* Service);
  // The document's information window for OperatNumber and OperatRecord.
  void OperatInfoClick();
  // OperatNumber made the active survey document of the view.
  void OperatSetClick();

  platform::TButton* OperatInfo = nullptr;  // "Operat - Informacja"
  platform::TButton* OperatSet = nullptr;   // "Uaktywnij operat"
  TOperatService* Operats = nullptr;
  std::uint32_t OperatNumber = 0;
  TOperatRec OperatRecord;

 protected:
  // The rows fitted, then the three buttons in one line under them.
  void DoShow() override;

 private:
  void PlaceButtons();
};

// The window for an element of View whose survey-document identifier is
// Ident: a TGrObjInfoOperat for a cadastral view (row 6 and the buttons set
// up when Ident is not 0 and the document reads; a document that does not
// read shows its number, and the buttons stay disabled), null for a view of
// another kind.
std::unique_ptr<TGrObjInfo> MakeCadastralElementInfo(TTvView& View, std::uint32_t Ident);
// The same for a view whose survey-document service is Operats (null:
// none).
std::unique_ptr<TGrObjInfoOperat> MakeElementInfoWithOperat(TOperatService* Operats, std::uint32_t Ident);
