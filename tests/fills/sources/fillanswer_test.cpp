// The answers of outside hatching interfaces read into sets: one table of
// answer files against the set made or the message shown, over a fake
// environment (a parcels base of three parcels, objects that are found when
// their identifier begins with "O", a filter choice that can be cancelled).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fills/layers/filledarea.h"
#include "fills/sources/fillanswer.h"
#include "foundation/text/numtext.h"
#include "platform/files/codepage.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace fillanswer_test {

// A parcel's square of side 1 at northing X, easting Y.
std::vector<TFillPoint> Square(double X, double Y) { return {{Y, X}, {Y + 1, X}, {Y + 1, X + 1}, {Y, X + 1}}; }

class TFakeFilter : public TAnswerFilterI {
 public:
  explicit TFakeFilter(int& Open) : open_(Open) { ++open_; }
  ~TFakeFilter() override { --open_; }

 private:
  int& open_;
};

class TFakeLots : public TAnswerLotsI {
 public:
  bool AnyLoaded() override { return !Loaded.empty(); }
  bool IsLoaded(const std::string& Number) override { return Loaded.count(Number) != 0; }
  bool ReadLot(const std::string& Number, TAnswerFilterI* Filter, std::vector<TFillPoint>& Ring,
               TPolygonExtent& Extent) override {
    Asked.push_back(Number);
    const auto it = Lots.find(Number);
    if (it == Lots.end()) return false;
    // The filter refuses the parcels whose number begins with "R".
    if (Filter != nullptr && Number.starts_with("R")) return false;
    Ring = Square(it->second, it->second);
    Extent = {it->second, it->second + 1, it->second, it->second + 1};
    return true;
  }
  std::map<std::string, double> Lots{{"1/1", 10}, {"2", 20}, {"R3", 30}, {"1234567890123456789012345", 40}};
  std::set<std::string> Loaded{"1/1", "2", "R3", "1234567890123456789012345"};
  std::vector<std::string> Asked;
};

class TFakeEnv : public TAnswerEnvI {
 public:
  void Say(const std::string& Text, const std::string& Caption, bool Stop) override {
    Said.push_back(Text + "|" + Caption + (Stop ? "|stop" : ""));
  }
  TAnswerLotsI* ChosenBase() override { return HasBase ? &Base : nullptr; }
  bool OnlyLoadedLots() override { return OnlyLoaded; }
  std::unique_ptr<TAnswerLotsI> OpenBase(const std::string& Directory, std::int32_t& Error) override {
    Opened = Directory;
    Error = OpenError;
    if (OpenError != 0) return nullptr;
    auto base = std::make_unique<TFakeLots>();
    base->Lots = {{"E1", 50}};
    base->Loaded.clear();
    return base;
  }
  bool ChooseFilter(bool Objects, const std::string& Name, std::unique_ptr<TAnswerFilterI>& Filter) override {
    FilterAsked = std::string(Objects ? "obiekty:" : "działki:") + Name;
    if (FilterChoice == 0) return false;
    if (FilterChoice == 2) Filter = std::make_unique<TFakeFilter>(OpenFilters);
    return true;
  }
  TObjectInterface ObjectInterface(const std::string&) override { return Interface; }
  bool FilterObjectAnswers() override { return false; }
  void FillObject(const std::string& Code, const std::string& Identifier, TAnswerFilterI*, std::int32_t Colour,
                  std::int32_t Style, TFilledArea& Set) override {
    Objects.push_back(Code + ";" + Identifier + ";" + std::to_string(Colour) + ";" + std::to_string(Style));
    if (!Identifier.starts_with("O")) return;
    if (Colour < 16) Set.SetColor(Colour, static_cast<std::int32_t>(StdColor(static_cast<std::uint16_t>(Colour))));
    Set.SetStyleSlot(Style, Style);
    Set.AddPolygon(static_cast<std::uint16_t>(Colour), static_cast<std::uint16_t>(Style), {0, 1, 0, 1},
                   Square(0, 0), {}, Code + "\x01" + Identifier);
  }

  TFakeLots Base;
  bool HasBase = true;
  bool OnlyLoaded = true;
  std::int32_t OpenError = 0;
  std::string Opened;
  int FilterChoice = 1;  // 0 cancelled, 1 "Bez filtru", 2 a filter
  int OpenFilters = 0;
  std::string FilterAsked;
  TObjectInterface Interface = TObjectInterface::Ready;
  std::vector<std::string> Said;
  std::vector<std::string> Objects;
};

// A set in short: "title: n polygons" and each polygon as
// "colour/style:description:points", with the slots the polygons use.
std::string Show(const TFilledArea* Set) {
  if (Set == nullptr) return "-";
  std::string s = Set->Title + ":";
  for (const auto& p : Set->Polygons) {
    s += " " + std::to_string(p->ColourSlot) + "/" + std::to_string(p->StyleSlot) + ":" + p->Description + ":" +
         std::to_string(p->Count());
  }
  return s;
}

std::unique_ptr<TFilledArea> ReadText(const std::string& Text, TFakeEnv& Env, bool FilterLots = false) {
  // Answers are written in code page 1250.
  const std::string bytes = platform::Utf8ToCp1250(Text);
  TAnswerReader reader(bytes, Env);
  return reader.Read("Interfejs", FilterLots);
}

constexpr char kStructure[] = "Błąd w strukturze pliku odpowiedzi||stop";

// Each answer against the set made and the messages said.
TEST(AnswerReading, AnswersMakeTheirSetsOrSaySo) {
  const struct {
    const char* Name;
    std::string Text;
    std::string Set;
    std::string Said;
  } cases[] = {
      {"title", "0 1\r\nNAZWA=Moje działki\r\n**\r\n3 1\r\n1/1\r\n", "Moje działki: 3/1:1/1:4", ""},
      {"short title line", "0 1\nNAZWA\n**\n3 1\n1/1\n", ": 3/1:1/1:4", ""},
      {"no header end", "0 1\nNAZWA=x\n", "-", "Nie zaszrafurowano żadnego obszaru||stop"},
      {"third integer is the colour", "0 1\n**\n3 4 700\n2\n", "Interfejs: 700/4:2:4", ""},
      {"one integer skipped", "0 1\n**\n3\n5 1\n2\n", "Interfejs: 5/1:2:4", ""},
      {"unknown parcel skipped", "0 1\n**\n3 1\nXX\n5 1\n2\n", "Interfejs: 5/1:2:4", ""},
      {"number cut to 25", "0 1\n**\n3 1\n  123456789012345678901234567890\n", "Interfejs: 3/1:1234567890123456789012345:4",
       ""},
      {"style above 31 takes slot 0", "0 1\n**\n3 40\n2\n", "Interfejs: 3/0:2:4", ""},
      {"record lacks its number", "0 1\n**\n3 1\n", "-", kStructure},
      {"word in line 1", "zero 1\n**\n", "-", kStructure},
      {"one number in line 1", "1\n**\n", "-", kStructure},
      {"unknown kind", "0 9\n**\n3 1\n2\n", "-", "Nieznany typ odpowiedzi programu interfejsu||stop"},
      {"empty", " \r\n\t\r\n", "-", ""},
      {"palette 1000", "0 3\nPALETA1000=1,2,3\n**\n", "-",
       "Indeks palety kolorów przekroczył maksymalną wartość|Błąd|stop"},
      {"polygon of four points", "0 3\n**\n20 2\n4\n1 2\n1 3\n2.5 3\n2 2\n", "Interfejs: 20/2::4", ""},
      {"polygon without points", "0 3\n**\n20 2\n0\n", "Interfejs: 20/2::0", ""},
      {"polygon's one integer drops the set", "0 3\n**\n20 2\n0\n7\n0\n", "-", ""},
      {"polygon point not a number", "0 3\n**\n20 2\n1\n1 x\n", "-", kStructure},
      {"polygon count not a number", "0 3\n**\n20 2\nx\n", "-", kStructure},
      {"polygon ends early", "0 3\n**\n20 2\n2\n1 1\n", "-", kStructure},
      // Values outside the set's slots.
      {"negative count", "0 3\n**\n20 2\n-1\n", "-", kStructure},
      {"huge count", "0 3\n**\n20 2\n2000000000\n1 1\n", "-", kStructure},
      {"negative colour skipped", "0 3\n**\n-1 2\n1\n1 1\n5 2\n1\n1 1\n", "Interfejs: 5/2::1", ""},
      {"colour 1001 skipped", "0 3\n**\n1001 2\n1\n1 1\n1000 2\n1\n1 1\n", "Interfejs: 1000/2::1", ""},
      {"negative style skipped", "0 1\n**\n5 -1\n2\n5 1\n1/1\n", "Interfejs: 5/1:1/1:4", ""},
      {"negative third colour skipped", "0 1\n**\n5 1 -7\n2\n", "-", "Nie zaszrafurowano żadnego obszaru||stop"},
      {"objects", "0 4\nBUD\n**\n3 1\nDRO;O7\n4 2\nO8\n5 5\nX1\n** koniec\n6 6\nO9\n", "Interfejs: 3/1:DRO\x01O7:4 4/2:BUD\x01O8:4",
       ""},
      {"object one integer skipped", "0 4\nBUD\n**\n3\n4 2\nO8\n", "Interfejs: 4/2:BUD\x01O8:4", ""},
      {"external base", "0 2\n/inna/baza\n**\n3 1\nE1\n3 1\n2\n", "Interfejs: 3/1:E1:4", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeEnv env;
    auto set = ReadText(c.Text, env);
    EXPECT_EQ(Show(set.get()), c.Set);
    std::string said;
    for (const auto& s : env.Said) said += s;
    EXPECT_EQ(said, c.Said);
  }
}

// "PALETA" lines: a slot's colour and description; a record on slot 12
// puts the standard colour there but keeps the description; blue read from
// three characters; slot 999 accepted; a slot that is no number or is
// negative ignored.
TEST(AnswerReading, PaletteLinesFillTheSlots) {
  TFakeEnv env;
  auto set = ReadText(
      "0 3\n"
      "PALETA12=1,2,3|dwanaście\n"
      "PALETA20=0,128,255|pełny\n"
      "PALETA21=0,128,5|tylko opis\n"
      "PALETA22=0,128,5  |oba\n"
      "PALETA999=1,1,1\n"
      "PALETAx=1,1,1|nie\n"
      "PALETA-1=1,1,1|nie\n"
      "PALETA23=256,1\n"
      "PALETA24 bez znaku\n"
      "FILTR=  coś  \n"
      "**\n12 1\n0\n",
      env);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->ColourSlots[12].Colour, static_cast<std::int32_t>(StdColor(12)));
  EXPECT_EQ(set->ColourSlots[12].Description, "dwanaście");
  EXPECT_EQ(set->ColourSlots[20].Colour, 0xFF8000);
  EXPECT_EQ(set->ColourSlots[20].Description, "pełny");
  EXPECT_EQ(set->ColourSlots[21].Colour, -1);
  EXPECT_EQ(set->ColourSlots[21].Description, "tylko opis");
  EXPECT_EQ(set->ColourSlots[22].Colour, 0x058000);
  EXPECT_EQ(set->ColourSlots[22].Description, "oba");
  EXPECT_EQ(set->ColourSlots[999].Colour, 0x010101);
  EXPECT_EQ(set->ColourSlots[23].Colour, -1);
  EXPECT_EQ(set->ColourSlots[0].Description, "");
  EXPECT_EQ(set->StyleSlots[1], 1);
  // A filter named in a polygon answer is not asked for.
  EXPECT_EQ(env.FilterAsked, "");
}

// The parcels of the chosen base: only loaded ones under the rule, none at
// all without any loaded; the record filter named, cancelled or refusing;
// without a base the message; the other base's errors.
TEST(AnswerReading, ParcelAnswersFollowTheBaseAndTheFilter) {
  const std::string answer = "0 1\nFILTR=Mój filtr\n**\n3 1\n1/1\n3 1\nR3\n3 1\n2\n";
  {
    TFakeEnv env;
    env.Base.Loaded = {"2", "R3"};
    EXPECT_EQ(Show(ReadText(answer, env).get()), "Interfejs: 3/1:R3:4 3/1:2:4");
    EXPECT_EQ(env.FilterAsked, "działki:Mój filtr");
    env.OnlyLoaded = false;
    EXPECT_EQ(Show(ReadText(answer, env).get()), "Interfejs: 3/1:1/1:4 3/1:R3:4 3/1:2:4");
    env.OnlyLoaded = true;
    env.Base.Loaded.clear();
    EXPECT_EQ(Show(ReadText(answer, env).get()), "-");
    EXPECT_EQ(env.Said.back(), "Nie zaszrafurowano żadnego obszaru||stop");
  }
  {
    TFakeEnv env;
    env.FilterChoice = 2;
    EXPECT_EQ(Show(ReadText(answer, env).get()), "Interfejs: 3/1:1/1:4 3/1:2:4");
    EXPECT_EQ(env.OpenFilters, 0);
    env.FilterChoice = 0;
    EXPECT_EQ(Show(ReadText(answer, env).get()), "-");
    EXPECT_TRUE(env.Said.empty());
    // The entry's flag asks for the filter without a name.
    env.FilterChoice = 2;
    EXPECT_EQ(Show(ReadText("0 1\n**\n3 1\nR3\n3 1\n2\n", env, true).get()), "Interfejs: 3/1:2:4");
    EXPECT_EQ(env.FilterAsked, "działki:");
    EXPECT_EQ(env.OpenFilters, 0);
  }
  {
    TFakeEnv env;
    env.HasBase = false;
    EXPECT_EQ(Show(ReadText(answer, env).get()), "-");
    EXPECT_EQ(env.Said, std::vector<std::string>{std::string(kAnswerNoLotsBaseText) + "||stop"});
  }
  for (const auto& [code, said] : std::vector<std::pair<int, std::string>>{
           {1003, "Nieodpowiedni format plików bazy|Błąd podczas próby szrafury działek z zewnętrznej bazy"},
           {10009, "Nieodpowiedni format plików bazy|Błąd podczas próby szrafury działek z zewnętrznej bazy"},
           {2, "Błąd przy otwieraniu zewnętrznej bazy działek|Błąd podczas próby szrafury działek"}}) {
    TFakeEnv env;
    env.OpenError = code;
    EXPECT_EQ(Show(ReadText("0 2\n/inna\n**\n3 1\nE1\n", env).get()), "-");
    EXPECT_EQ(env.Said, std::vector<std::string>{said});
    EXPECT_EQ(env.Opened, "/inna");
  }
}

// Object answers: the interface's state said; the default code of line 2.
TEST(AnswerReading, ObjectAnswersNeedTheirInterface) {
  const struct {
    TAnswerEnvI::TObjectInterface State;
    std::string Said;
  } cases[] = {
      {TAnswerEnvI::TObjectInterface::DatabasesClosed, "Bazy obiektów zostały zamknięte|Błąd"},
      {TAnswerEnvI::TObjectInterface::NotListed, "Lista interfejsów uległa zmianie|Błąd|stop"},
      {TAnswerEnvI::TObjectInterface::NotObjectInterface, std::string(kAnswerNotObjectText) + "|Błąd|stop"},
  };
  for (const auto& c : cases) {
    TFakeEnv env;
    env.Interface = c.State;
    EXPECT_EQ(Show(ReadText("0 4\nBUD\n**\n3 1\nO1\n", env).get()), "-");
    EXPECT_EQ(env.Said, std::vector<std::string>{c.Said});
    EXPECT_TRUE(env.Objects.empty());
  }
  TFakeEnv env;
  env.FilterChoice = 2;
  EXPECT_EQ(Show(ReadText("0 4\n  BUD \nFILTR=f\n**\n1 2\n O1 \n", env).get()), "Interfejs: 1/2:BUD\x01O1:4");
  EXPECT_EQ(env.Objects, std::vector<std::string>{"BUD;O1;1;2"});
  EXPECT_EQ(env.FilterAsked, "obiekty:f");
  EXPECT_EQ(env.OpenFilters, 0);
}

}  // namespace fillanswer_test
