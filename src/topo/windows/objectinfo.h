// The object information window "Informacja o obiekcie" (TObjectInfoWnd):
// the stored description of the active object of an objects manager (code,
// description name, base type, identifier, object type, who changed it last
// and when, how it was acquired), its computed length, area and volume, and
// its attribute values. Its buttons hand the object to the query program of
// the code ("Interfejs 1") and to its notification programs ("Interfejs 2"),
// and sum the labels of the object's elements ("Etykiety") into the window
// "Etykiety elementów obiektu" (TAttrInfoWnd).
//
// TObjectInfoWindow is the information-window neighbour an objects manager
// is given (topo/manager/neighbours.h): its Show makes the window, shows it
// modally and frees it.
//
// GUI thread only. The windows do not own the database, its catalogue or the
// manager's element list they are given, which outlive them; they copy the
// record and the description. Whoever makes a window owns it; it owns its
// controls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/forms/forms.h"
#include "topo/manager/neighbours.h"
#include "topo/store/dictlines.h"
#include "topo/store/objrecords.h"

class TWarstwaOgolna;
namespace platform {
class TBitBtn;
class TButton;
class TLabel;
class TListBox;
}  // namespace platform

// The kinds of a label total.
enum class TPrefLabelKind : std::uint8_t { Sum = 1, Text = 2, Count = 3 };

// The priority of a label number without a definition: after every defined
// one.
inline constexpr std::int32_t kUndefinedLabelPriority = 65535;

// One row of the labels window: the total of one label code over the
// elements of an object (numbers summed, symbols counted), or one element's
// text.
struct TPrefLabel {
  // Sum and Count: the label code; Text: the label code, ": " and the text.
  std::string Text;
  TPrefLabelKind Kind = TPrefLabelKind::Sum;
  double Sum = 0;
  std::int32_t Count = 0;
  std::int32_t Priority = 0;
};

// The label totals of the elements among Parts (sub-objects and label 0 left
// out) of an object of Code: each element's value is read from Catalogue by
// layer number and identifier; its label's definition is looked up in
// Labels by (Code, label number), and a label without one is named by its
// number with the priority kUndefinedLabelPriority. Rows in ascending
// priority, those of one priority in the order they were first met.
std::vector<TPrefLabel> SumElementLabels(const std::vector<std::unique_ptr<TRecShowC>>& Parts,
                                         const std::string& Code, const std::vector<TRecCodeAttrC>& Labels,
                                         TWarstwaOgolna& Catalogue);
// The line of a row in the labels window (sums with Decimals).
std::string PrefLabelLine(const TPrefLabel& Label, int Decimals);

// The summed numeric values (lengths) of the elements among Parts, read
// from Catalogue; sub-objects, texts and elements not found add nothing.
double PartsLineLength(const std::vector<std::unique_ptr<TRecShowC>>& Parts, TWarstwaOgolna& Catalogue);

// "Pozyskanie:" of a source byte.
std::string ObjectSourceText(std::uint8_t Source);

// The message of "Etykiety" when the database has no label definitions.
inline constexpr char kNoLabelsText[] = "Brak pliku z definicją etykiet";

// "Etykiety elementów obiektu": one line per label total, and OK.
class TAttrInfoWnd : public platform::TForm {
 public:
  TAttrInfoWnd(const std::vector<TPrefLabel>& Labels, int Decimals);

  platform::TListBox* List = nullptr;
  platform::TBitBtn* OkBtn = nullptr;
};

class TObjectInfoWnd : public platform::TForm {
 public:
  // Parts: the manager's element list of the active object.
  TObjectInfoWnd(TObjectDatabase& Database, const TObjectRecord& Record, const TRecDescrC& Description,
                 const std::vector<std::unique_ptr<TRecShowC>>& Parts);

  platform::TLabel* Code = nullptr;
  platform::TLabel* Name = nullptr;
  platform::TLabel* DBType = nullptr;
  platform::TLabel* ID = nullptr;
  platform::TLabel* ObjType = nullptr;
  platform::TLabel* User = nullptr;
  platform::TLabel* CreateDate = nullptr;
  platform::TLabel* ModificationDate = nullptr;
  platform::TLabel* From = nullptr;
  platform::TLabel* Length = nullptr;
  // Hidden unless the object is an area object; Volume only with a volume
  // kind.
  platform::TLabel* AreaTxt = nullptr;
  platform::TLabel* Area = nullptr;
  platform::TLabel* VolumeTxt = nullptr;
  platform::TLabel* Volume = nullptr;
  // The attribute rows (hidden as the field type says).
  platform::TLabel* LabelAttr[3] = {nullptr, nullptr, nullptr};
  platform::TLabel* Attr[3] = {nullptr, nullptr, nullptr};
  platform::TBitBtn* OkBtn = nullptr;
  platform::TButton* Button1 = nullptr;  // "Interfejs 1"
  platform::TButton* Button2 = nullptr;  // "Interfejs 2"
  platform::TButton* Button3 = nullptr;  // "Etykiety"

  // The object query of the kept record.
  void Button1Click();
  // The object's notification programs, with error messages.
  void Button2Click();
  // The labels window, or kNoLabelsText without label definitions.
  void Button3Click();

 private:
  TObjectDatabase& database_;
  TObjectRecord record_;
  const std::vector<std::unique_ptr<TRecShowC>>& parts_;
  int decimals_;
};

// The information-window neighbour of an objects manager.
class TObjectInfoWindow final : public TObjectInfoWindowI {
 public:
  void Show(const std::vector<std::unique_ptr<TRecShowC>>& Parts, const TRecDescrC& Description,
            const TObjectRecord& Record, TObjectDatabase& Database) override;
};
