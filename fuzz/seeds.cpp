// Writes the seed corpora of the fuzz harnesses: fuzz_seeds FOLDER makes
// FOLDER/<harness>/ and fills it with files written by the program's own
// writers (the record and index engine, the users file editor, the ini and
// registry writers, the save record's setters). The symbol, line-style and
// stroke-font files have no writer in the program; they are composed here
// field by field after their layouts in the headers (tools/common/defwrite.h). Every seed of a harness
// that takes choice bytes starts with them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

#include "exchange_common.h"
#include "common/defwrite.h"
#include "common/picturebytes.h"
#include "cadastre/group/landcodes.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/database.h"
#include "platform/gui/app/application.h"
#include "topo/store/objectstore.h"
#include "cadbase/services/reservationstore.h"
#include "cadbase/operats/operatfiles.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "controls/toolbars/dock.h"
#include "drawing/canvascfg.h"
#include "controls/toolbars/toolbar.h"
#include "controls/toolbars/toolbarbutton.h"
#include "controls/toolbars/toolbarpos.h"
#include "controls/toolbars/toolbarsep.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/idxrollback.h"
#include "foundation/storage/recordfile.h"
#include "foundation/settings/printcfg.h"
#include "foundation/settings/settings.h"
#include "foundation/threads/keysend.h"
#include "foundation/users/users.h"
#include "interfaces/protocol.h"
#include "interfaces/interfdescr.h"
#include "layers/store/layerfiles.h"
#include "layers/tree/walkers.h"
#include "objects/libraries/defelements.h"
#include "objects/libraries/libcfg.h"
#include "objects/libraries/linestylelib.h"
#include "objects/kinds/fraction.h"
#include "objects/kinds/point.h"
#include "objects/saverecord.h"
#include "objects/kinds/styledlines.h"
#include "objects/kinds/symbol.h"
#include "objects/kinds/texts.h"
#include "objects/libraries/symbollib.h"
#include "foundation/text/polishletters.h"
#include "parcels/text_exchange/landcodefiles.h"
#include "parcels/text_exchange/lotblocks.h"
#include "parcels/text_exchange/pointlines.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/desktop/localendpoint.h"
#include "platform/files/inifile.h"
#include "platform/files/registry.h"
#include "rasters/formats/danfile.h"
#include "foundation/storage/real48.h"
#include "rasters/formats/rastercatalogue.h"
#include "rasters/formats/levelbuilder.h"
#include "rasters/formats/tilecoders.h"
#include "rasters/formats/tvnformat.h"
#include "rasters/formats/tvrformat.h"
#include "rasters/graphfiles/graphlibrary.h"
#include "fills/store/dfafile.h"
#include "fills/store/fillfile.h"
#include "exchange/text/sublayertext.h"
#include "exchange/points/pointlist.h"
#include "exchange/dxf/dxfwriter.h"
#include "exchange/dxf/namefiles.h"
#include "exchange/multilayer/eidescr.h"
#include "layers/store/bazai.h"
#include "layers/store/layerapi.h"
#include "exchange/multilayer/multiexporter.h"
#include "exchange/sublayer/exchangeui.h"
#include "layers/tree/layertree.h"
#include "shell/database/baseconfig.h"
#include "shell/config/config.h"
#include "shell/config/configmenus.h"
#include "shell/document/windowareas.h"
#include "shell/frame/mainform.h"
#include "tools/oldlayer.h"
#include "topo/store/dictlines.h"
#include "topo/store/objconfig.h"
#include "topo/store/objexchange.h"
#include "ui/usermenu.h"
#include "view/tools/krzyzconf.h"
#include "view/fit/digitizer.h"
#include "view/fit/transform.h"
#include "view/core/viewcfg.h"
#include "view/markers/markers.h"
#include "view/markers/pointmarkers.h"
#include "rasters/formats/valuetile.h"

namespace {

namespace fs = std::filesystem;

fs::path gOut;
fs::path gWork;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Seed(const std::string& harness, const std::string& name, const std::string& bytes) {
  const fs::path folder = gOut / harness;
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) {
    std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", harness.c_str(), name.c_str());
    std::exit(1);
  }
}

std::string Work(const std::string& name) {
  fs::remove(gWork / name);
  return (gWork / name).string();
}

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_seeds: %s failed (error word %u)\n", what, DBErrorCode);
    std::exit(1);
  }
}

// --- Record and index files ------------------------------------------------

// The survey-document base: documents of every kind added by the service,
// a designation with blanks, Polish letters and a quote, one described;
// then Operat.dat behind its u16 length and Operat.idx as bytes (choice 0),
// missing (1) or as listed entries (2).
void OperatFiles() {
  const std::string folder = Work("operaty");
  {
    TOperatService service;
    service.Open(folder);
    Require(service.Opened, "opening the survey-document base");
    for (const char* ref : {"1#ZM_5_2001", "2#P_12/3", "3#B-17/96", "4#Szkic_łąki", "5#Inny_\"A\"",
                            "1#A", "1#ABCDEFGHIJKLMNOPQRSTUVWXY"})
      Require(service.FindOrAddOperatByRef(ref) > 0, "adding a document");
    TOperatRec record;
    Require(service.ReadOperat(3, record), "reading a document");
    record.Descr = "Pomiar";
    record.Remark = "uwagi";
    std::array<std::uint8_t, OperatRecSize> bytes{};
    EncodeOperatRec(record, bytes.data());
    service.LockFiles(true);
    PutRec(service.Data, 3, bytes.data());
    Require(DBErrorCode == DBErrNone, "describing a document");
    Require(service.UnlockFiles(true), "ending the sequence");
  }
  DBMultiUser = false;
  const std::string data = ReadAll(fs::path(folder) / OperatDataFileName);
  const std::string index = ReadAll(fs::path(folder) / OperatIndexFileName);
  std::string length(2, '\0');
  PutU16(reinterpret_cast<std::uint8_t*>(length.data()), static_cast<std::uint16_t>(data.size()));
  Seed("operats", "index", std::string(1, '\0') + length + data + index);
  Seed("operats", "missing-index", std::string(1, '\1') + length + data);
  std::string entries;
  for (std::int32_t n = 1; n <= 7; ++n) {
    TOperatRec record;
    DecodeOperatRec(reinterpret_cast<const std::uint8_t*>(data.data()) + n * OperatRecSize, record);
    const std::string key = platform::Utf8ToCp1250(MakeOperatKey(record.Kind, record.Base));
    std::string entry(5, '\0');
    PutI32(reinterpret_cast<std::uint8_t*>(entry.data()), n == 7 ? 0 : n);
    entry[4] = static_cast<char>(key.size());
    entries += entry + key;
  }
  Seed("operats", "listed-index", std::string(1, '\2') + length + data + entries);
}

// Choice byte: bit 0 shared, bit 1 append-only, bit 2 lock anchor.
void RecordFiles() {
  struct Case {
    std::uint8_t Choice;
    std::uint16_t RecSize;
    int Records;
    int Deleted;
  } cases[] = {{0x00, 20, 0, 0}, {0x10, 20, 12, 3}, {0x05, 40, 30, 5}, {0x02, 16, 25, 0}, {0x24, 200, 6, 2}};
  int n = 0;
  for (const Case& c : cases) {
    const bool shared = (c.Choice & 1) != 0, appendOnly = (c.Choice & 2) != 0;
    DBMultiUser = shared;
    TDataFile f;
    const std::string path = Work("seed.dat");
    MakeFile(f, nullptr, path, c.RecSize, shared, appendOnly);
    Require(f.IsOpen, "MakeFile");
    std::vector<std::uint8_t> rec(c.RecSize);
    for (int i = 0; i < c.Records; ++i) {
      for (std::size_t b = 0; b < rec.size(); ++b) rec[b] = static_cast<std::uint8_t>(i * 7 + b);
      rec[0] = DBRecInUse;
      std::int32_t no = 0;
      AddRec(f, no, rec.data());
      Require(DBOk, "AddRec");
    }
    for (int i = 0; i < c.Deleted; ++i) {
      DeleteRec(f, 2 + 3 * i);
      Require(DBOk, "DeleteRec");
    }
    std::vector<std::uint8_t> header(f.RegionLength, 0x11);
    WriteUserHeader(f, header.data(), f.RegionLength);
    CloseFile(f);
    DBMultiUser = false;
    Seed("recordfile", "seed-" + std::to_string(n++), std::string(1, static_cast<char>(c.Choice)) + ReadAll(path));
  }
}

// Choice byte: bit 0 shared, bit 1 duplicates, bit 2 lock anchor.
void IndexFiles() {
  struct Case {
    std::uint8_t Choice;
    int KeyLength;
    int Keys;
    int Deleted;
  } cases[] = {{0x00, 4, 0, 0}, {0x04, 10, 12, 2}, {0x02, 6, 100, 10}, {0x05, 8, 250, 120}, {0x02, 1, 30, 0}};
  int n = 0;
  for (const Case& c : cases) {
    const bool shared = (c.Choice & 1) != 0, duplicates = (c.Choice & 2) != 0;
    DBMultiUser = shared;
    const std::string path = Work("seed.idx");
    {
      TIndexFile ix;
      MakeIndex(ix, nullptr, path, c.KeyLength, duplicates, shared);
      Require(ix.IsOpen, "MakeIndex");
      for (int i = 0; i < c.Keys; ++i) {
        // Polish letters sort by their code-page bytes; duplicates repeat keys.
        std::string key = (i % 3 == 0 ? "Łąka" : i % 3 == 1 ? "dom" : "Ż") + std::to_string(duplicates ? i % 7 : i);
        AddKey(ix, i + 1, key);
        Require(DBOk, "AddKey");
      }
      for (int i = 0; i < c.Deleted; ++i) {
        std::string key = (i % 3 == 0 ? "Łąka" : i % 3 == 1 ? "dom" : "Ż") + std::to_string(duplicates ? i % 7 : i);
        std::int32_t rec = i + 1;
        DeleteKey(ix, rec, key);
        Require(DBOk, "DeleteKey");
      }
      CloseIndex(ix);
      Require(DBOk, "CloseIndex");
    }
    DBMultiUser = false;
    Seed("indexfile", "seed-" + std::to_string(n++), std::string(1, static_cast<char>(c.Choice)) + ReadAll(path));
  }
}

// Rollback side files beside the index the harness makes (key length 4,
// keys k001 .. k200): the old images of its first pages behind a head
// naming its size, whole, with its head alone, and with a torn entry.
void IndexRollbackFiles() {
  DBMultiUser = true;
  const std::string path = Work("wyc.idx");
  {
    TIndexFile ix;
    MakeIndex(ix, nullptr, path, 4, false, true);
    Require(ix.IsOpen, "MakeIndex");
    for (int i = 1; i <= 200; ++i) {
      std::string key = "k" + std::to_string(1000 + i).substr(1);
      AddKey(ix, i, key);
      Require(DBOk, "AddKey");
    }
    CloseIndex(ix);
  }
  DBMultiUser = false;
  const std::string file = ReadAll(path);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  const std::uint16_t p = IndexPageSize(4);
  std::string head(IndexRollbackHeadSize, '\0');
  const std::uint32_t crc = EncodeRollbackHead(p, static_cast<std::int64_t>(file.size()), bytes,
                                               reinterpret_cast<std::uint8_t*>(head.data()));
  std::string whole = head;
  for (std::int32_t n = 1; n <= 3 && static_cast<std::size_t>(n + 1) * p <= file.size(); ++n) {
    std::string entry(RollbackEntrySize(p), '\0');
    auto* e = reinterpret_cast<std::uint8_t*>(entry.data());
    PutI32(e, n);
    std::memcpy(e + 4, bytes + static_cast<std::size_t>(n) * p, p);
    SealRollbackEntry(crc, p, e);
    whole += entry;
  }
  Seed("idxrollback", "seed-0", whole);
  Seed("idxrollback", "seed-1", head);
  Seed("idxrollback", "seed-2", whole.substr(0, whole.size() - 9));
}

// --- Users, ini and registry files -----------------------------------------

void UsersFiles() {
  TUsersFileEditor editor;
  editor.New();
  editor.AddUser(1, "admin", "Administrator systemu");
  editor.SetRights(1, 0xFFFFFFFFu);
  const std::string one = Work("one.usr");
  Require(editor.Save(one) == kUsersOk, "users Save");
  // Choice byte 1: the harness fixes the check value of a mutated file.
  Seed("users", "seed-0", "\x01" + ReadAll(one));

  editor.AddUser(2, "jkowalski", "Jan Kowalski");
  editor.SetAccount(2, "kowalski");
  editor.SetRights(2, kRightLogon | 0x30);
  editor.SetObjectRight(2, 0, true);
  editor.SetObjectRight(2, 255, true);
  editor.SetPassword(2, "tajne hasło");
  editor.AddUser(300, "żółw", "Źdźbło Łąkowe");
  const std::string three = Work("three.usr");
  Require(editor.Save(three) == kUsersOk, "users Save");
  Seed("users", "seed-1", "\x01" + ReadAll(three));
  Seed("users", "seed-2", std::string(1, '\0') + ReadAll(three));
  // A record with the bound account's password sealed (password form 2).
  editor.SetAccountPassword(2, "tajne hasło", "hasło konta");
  const std::string sealed = Work("sealed.usr");
  Require(editor.Save(sealed) == kUsersOk, "users Save");
  Seed("users", "seed-3", "\x01" + ReadAll(sealed));
}

void IniFiles() {
  const std::string path = Work("seed.ini");
  {
    platform::TIniFile ini(path);
    ini.WriteString("Różności", "Użytkownicy", "\\\\serwer\\dane\\uzytk.dat");
    ini.WriteInteger("Ekran", "Kroj", 2);
    ini.WriteInteger("Ekran", "Skala", 1000);
    ini.WriteBool("Ekran", "Pełny", true);
    ini.WriteString("Pliki", "SymbolDefs", "symbole.sym");
    ini.WriteString("Pliki", "LineDefs", "  linie.lin  ");
    ini.WriteString("Pliki", "Pusty", "");
  }
  Seed("inifile", "seed-0", ReadAll(path));
  // Comments, a line before the first section and lines without '=' are
  // kept by the reader; the writer makes none of them.
  Seed("inifile", "seed-1",
       "; ustawienia\r\nbez sekcji=1\r\n[Ekran]\r\nKroj=$1F\r\nSkala=0x10\r\nlinia bez znaku\r\n"
       "[ekran]\r\nKroj=3\r\n[Inne]\nA = b = c\n");
}

void RegistryFiles() {
  const std::string path = Work("seed.reg");
  {
    platform::TRegistry reg(path);
    Require(reg.OpenKey("\\Software\\Varnox\\Tolvika 3", true), "OpenKey");
    reg.WriteString("Ścieżka", "C:\\Mapy\\\"cytat\"\r\nnowa linia");
    reg.WriteInteger("Okno", -17);
    reg.WriteBool("Pełny ekran", true);
    Require(reg.OpenKey("Porządek warstw", true), "OpenKey");
    reg.WriteString("1", "drogi");
    reg.WriteString("2", "");
    Require(reg.OpenKey("\\Software\\Inne", true), "OpenKey");
    reg.WriteInteger("Liczba", 0x7FFFFFFF);
  }
  Seed("registry", "seed-0", ReadAll(path));

  // The layer order as the view saves it, with a key name escaped and a
  // value of the wrong type.
  const std::string order = Work("order.reg");
  {
    platform::TRegistry reg(order);
    Require(reg.OpenKey("\\Software\\Varnox\\Tolvika Demo\\Porządek warstw\\Przyklad", true), "OpenKey");
    reg.WriteInteger("Default", 0x7FFFFFFF);
    Require(reg.OpenSubKey("Mapa", true), "OpenSubKey");
    reg.WriteInteger("Default", 1);
    Require(reg.OpenSubKey("l-Stare\\Domy", true), "OpenSubKey");
    reg.WriteInteger("Default", 0);
    Require(reg.OpenKey("\\Software\\Varnox\\Tolvika Demo\\Porządek warstw\\Przyklad\\Inne", true), "OpenKey");
    reg.WriteString("Default", "zero");
    Require(reg.OpenSubKey("t-100%", true), "OpenSubKey");
    reg.WriteInteger("Default", -3);
  }
  Seed("layerorder", "seed-0", ReadAll(order));
}

// --- Texts -----------------------------------------------------------------

void Texts() {
  std::string every;
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
  Seed("codepage", "seed-0", every);
  Seed("codepage", "seed-1", platform::Utf8ToCp1250("Zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ"));
  Seed("codepage", "seed-2", "Zażółć gęślą jaźń – „cytat” € ✓");

  // Choice byte: bit 0 quote ', bit 1 drop a trailing empty piece, bits 4-7
  // the least count.
  Seed("textsplit", "seed-0", std::string("\x30") + "a,b,\"c,d\",e,,");
  Seed("textsplit", "seed-1", std::string("\x01") + "Arial,10,238,1,0");
  Seed("textsplit", "seed-2", std::string("\x00", 1) + "12 -3.5e2 \"ab cd\" x\t,7 1,5 Łódź");
  Seed("textsplit", "seed-3", std::string("\x02") + "'x, y' ,'unterminated");

  // Header files have no writer in the program: "key = value" lines up to "**".
  Seed("headerreader", "seed-0",
       platform::Utf8ToCp1250("Nazwa = Mapa zasadnicza\r\nSkala = 1000\r\nX0 = 5500000.25\r\n"
                              "Układ = 2000/18\r\n** koniec nagłówka\r\nreszta pliku\r\n"));
  Seed("headerreader", "seed-1", "a=1\nA=2\nb = -2147483648\nc = 1e308\n");
}

// --- Save records ------------------------------------------------------------

// Choice byte: bit 0 read-only text sublayer, bits 4-7 its default justification.
void SaveRecords() {
  int n = 0;
  auto put = [&](std::uint8_t choice, const ObjectSaveRecord& rec) {
    const auto& b = rec.Bytes();
    Seed("saverecord", "seed-" + std::to_string(n++),
         std::string(1, static_cast<char>(choice)) + std::string(b.begin(), b.end()));
  };
  ObjectSaveRecord line;
  line.SetLineKind(kLineKindLine, kThicknessThick);
  line.SetIndex(12345);
  line.SetIdentifier(77);
  line.SetPoint1(TPointRec{5500000.5, 4500000.25, 101.5f});
  line.SetPoint2(TPointRec{5500010.0, 4500003.0, 99.0f});
  line.SetStyleNumber(20);
  line.SetMultiplier(1.5);
  put(0, line);

  ObjectSaveRecord arc;
  arc.SetFlags(kRecArchived);
  arc.SetLineKind(kLineKindArc);
  arc.SetPoint1(TPointRec{0, 10, 0});
  arc.SetPoint2(TPointRec{10, 0, 0});
  arc.SetRadius(-10);
  put(0, arc);

  ObjectSaveRecord circle;
  circle.SetLineKind(kLineKindCircle, kThicknessThin);
  circle.SetPoint1(TPointRec{100, 200, 3});
  circle.SetRadius(25);
  put(0, circle);

  ObjectSaveRecord text;
  text.SetKindByte(kTextKindRefText);
  text.SetAnchor(TRealPoint{10, 20});
  text.SetText("Działka 123/4");
  text.SetHeight(2.5f);
  text.SetAngle(0.5f);
  text.SetTextFlags(static_cast<std::uint8_t>(3 | kTextFlagUnderline));
  text.SetRefOffset(TSingleVector{1.5f, -2.0f});
  put(0x71, text);

  ObjectSaveRecord symbol;
  symbol.SetKindByte(kTextKindSymbol);
  symbol.SetAnchor(TRealPoint{1, 2});
  symbol.SetText("KRZ");
  symbol.SetHeight(1);
  put(0x70, symbol);

  ObjectSaveRecord fraction;
  fraction.SetKindByte(kTextKindRefFraction);
  fraction.SetFraction("123", "45");
  fraction.SetHeight(3);
  put(0x70, fraction);
}

// --- Plug-in search answers ----------------------------------------------------

// Choice byte: bit 0 the node hidden, bits 1-2 the search; then the record of
// a plug-in's answer, byte 2 its layer kind (1 text, 2 line).
void PluginRecords() {
  int n = 0;
  auto put = [&](std::uint8_t choice, ObjectSaveRecord rec, std::uint8_t layerKind) {
    rec.SetByte(2, layerKind);
    const auto& b = rec.Bytes();
    Seed("pluginrecord", "seed-" + std::to_string(n++),
         std::string(1, static_cast<char>(choice)) + std::string(b.begin(), b.end()) + std::string(2, '\0'));
  };
  ObjectSaveRecord line;
  line.SetLineKind(kLineKindLine);
  line.SetPoint1(TPointRec{90, 100, 0});
  line.SetPoint2(TPointRec{110, 101, 0});
  put(0, line, 2);
  put(2, line, 2);
  put(4, line, 2);
  line.SetStyleNumber(3);
  put(1, line, 2);

  ObjectSaveRecord point;
  point.SetLineKind(3);
  point.SetPoint1(TPointRec{100.5, 100, 1});
  put(2, point, 2);

  ObjectSaveRecord arc;
  arc.SetLineKind(kLineKindArc, kThicknessThick);
  arc.SetPoint1(TPointRec{100, 110, 0});
  arc.SetPoint2(TPointRec{110, 100, 0});
  arc.SetRadius(-10);
  put(0, arc, 2);

  ObjectSaveRecord circle;
  circle.SetLineKind(kLineKindCircle);
  circle.SetPoint1(TPointRec{100, 100, 0});
  circle.SetRadius(4);
  put(4, circle, 2);

  ObjectSaveRecord text;
  text.SetKindByte(kTextKindText);
  text.SetAnchor(TRealPoint{99, 99});
  text.SetText("Działka 12/3");
  text.SetHeight(2);
  text.SetAngle(0.25f);
  put(6, text, 1);
  text.SetKindByte(kTextKindRefText);
  text.SetRefOffset(TSingleVector{3, 4});
  put(0, text, 1);

  ObjectSaveRecord fraction;
  fraction.SetKindByte(kTextKindFraction);
  fraction.SetAnchor(TRealPoint{100, 100});
  fraction.SetFraction("12", "3");
  put(6, fraction, 1);

  ObjectSaveRecord symbol;
  symbol.SetKindByte(kTextKindSymbol);
  symbol.SetAnchor(TRealPoint{100, 100});
  symbol.SetText("KRZ");
  put(0, symbol, 1);
}

// --- Definition files (no writer in the program) -----------------------------

using defwrite::Element;
using defwrite::Section;

void SymbolFiles() {
  // "KRZ": a cross in a circle with a rectangular bound; "DPI": a device
  // symbol with a halo, a line and an arc and a round bound.
  const std::vector<defwrite::SymbolDef> symbols = {
      {"KRZ",
       {2, 5, 8, 11},
       1.0,
       {Element(-1, 0, 1, 0, 0, kElemLine), Element(0, -1, 0, 1, 0, kElemLine),
        Element(0, 0, 0, 0, 1, kElemCircle), Element(-1, 1, 1, -1, 0, 8)}},
      {"dpi",
       {-1, 1, 1, 1},
       1.0,
       {Element(-2, 0, 2, 0, 0, kElemLine), Element(0, 2, 2, 0, 2, kElemArc),
        Element(0, 0, 0, 0, 2.5, 9)}},
  };
  Seed("symbollib", "seed-0", defwrite::SymbolFile(symbols));
}

void GeneratorFiles() {
  // One generator of each file kind over three elements (a line, an arc and
  // a circle); the two choice bytes first: two points, a segment of 10.
  std::string headers;
  for (std::uint8_t type = 1; type <= 5; ++type)
    headers += defwrite::GeneratorHeader("GEN" + std::to_string(type), 1, 3, type, {1, 1}, {1, 6}, {2.5, 1});
  const std::string elements = Element(1, 1, 1, 6, 0, kElemLine) + Element(1, 1, 2, 3, 1, kElemArc) +
                               Element(1.5, 3, 0, 0, 0.5, kElemCircle);
  const std::string file = defwrite::DefinitionFile(defwrite::kGeneratorMagic, 5, headers, elements);
  Seed("generators", "seed-0", std::string("\0\x0A", 2) + file);
  Seed("generators", "seed-1", std::string("\x02\x0A", 2) + file);
}

void LineStyleFiles() {
  // Style 20 "KRES": dashes of 5 in a pattern of 10 with a tick at each
  // end; a variant for 1:500; style 21 "PLOT" plain with pen style 2.
  std::string recs, elements;
  elements += Element(0, 0, 0, 5, 0, kElemLine);   // 1: dash
  elements += Element(-1, 0, 1, 0, 0, kElemLine);  // 2: tick
  elements += Element(0, 1, 0, 1, 1, kElemCircle); // 3: ring
  const std::string none = defwrite::NoSection();
  recs += defwrite::LineRecord("KRES", 20, 1, -1, Section(2, 1, 0, 1, 0), Section(1, 1, 0, 10, 11),
                               Section(2, 1, 0, 1, 0));
  recs += defwrite::VariantRecord(500, -1, none, Section(3, 1, 0, 4, 2), none);
  recs += defwrite::LineRecord("PLOT", 21, 0, 2, none, none, none);
  Seed("linestylelib", "seed-0", defwrite::DefinitionFile(kLineStyleFileMagic, 3, recs, elements));
}

void StrokeFonts() {
  // Characters from 'A' on: 'A' two parts, 'B' one part, 'C' none.
  defwrite::FontSpec font;
  font.Glyphs = {
      {8, {{{0, 10}, {4, 0}, {8, 10}}, {{2, 5}, {6, 5}}}},
      {7, {{{0, 0}, {0, 10}, {6, 8}, {0, 5}, {6, 2}, {0, 0}}}},
      {4, {}},
  };
  Seed("strokefont", "seed-0", defwrite::FontBytes(font));
}

// --- Layer objects: records written by each class ---------------------------

void LayerObjectRecords() {
  int n = 0;
  auto put = [&](std::uint8_t choice, const TEGraphObj& obj) {
    ObjectSaveRecord rec;
    obj.SaveToRecord(rec);
    const auto& b = rec.Bytes();
    Seed("saverecord", "layer-" + std::to_string(n++),
         std::string(1, static_cast<char>(choice)) + std::string(b.begin(), b.end()));
  };
  TLiniaSpecjalna line(TRealPoint{10, 20}, TRealPoint{30, 40}, nullptr, 0.1234);
  line.Style.Thickness = 2;
  put(0, line);
  TOkragSpecjalny circle(TPointRec{1, 2, 3}, 4);
  circle.Style.Multiplier = 2.5f;
  put(0, circle);
  put(0, TLukSpecjalny(TPointRec{0, 0, 0}, TPointRec{0, 10, 0}, -13));
  TPunkt point(TRealPoint{5, 6});
  point.Position.Z = 7.5f;
  put(0, point);
  put(0x70, TWysKatNapis(TRealPoint{1, 2}, "Łąka 12", 2.5, 0x47, true, 0.5f));
  put(0x71, TWysKatOdnNapis(TRealPoint{1, 2}, "123/4", 1, 3, false, 0.0f, TRealPoint{5, 5}));
  TLicznikMianownik fraction(TRealPoint{1, 2}, "125", "3", 2, 7, false, 0.25f);
  fraction.NoReference = 0;
  put(0x70, fraction);
  TWysKatSymbol symbol;
  symbol.Text = "BRAK";
  symbol.Height = 2;
  symbol.Angle = 1;
  put(0x70, symbol);
}


// Layer files written by the layer store: a line and a text layer with a
// second sublayer, live, rewritten and archived records of every kind, and a
// copy of the line layer whose descriptor and packet say the index cells are
// kept. Choice byte: bit 0 text, bit 1 write.
void LayerFiles() {
  SetDefaultLayerLockWait(nullptr);
  const std::string dir = gWork.string() + "/";
  for (int text = 0; text < 2; ++text) {
    const std::string name = text ? "seed----.--t" : "seed----.--l";
    fs::remove(gWork / name);
    TMainWarstwaHeader h;
    h.Kind = text ? 0 : 1;
    h.Description = "Warstwa ziarno";
    std::unique_ptr<TNewTextLinWarstwaFile> f;
    if (text) f = TNewTextWarstwaFile::CreateNew(nullptr, dir, h, name);
    else f = TNewLinWarstwaFile::CreateNew(nullptr, dir, h, name);
    std::uint8_t mode = kOpenWrite;
    if (f->Open(mode) != 0) {
      std::fprintf(stderr, "fuzz_seeds: layer open failed\n");
      std::exit(1);
    }
    TWarstwaHeader sub;
    sub.ShortName = "Druga";
    f->WritePodwarstwaHeader(sub, 1);
    for (int i = 0; i < 40; ++i) {
      ObjectSaveRecord r;
      r.SetKindByte(static_cast<std::uint8_t>(i % (text ? 5 : 4)));
      r.SetSublayer(static_cast<std::uint8_t>(i % 2));
      r.SetDouble(kRecP1X, i * 2.5);
      r.SetDouble(kRecP1Y, 100 - i);
      r.SetDouble(kRecP2X, i * 3.0);
      r.SetDouble(kRecP2Y, 50 + i);
      r.SetDouble(kRecRadius, i % 3 ? 4.0 : -4.0);
      if (text) {
        r.SetByte(kRecText, 3);
        r.SetByte(kRecText + 1, 'a');
        r.SetByte(kRecText + 2, 'b');
        r.SetByte(kRecText + 3, 'c');
        r.SetByte(kRecTextFlags, static_cast<std::uint8_t>(i % 10));
      }
      f->AddRecord(r);
    }
    ObjectSaveRecord r;
    f->WriteRecord(3, r);
    f->MoveToArch(7, 9);
    f->Close();
    const std::string bytes = ReadAll(gWork / name);
    Seed("layerfile", text ? "text-read" : "line-read", std::string(1, static_cast<char>(text)) + bytes);
    Seed("layerfile", text ? "text-write" : "line-write",
         std::string(1, static_cast<char>(text | 2)) + bytes);
    // Maintenance: three slots more, sublayer 1 moved to 0 or emptied.
    Seed("layermaint", text ? "text-move" : "line-move", std::string(1, static_cast<char>(text | 0x0C)) + bytes);
    Seed("layermaint", text ? "text-clean" : "line-clean",
         std::string(1, static_cast<char>(text | 0x8C)) + bytes);
    if (!text) {
      std::string indexed = bytes;
      indexed[74] = static_cast<char>(indexed[74] | 4);
      const std::size_t packet = 512 + 512 * 10;
      indexed[packet + 4] = 0x5;  // cells kept, a zero cell
      indexed[packet + 24 + 7] = 0x40;  // DX 2.0
      indexed[packet + 32 + 7] = 0x40;  // DY 2.0
      for (int i = 0; i < 40; ++i) indexed[packet + 48 + 4 * i] = static_cast<char>(2 + i);
      Seed("layerfile", "line-indexed", std::string(1, '\x00') + indexed);
    }
  }
}

// Line layers for the closed-area search (fuzz/harness/closedarea.cpp): two
// squares sharing a side, a dangling line, a half disc closed by an arc and
// a circle in sublayer 0, a square in sublayer 1, and a gap; each with a
// few search points. Choice byte: bit 0 building mode, bits 1-2 the
// sublayer; then the count of points, the file behind its u16 length, the
// points (i16 X and Y in tenths).
void ClosedAreaFiles() {
  SetDefaultLayerLockWait(nullptr);
  const std::string dir = gWork.string() + "/";
  const std::string name = "area----.--l";
  fs::remove(gWork / name);
  TMainWarstwaHeader h;
  h.Kind = 1;
  std::unique_ptr<TNewTextLinWarstwaFile> f = TNewLinWarstwaFile::CreateNew(nullptr, dir, h, name);
  std::uint8_t mode = kOpenWrite;
  Require(f->Open(mode) == 0, "the closed-area layer opens");
  f->WritePodwarstwaHeader(TWarstwaHeader{}, 1);
  const auto line = [&](double X1, double Y1, double X2, double Y2, int Sublayer, std::uint8_t Kind = 0,
                        double R = 0) {
    ObjectSaveRecord r;
    r.SetKindByte(Kind);
    r.SetSublayer(static_cast<std::uint8_t>(Sublayer));
    r.SetDouble(kRecP1X, X1);
    r.SetDouble(kRecP1Y, Y1);
    r.SetDouble(kRecP2X, X2);
    r.SetDouble(kRecP2Y, Y2);
    r.SetDouble(kRecRadius, R);
    f->AddRecord(r);
  };
  line(0, 0, 0, 10, 0);
  line(0, 10, 10, 10, 0);
  line(10, 10, 10, 0, 0);
  line(10, 0, 0, 0, 0);
  line(0, 10, 0, 20, 0);
  line(0, 20, 10, 20, 0);
  line(10, 20, 10, 10, 0);
  line(10, 20, 7, 15, 0);
  line(-5, 40, 5, 40, 0);
  line(5, 40, -5, 40, 0, 1, 5);
  line(50, 50, 0, 0, 0, 2, 3);
  line(20, 0, 20, 10, 1);
  line(20, 10, 30, 10, 1);
  line(30, 10, 30, 0, 1);
  line(30, 0, 20.000000001, 0, 1);
  f->Close();
  const std::string bytes = ReadAll(gWork / name);
  const auto input = [&](int Choice, const std::vector<std::pair<int, int>>& Points) {
    std::string in(1, static_cast<char>(Choice));
    const auto word = [&in](int V) {
      in += static_cast<char>(V & 0xFF);
      in += static_cast<char>((V >> 8) & 0xFF);
    };
    word(static_cast<int>(Points.size()));
    word(static_cast<int>(bytes.size()));
    in += bytes;
    for (const auto& [x, y] : Points) {
      word(x);
      word(y);
    }
    return in;
  };
  const std::vector<std::pair<int, int>> points{{50, 50}, {50, 150}, {0, 380}, {500, 500}, {50, 250}, {-50, -50}};
  Require(bytes.size() < 65536, "the closed-area layer fits its part");
  Seed("closedarea", "parcel", input(0, points));
  Seed("closedarea", "building", input(1, points));
  Seed("closedarea", "building-sublayer1", input(3, {{250, 50}}));
  Seed("closedarea", "parcel-all", input(6, points));
}

// Layer files for the tree: a line layer of three sublayers (line styles 1,
// 3 and 20, one 3-D, one with a display threshold) and a text layer of two
// (a free and a fixed justification, constant height, italic, a masked
// layer with two numbers), their records written by the objects
// themselves, spread along the diagonal of the harness's world 0..200; one record rewritten
// and one archived. Choice byte: bit 0 text, bit 1 edit and save, bits 2-7
// the small window's corner (here 9 units).
void LayerTreeFiles() {
  SetDefaultLayerLockWait(nullptr);
  // The objects ask the program's libraries, which read the settings: keep
  // their file in the work folder, not the current one.
  SetLibraryErrorBox([](const std::string&) {});
  SetSettingsMessageBox([](const std::string&, const std::string&) {});
  SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>((gWork / "tolvika.ini").string()));
  const std::string dir = gWork.string() + "/";
  for (int text = 0; text < 2; ++text) {
    const std::string name = text ? "tree----.--t" : "tree----.--l";
    fs::remove(gWork / name);
    TMainWarstwaHeader h;
    h.Kind = text ? 0 : 1;
    h.Description = text ? "Opisy drzewa" : "Linie drzewa";
    std::unique_ptr<TNewTextLinWarstwaFile> f;
    if (text) f = TNewTextWarstwaFile::CreateNew(nullptr, dir, h, name);
    else f = TNewLinWarstwaFile::CreateNew(nullptr, dir, h, name);
    std::uint8_t mode = kOpenWrite;
    if (f->Open(mode) != 0) {
      std::fprintf(stderr, "fuzz_seeds: tree layer open failed\n");
      std::exit(1);
    }
    const int sublayers = text ? 2 : 3;
    for (int i = 0; i < sublayers; ++i) {
      TWarstwaHeader sub;
      sub.Type = 4u | static_cast<std::uint32_t>(h.Kind);
      sub.ShortName = "Pod" + std::to_string(i);
      sub.FullName = "Podwarstwa numer " + std::to_string(i);
      sub.Colour = 0x0000FFu << (8 * i);
      sub.PrintColour = sub.Colour;
      if (text) {
        sub.Justification = static_cast<std::uint8_t>(i == 0 ? 7 : 0x10 | 5);
        if (i == 1) {
          sub.Type |= (1u << 20) | (1u << 16) | (1u << 21);
          sub.SizeMultiplier = 2.5f;
          sub.TextParam = "TREE";
          sub.Param38 = 2u | (3u << 8) | (9u << 16);  // two masked sublayers, 3 and 9
        }
      } else {
        const std::uint16_t styles[] = {1, 3, 20};
        sub.StyleNumber = styles[i];
        sub.StyleMultiplier = 1.5f;
        sub.Width1 = 0.1f;
        sub.Width2 = 0.5f;
        if (i == 1) sub.Type |= 1u << 16;
        if (i == 2) sub.Threshold = 2000;
      }
      f->WritePodwarstwaHeader(sub, i);
    }
    auto add = [&](const TEGraphObj& obj, int sub) {
      ObjectSaveRecord r;
      obj.SaveToRecord(r);
      r.SetSublayer(static_cast<std::uint8_t>(sub));
      f->AddRecord(r);
    };
    for (int i = 0; i < 24; ++i) {
      const double x = 5 + 7.5 * i, y = 5 + 7 * i;
      const int sub = i % sublayers;
      if (text) {
        switch (i % 4) {
          case 0: add(TWysKatNapis(TRealPoint{x, y}, "Działka " + std::to_string(i), 2.5, 7, i % 8 == 0, 0.3f), sub); break;
          case 1: add(TWysKatOdnNapis(TRealPoint{x, y}, "12/" + std::to_string(i), 2, 3, false, 0.0f,
                                      TRealPoint{x + 4, y - 4}), sub); break;
          case 2: add(TLicznikMianownik(TRealPoint{x, y}, "125", std::to_string(i), 2, 7, false, 0.0f), sub); break;
          default: {
            TWysKatSymbol symbol;
            symbol.Text = "KRZ";
            symbol.Height = 2;
            symbol.Position = TRealPoint{x, y};
            add(symbol, sub);
          }
        }
      } else {
        switch (i % 4) {
          case 0: add(TLiniaSpecjalna(TRealPoint{x, y}, TRealPoint{x + 20, y - 15}, nullptr, 1.0), sub); break;
          case 1: add(TOkragSpecjalny(TPointRec{x, y, 1.5f}, 4 + i % 3), sub); break;
          case 2: add(TLukSpecjalny(TPointRec{x, y, 0}, TPointRec{x + 10, y, 0}, i % 3 ? 7 : -7), sub); break;
          default: add(TPunkt(TRealPoint{x, y}), sub);
        }
      }
    }
    ObjectSaveRecord r;
    f->ReadRecordAt(5, r);
    f->WriteRecord(5, r);
    f->MoveToArch(9, 9);
    f->Close();
    const std::string bytes = ReadAll(gWork / name);
    const char base = static_cast<char>(text | (3 << 2));
    Seed("layertree", text ? "text-read" : "line-read", std::string(1, base) + bytes);
    Seed("layertree", text ? "text-edit" : "line-edit", std::string(1, static_cast<char>(base | 2)) + bytes);
  }
  ReleaseLineManager();
  ReleaseSymbolManager();
  FreeGlobalnaKonfiguracja();
  SetSettingsMessageBox(nullptr);
  SetLibraryErrorBox(nullptr);
}
}  // namespace

namespace {

// --- User-menu files ---------------------------------------------------------

// The menu files are composed as text; the icon block's data lines come from
// the imported icon's own writer. Choice byte: bit 0 activity menu, bit 1
// edit mode.
void MenuFiles() {
  // A 2 x 2 BMP file image, 24 bits.
  std::string bmp = "BM";
  const auto u32 = [&bmp](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<char>((v >> (8 * i)) & 255));
  };
  const auto u16 = [&bmp](std::uint16_t v) {
    bmp.push_back(static_cast<char>(v & 255));
    bmp.push_back(static_cast<char>(v >> 8));
  };
  u32(54 + 16); u32(0); u32(54);
  u32(40); u32(2); u32(2); u16(1); u16(24); u32(0); u32(16); u32(2835); u32(2835); u32(0); u32(0);
  for (int row = 0; row < 2; ++row) bmp += std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);
  // The menu editor imports the same image as an icon file.
  Seed("menubitmap", "seed-0", bmp);
  TInBitmap icon("ik", nullptr, std::vector<std::uint8_t>(bmp.begin(), bmp.end()));
  std::string block;
  icon.SaveToFile(block);

  const std::string visibility =
      "1\r\nMargines=3\r\nRozmiar H=40\r\nIkona=ik\r\n" + block +
      "Ikona_Koniec\r\n****\r\nPod,podmenu,\r\n**\r\nDrogi,*ik,,\r\nw l Drogi 3\r\n"
      "c d obreby\r\n**\r\n-\r\n**\r\n|\r\n****\r\nGlowne,,*IK\r\n**\r\nOtworz,,Pod,\r\n"
      "**\r\nKlawisze,,,Drogi\r\nm ^F1\r\nn t \\Kat\\Opisy\r\nk s *\r\n";
  const std::string activity =
      "2\r\nMargines=2\r\n****\r\nRysuj,,\r\n**\r\nLinia,,,\r\nTYP=1\r\nWARSTWA=drogi\r\n"
      "PODWARSTWA=2\r\nTYP LINII=$10\r\nGRUBOSC=1\r\nSKALA=1.5\r\nWSTAW=T\r\n"
      "GENERATOR=g\r\nODSTEP=0.5\r\nKATALOG=k\r\n**\r\nTekst,,,Linia\r\nTYP=2\r\n"
      "WARSTWA=opisy\r\nWYSOKOSC=2\r\nKAT=30\r\nPODKRESLENIE=n\r\nODNOSNIK=t\r\n"
      "JUSTYFIKACJA=5\r\nTEKST=Ala\r\nSYMBOL=drzewo\r\nNAZWA LINII=kreska\r\n";
  Seed("menufile", "seed-0", std::string(1, '\0') + visibility);
  Seed("menufile", "seed-1", std::string(1, '\2') + visibility);
  Seed("menufile", "seed-2", std::string(1, '\1') + activity);
  Seed("menufile", "seed-3", std::string(1, '\3') + platform::Utf8ToCp1250(activity));
}

// Toolbar positions as the main form saves them: docked in two docks and
// floating, one hidden.
void ToolbarPositionFiles() {
  auto form = platform::MakeForm<platform::TForm>();
  form->SetBounds(0, 0, 500, 400);
  auto* top = form->Create<TDock>(nullptr, "DockTop");
  top->SetParent(form.get());
  auto* bottom = form->Create<TDock>(nullptr, "DockBottom");
  bottom->SetPosition(TDockPosition::dpBottom);
  bottom->SetParent(form.get());
  const char* names[] = {"Standard", "Edycja", "Pomiar"};
  TDock* docks[] = {top, bottom, nullptr};
  for (int i = 0; i < 3; ++i) {
    auto* bar = form->Create<TToolbar>(nullptr, names[i]);
    bar->SetDockRow(i);
    bar->SetDockedTo(docks[i]);
    form->Create<TToolbarButton>(bar);
    form->Create<TToolbarSep>(bar);
    form->Create<TToolbarButton>(bar);
  }
  form->Get<TToolbar>("Edycja").SetVisible(false);
  const std::string path = Work("toolbars.ini");
  SaveToolbarPositionsToIni(*form, path);
  Seed("toolbarpos", "seed-0", ReadAll(path));
}

// --- View and cursor settings ----------------------------------------------

// Written by the two groups, then the keys only read (the decimals and the
// angle unit) and a file of values no setting can have.
void ViewSettingsFiles() {
  const std::string path = Work("view.ini");
  {
    platform::TIniFile ini(path);
    TKrzyzConf cursor;
    cursor.CelownikWmm = 2.5;
    cursor.SnapType = 3;
    cursor.Write(ini);
    TTvViewCfg view;
    view.RozmiarX = 1024;
    view.RozmiarY = 700;
    view.KolorTla = 0x00FF80;
    view.LastBase = "Gmina Łódź";
    view.Write(ini);
    ini.WriteInteger("Dzialki", "Ilość cyfr po przecinku", 3);
    ini.WriteBool("Działki", "Stopnie", false);
  }
  Seed("viewsettings", "seed-0", ReadAll(path));
  Seed("viewsettings", "seed-1",
       "[Krzyz]\r\nCelownikW=-4\r\nTyp zatrzasku=300\r\n[Digitizer]\r\nCelownikWmm=1e999\r\n"
       "[Dzialki]\r\nIlo\x9c\xe6 cyfr po przecinku=2000000000\r\n"
       "[Okno]\r\nKolorTla=zielony\r\nRozmiarX=100000\r\nRozmiarY=0\r\nInterwal odswierzania=-1\r\n"
       "[Inne]\r\nInterwa\xb3 automatycznego zachowywania=99999999\r\n");
}

// --- Catalogue files of a layer database ----------------------------------

// "baza.cnf" has no writer in the program: number, kind letter and name lines.
void CatalogueNumberFiles() {
  Seed("bazacnf", "seed-0", "12 L ROADS\r\n  7 t roads \r\n\r\n3 L RZEKI\r\n12 L ROADS\r\n");
  Seed("bazacnf", "seed-1", "Nazwa=Katalog 1\r\nSymbole=znaki.sym\r\n");
  Seed("bazacnf", "seed-2", "1 T\tA\n-2147483648 L MIN\n2147483647 T MAX\n9 ABC\n");
  Seed("bazacnf", "seed-3", platform::Utf8ToCp1250("5 L DZIAŁKI\r\nx L ZŁE\r\n"));
}

// Written by the main settings' own writers from the defaults and from
// changed values, then a file of values out of every range.
void MainSettingsFiles() {
  const std::string path = Work("main.ini");
  TMainSettings s;
  s.Config.Decimals = 3;
  s.Config.DecimalFactor = 1000;
  s.Config.Font = TFontSpec{"Arial", 12, 238, 1, 0};
  s.Config.StabilisedRadii = TFourReals{1, 0.4f, 0.4f, 0.3f};
  s.Config.ParcelLine.Name = "GDE";
  s.Config.PointSymbol.Name = "GRO";
  s.Config.TemplateLayerFolder = "Wzorce łąk";
  s.RemoteControls.push_back(std::make_unique<TRemoteControl>("/wsad/a.txt"));
  s.ResPrn().Title = "Rezerwacja";
  {
    platform::TIniFile ini(path);
    WriteRemoteControls(ini, s.RemoteControls);
    WriteConfigRows(ini, s.Config, true);
    WritePrintLayouts(ini, s.Layouts);
    ini.WriteString("baza", "Przykład", "Opis");
    ini.WriteString("Przykład", "Sterowanie", "PRZ");
  }
  Seed("mainconfig", "seed-0", ReadAll(path));
  Seed("mainconfig", "seed-1",
       platform::Utf8ToCp1250(
           "[Różności]\r\nStandard polskich liter w DXF=3\r\n"
           "[Działki]\r\nIlość cyfr po przecinku=256\r\nStrefa odwzorowawcza=6\r\n"
           "Domyślna justyfikacja=10\r\nKolor połączeń=zz\r\nCzcionka=,x\r\n"
           "Promień kół dla punktów stabilizowanych=1,x,,1e39,5\r\n"
           "Rodzaj linii dla działek=brak\r\nGrubość punktów przy wydruku=nie\r\n"
           "[Siatka kwadratów]\r\nWysokość godeł=abc\r\nJustyfikacja godeł=0\r\n"
           "[Sterowanie wsadowe]\r\n7=/c\r\nx=/d\r\n1=\r\n"));
}

// "okno.inf" has no writer in the program: name and two corners a line.
void WindowAreaFiles() {
  Seed("windowareas", "seed-0",
       platform::Utf8ToCp1250("A 100 200 50 300\r\nB 1 2 3\r\nC 0 0 10 x\r\n\tŁąka -5.5 7 -10 2 reszta\n"));
}

// "Kody_U.ini" of a parcel base, written by the ini writer (the program only
// reads it): a quoted replacement and codes of several keys; then a bare
// Polish letter, empty values and items, and a key written twice.
void LandCodeFiles() {
  const std::string path = Work(kLandCodesFile);
  {
    platform::TIniFile ini(path);
    ini.WriteString("Ustawienia", "Zastąp /", "\"_\"");
    ini.WriteString("Kontury klasyfikacyjne", "R", "I,II,IIIa,IIIb");
    ini.WriteString("Kontury klasyfikacyjne", "Ł", "III,IV");
    ini.WriteString("Kontury klasyfikacyjne", "Ls", "");
  }
  Seed("landcodes", "seed-0", ReadAll(path));
  Seed("landcodes", "seed-1",
       platform::Utf8ToCp1250("[Ustawienia]\r\nZastąp /=ś\r\n[Kontury klasyfikacyjne]\r\nPs=,V,\r\n"
                              "R= I ,,VI\r\nr=II\r\n=x\r\n"));
}

// --- Objects dictionaries --------------------------------------------------

// The four dictionaries of an objects database, each written by its
// configuration file (as the configuration windows write them): codes of
// every object type with Polish letters and base types, labels of a code,
// element labels on two layers, and interface lines of every type,
// libraries among them ("obj..." and "part...", which the interface
// harness's fake loader answers). A second seed of each holds lines as
// other programs write them: blanks and runs of separators, a quote in a
// text, a long code.
void ObjectDictionaryFiles() {
  const std::string dir = gWork.string() + "/";
  auto written = [&](TObjectConfig& config, const std::vector<std::string>& lines) {
    Work(std::filesystem::path(config.Path()).filename().string());
    config.Lines = lines;
    config.Save(nullptr, "");
    return ReadAll(config.Path());
  };
  TDescrConfig descr(dir, kDescriptionsFile);
  Seed("topodescriptions", "seed-0",
       written(descr, {R"("BUD",3,"Budynek","bud",0,0,1,16,3,"wysokość","","")",
                       R"("DROGA",8,"Droga gminna","",0,0,0,1,5,"nr","kat","")",
                       R"("ZŁOŻ",0,"Zespół","zł",0,0,0,2,6,"nazwa","","")",
                       R"("GRAF",20,"Sieć","sie",0,0,0,1,0,"","","")"}));
  Seed("topodescriptions", "seed-1",
       platform::Utf8ToCp1250("  \"bud\" ,, 3 ,\"Bud \"\"A\"\", b\",\"x\"\r\n\r\n\"abcdefghijklmn\",1\r\n\"A\",2,\"a b\r\n"));
  TAttrConfig attr(dir, kLabelCodesFile);
  Seed("topolabelcodes", "seed-0",
       written(attr, {R"("BUD",1,"WYS","Wysokość",2,1)", R"("BUD",2,"NR","Numer",0,3)", R"("DROGA",1,"KAT","Kategoria",1,0)"}));
  Seed("topolabelcodes", "seed-1", platform::Utf8ToCp1250("\"bud\",1,\"wysx\"\r\n\"A\",300,\"X\"\r\n"));
  TLayersConfig layers(dir, kCatalogueLayersFile);
  TLAttrConfig layerLabels(dir, attr, layers, kLayerLabelsFile);
  Seed("topolayerlabels", "seed-0",
       written(layerLabels, {R"("BUD",5,2,1,2)", R"("BUD",1,0)", R"("DROGA",65541,255,1)"}));
  Seed("topolayerlabels", "seed-1", platform::Utf8ToCp1250("\"a\",1,2,3,4,5,6,7,8,9,10,11,12\r\n\"b\"\r\n"));
  TInterfConfig interf(dir, "", kInterfacesFile);
  Seed("topointerfaces", "seed-0",
       written(interf, {R"("BUD","/opt/zapytanie",0,0,1,1,Courier New,10,238)", R"("droga","/opt/znacz",1,0,0,0,Arial,12,204)",
                        R"("~BUD","/opt/objlib.so",6,0,1,1,,,)", R"("SIEC","/opt/partlib.so",6,0,1,1,,,)",
                        R"("~bud","/opt/objlib.so",6,0,0,0,,,)", R"("A","/opt/inna.so",6,0,1,1,,,)"}));
  Seed("topointerfaces", "seed-1",
       platform::Utf8ToCp1250("\"a\",\"C:\\prog,x.exe\",4\r\n\"b\",\"objlib\",6\r\n,,,,,,,,,,\r\n"));
}

// Local-system definition files of the sheet sections (no writer in the
// program): one chain of two factors with comments and blanks in its
// prefixes, two chains, none; each behind its zone byte.
void LocalSectionsFiles() {
  Seed("localsections", "seed-0",
       std::string(1, '\x01') +
           platform::Utf8ToCp1250("1:5000 & skala\r\n2500\r\n4000\r\n/2/2\r\n_-_ & przedrostek\r\n1 2\r\n3 4\r\n"
                                  ".\r\na b\r\nc d\r\n_x\r\n\r\n/\r\nŁĄKA 5600000 4400000\r\nA 5602500 4400000\r\n"));
  Seed("localsections", "seed-1",
       std::string(1, '\x00') + "1:5000\n2500\n4000\n/2\n\n1 2\n3 4\n\n/3\nP\na b c\nd e f\ng h i\n\n/\n"
                                 "A 0 0\nAB 2500 0\nC 0 4000\n");
  Seed("localsections", "seed-2", std::string(1, '\x02') + "1:1000\r500\r800\r/\rX1 100.5 -200\r");
}

// Point-pair files of the transformation: written by the evaluation
// window's writer (a description with Polish letters, one empty, large and
// small coordinates), and one typed by hand with the numbers over lines.
void PointPairFiles() {
  TPointFitList pairs;
  pairs.push_back(std::make_unique<TRPointFit>("Słup 7", 5500123.456789012, 4400987.654321098, -0.00012345, 1e10));
  pairs.push_back(std::make_unique<TRPointFit>("", -7, 8, 9, -10));
  pairs.push_back(std::make_unique<TRPointFit>("P3 przy drodze", 1.5, 0, 1e-300, 2.5));
  Seed("pointpairs", "seed-0", PointPairsText(pairs));
  Seed("pointpairs", "seed-1", "100 200\t0\r\n0  P1\r\n110 200 10 0 P2\n103 207 3 7\n\x1a");
}

// Designations behind their choice bytes (zone, scale, X and Y): a 1:500
// designation and a point of it, one of 1:2 000 with a trailing blank, one
// of 1:5 000.
void GodloTexts() {
  auto seed = [](const std::string& Name, int Zone, int Scale, double X, double Y, const std::string& Text) {
    std::string bytes;
    bytes += static_cast<char>(Zone - 1);
    bytes += static_cast<char>(Scale);
    for (double value : {X, Y}) {
      std::uint64_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      for (int i = 0; i < 8; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    Seed("godlo", Name, bytes + Text);
  };
  seed("seed-0", 1, 0, 5600100, 4400100, "110.443.213.3");
  seed("seed-1", 1, 2, 5640000, 4416000, "110.443.21 ");
  seed("seed-2", 5, 3, 800000.5, 300000.25, "524.123.4");
}

// Fit-point files (no writer in the program) behind their kind byte: plain
// pairs, described points with a word too many, a point with a height and a
// described one of the kind with heights, a line of one token, a bad number.
void FitPointFiles() {
  Seed("fitpoints", "seed-0",
       std::string(1, '\x01') + platform::Utf8ToCp1250("12.5 7.25\r\nP1 12.5\t7.25 słowo\r\n\r\n"
                                                        "Łąka -5e2 +3\r\nsamo\r\n"));
  Seed("fitpoints", "seed-1", std::string(1, '\x02') + "100 200 3.5\nP1 100 200\nP2 1 2 3 4\n1 2\n");
  Seed("fitpoints", "seed-2", std::string(1, '\x03') + "A 1 2\nB 1,5 3\nC 4 5\n");
}

// Batch-control files as another program writes them: two records with a
// point, an indented end line, an unknown identifier, no final end line.
void BatchFiles() {
  Seed("batchfile", "seed-0", platform::Utf8ToCp1250("B2\r\nokno\r\n12/3\r\nP 100\r\n  **\r\n"
                                                     "nieznana\r\nx\r\n**\r\n  żółta \r\n\r\nD 7\r\n8"));
}

// List files as users and query-interface programs write them: comments,
// parcel and point lines with ranges and prefixes, a kind word, junk before
// the kind letter, Polish letters, a bad line and an empty one, CR LF line
// ends; LF and lone CR line ends with no final line end.
void ListFiles() {
  Seed("listfile", "seed-0",
       platform::Utf8ToCp1250("; wybór działek\r\nd 12\r\nDzialka 12/3 reszta\r\np 12:15\r\nD 12*\r\n"
                              "P 1.*\r\n  -- p Ł-7\r\nx 12\r\n\r\nD\r\nPunkt: 1-5/ą\r\n"));
  Seed("listfile", "seed-1", platform::Utf8ToCp1250("d 1\np 2\rd\t3 \r\rPunkt żółty 15:17"));
}

// Menu lists as the menu pages write them, with an empty value, a third
// part, a value without a comma and an empty name.
void NamedFileLists() {
  Seed("namedlist", "seed-0",
       platform::Utf8ToCp1250("[Menu widoczności]\r\n1=Pierwsze,/m/p.mnu\r\nb=\r\nc=Trzy,/m/t.mnu,reszta\r\n"
                              "[Menu aktywności]\r\nx=Bez pliku\r\n2=,/m/a.mnu\r\n3= Łąka , plik \r\n"));
}

// Endpoint records as the writer makes them, an announcement with CR LF and
// one whose endpoint holds a blank.
void EndpointRecords() {
  Seed("endpointrecord", "seed-0",
       platform::FormatEndpointRecord({1104, "/run/user/1000/iface-4242", "4242"}));
  Seed("endpointrecord", "seed-1", "1104 /run/user/1000/a b 17\r\n");
  Seed("endpointrecord", "seed-2", "1108 /run/user/1000/tolvika-9 0");
  Seed("endpointrecord", "seed-3", QueryRecord("/run/user/1000/tolvika-9-1", "/tmp/a b/tv_q12.no"));
  // The selection window's answers as programs write them.
  Seed("selectionanswer", "seed-0", ExchangeFileBytes({"0", "/tmp/lista.txt"}));
  Seed("selectionanswer", "seed-1", ExchangeFileBytes({"1 2 3", "/tmp/wybór ą.txt", "**"}));
  Seed("selectionanswer", "seed-2", "0\n/tmp/l");
  // Search interfaces' answers: parcels two lines each, parcels of another
  // base one line each with Polish letters, points with LF line ends, an
  // unknown type.
  Seed("searchanswer", "seed-0", ExchangeFileBytes({"0 1", "**", "5", "7", "6", "12/3"}));
  Seed("searchanswer", "seed-1", ExchangeFileBytes({"3 12", "/bazy/łąka", "opis", "**", "0012-106", "12/RIIa"}));
  Seed("searchanswer", "seed-2", "0 13\n**\n1-1\n1-2\n");
  Seed("searchanswer", "seed-3", "1 5\r\n**\r\n1\r\n");
  // Information answers: code page 1250 with its option, two blocks with the
  // markup; Mazovia letters, LF line ends and no closing "**"; a first line
  // with the option on it and no blocks.
  Seed("interfaceanswer", "seed-0",
       ExchangeFileBytes({"0 0 40 10", "font=windows", "**", "1 Działka 12/3", "Pole: ~20,1250 ha~2",
                          "~3Uwaga~3 ~1kursywa~1 ~x", "**", "2 Punkt 7", "X: 1.00", "**"}));
  Seed("interfaceanswer", "seed-1", std::string("3 4 20 5\nOPCJA\n**\n\n12 Tytu\x92\n\x8f\x95\x90~\n**\n7 x\ny"));
  Seed("interfaceanswer", "seed-2", "0 0 500 -3 FONT=WINDOWS**\r\n");
}

// Query files as the editor writes them for interface programs: a parcel
// query with Polish letters and a blank in its answer path, a hand-over
// that expects no answer, a selection query with LF line ends, and a query
// abandoned before its first item.
void QueryFiles() {
  Seed("interfkit_answerpath", "seed-0",
       platform::Utf8ToCp1250("1 0 50 1\r\n/tmp/Dane łąki/tv_a82.n\r\n/home/dane/\r\n**\r\n12/3\r\n12/4\r\n"));
  Seed("interfkit_answerpath", "seed-1", "0 3 0\r\nnul\r\nxxx\r\n**\r\n1 2\r\n99\r\n**\r\n");
  Seed("interfkit_answerpath", "seed-2", "0\n/tmp/tv_a7.no\nxxx\n/home/\n**\n");
  Seed("interfkit_answerpath", "seed-3", "1 0 50 1\r\n/tmp/tv_a1.n\r\n");
}

// The database sets: a tree read from a file with every kind of key,
// written by the sets' own writer, and a file with numbering no writer makes.
// A parcel base's records, number format headers, a ring file and a link
// chain, each behind the harness's choice bytes; number texts as records
// store them.
void ParcelBaseFiles() {
  auto u32 = [](std::uint32_t v) {
    std::string bytes(4, '\0');
    PutU32(reinterpret_cast<std::uint8_t*>(bytes.data()), v);
    return bytes;
  };
  auto u16 = [](std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  TPointRecord point;
  point.Number = "12-345/6";
  point.X = 5601608.11;
  point.Y = 5823758.37;
  point.NumberX = point.X + 1;
  point.NumberY = point.Y - 1;
  point.Justification = -5;
  point.Feature = 3;
  point.LinkCount = 2;
  point.Links = {4, 9, 0, 0};
  point.Created = 0x12345678;
  point.CreatedBy = 7;
  std::string bytes(PointRecSize, '\0');
  EncodePointRecord(point, reinterpret_cast<std::uint8_t*>(bytes.data()));
  Seed("parcelbase", "point", std::string(1, '\0') + bytes);
  TLotRecord lot;
  lot.Number = "0012-Łąka/ab";
  lot.X = 10;
  lot.Y = 20;
  lot.Extent.MinX = 1;
  lot.Extent.MaxX = 2;
  lot.Extent.MinY = 3;
  lot.Extent.MaxY = 4;
  lot.RingOffset = 8;
  lot.RingCount = 4;
  lot.Archive = RecordArchived;
  bytes.assign(LotRecSize, '\0');
  EncodeLotRecord(lot, reinterpret_cast<std::uint8_t*>(bytes.data()));
  Seed("parcelbase", "lot", std::string(1, '\1') + bytes);
  const auto header = EncodeNumberFormatHeader(TBaseFileKind::Lots, {5, 2, 5, 10});
  Seed("parcelbase", "format", std::string{'\2', '\0'} + std::string(header.begin(), header.end()));
  Seed("parcelbase", "format-default", std::string{'\2', '\1'} + std::string(5, '\0'));
  // Two rings, the second at offset 16: 3 1 2 3 | 7 8 7.
  Seed("parcelbase", "ring", std::string(1, '\3') + u32(16) + u16(3) + u32(0) + u32(3) + u32(1) + u32(2) +
                                 u32(7) + u32(8) + u32(7));
  // A chain of three nodes from offset 16: 16 -> 0 -> 8.
  Seed("parcelbase", "chain", std::string(1, '\4') + u32(16) + u16(3) + u32(5) + u32(8) + u32(6) +
                                  u32(0xFFFFFFFF) + u32(4) + u32(0));
  Seed("parcelbase", "number", std::string{'\5', '\0'} + "12-345/6");
  Seed("parcelbase", "point-number", std::string{'\5', '\1'} + "1234.5678-123456/12");
}

// "cechy.cnf" and "osnowy.cnf" of a parcel base have no writer in the
// program: feature names, and classes with symbols, behind the choice byte.
// Lock files of a parcel base behind the harness's choice byte: two slots
// of 120 data bytes, one publishing a point and a parcel, the other dead.
void LockFiles() {
  const std::uint32_t slotSize = 120;
  std::string file = "TV";
  file += std::string{'\2', '\0'};
  file += std::string{static_cast<char>(slotSize), '\0', '\0', '\0'};
  file += '\0';  // the guard byte
  auto slot = [&](std::uint16_t owner, std::uint32_t lots, std::uint32_t points, const std::string& point,
                  const std::string& lot) {
    std::string bytes(11 + slotSize, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
    PutU16(p, owner);
    PutU32(p + 2, lots);
    PutU32(p + 6, points);
    if (points > 0) {
      p[11] = static_cast<std::uint8_t>(point.size());
      std::copy(point.begin(), point.end(), bytes.begin() + 12);
    }
    if (lots > 0) {
      const std::size_t at = 11 + slotSize - 26;
      p[at] = static_cast<std::uint8_t>(lot.size());
      std::copy(lot.begin(), lot.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    }
    return bytes;
  };
  file += slot(7, 1, 1, "0001.01-12", "0012-345/6");
  file += slot(9, 0, 0, "", "");
  for (char choice : {'\0', '\3', '\7', '\x0f'})
    Seed("lockfile", "two-slots-" + std::to_string(static_cast<int>(choice)), std::string(1, choice) + file);
  Seed("lockfile", "header-only", std::string(1, '\3') + file.substr(0, 9));
}

// Reservation files written through the store's own record writers: jobs
// 5/2020 and 12/2001 and a deleted one, points "1-10" and "1-11" of the
// first job, "1-20" of the second and a deleted one, the indexes made by the
// store's opening. Seeds: the indexes' own bytes (not shared and shared),
// all three made anew, RezPunkt.idx alone made anew, and RezPunkt.dat
// missing; each followed by the numbers "1-10", "1-20" and "1-12".
void ReservationFiles() {
  const fs::path dir = gWork / "reservations";
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    TDataBase made(dir.string(), 1, false, false, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    Require(made.Error == 0, "a new parcel base");
  }
  auto dataFile = [](std::uint16_t recSize, const std::vector<std::string>& records) {
    std::string file(recSize, '\0');
    auto* h = reinterpret_cast<std::uint8_t*>(file.data());
    PutU32(h, 0xFFFFFFFFu);
    PutU16(h + 12, recSize);
    for (const std::string& r : records) file += r;
    return file;
  };
  auto job = [](std::uint8_t status, const char* sek, std::uint16_t nr, std::uint16_t year) {
    TResJobRecord j;
    j.Status = status;
    j.Sek = TReservationStore::SekField(sek);
    j.Nr = nr;
    j.Year = year;
    j.Lp = 1;
    std::string image(kResJobRecSize, '\0');
    EncodeResJobRecord(j, reinterpret_cast<std::uint8_t*>(image.data()));
    if (status != 0) PutU32(reinterpret_cast<std::uint8_t*>(image.data()) + 1, 0xFFFFFFFFu);
    return image;
  };
  auto point = [](std::uint8_t status, const char* number, std::uint32_t jobRec) {
    TResPointRecord p;
    p.Status = status;
    p.PointNumber = number;
    p.Job = jobRec;
    std::string image(kResPointRecSize, '\0');
    EncodeResPointRecord(p, reinterpret_cast<std::uint8_t*>(image.data()));
    if (status != 0) PutU32(reinterpret_cast<std::uint8_t*>(image.data()) + 1, 0xFFFFFFFFu);
    return image;
  };
  std::string jobs = dataFile(kResJobRecSize, {job(0, "AB", 5, 2020), job(1, "QQ", 9, 2020), job(0, "AB", 12, 2001)});
  std::string points = dataFile(kResPointRecSize, {point(0, "1-10", 1), point(0, "1-11", 1), point(1, "1-12", 1),
                                                   point(0, "1-20", 3)});
  // The deleted records on the free list.
  PutU32(reinterpret_cast<std::uint8_t*>(jobs.data()), 2);
  PutU32(reinterpret_cast<std::uint8_t*>(jobs.data()) + 4, 1);
  PutU32(reinterpret_cast<std::uint8_t*>(points.data()), 3);
  PutU32(reinterpret_cast<std::uint8_t*>(points.data()) + 4, 1);
  {
    std::ofstream(dir / kResJobFileName, std::ios::binary) << jobs;
    std::ofstream(dir / kResPointFileName, std::ios::binary) << points;
  }
  {
    TDataBase base(dir.string(), 1, false, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    Require(base.Error == 0, "the parcel base");
    TReservationStore store(dir.string(), base, false, false,
                            [](const std::string&, const std::string&, unsigned) { return platform::IDNO; });
    store.OpenFiles(false);
    Require(store.IsOpen(), "the reservation files");
  }
  auto u16 = [](std::size_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  auto part = [&](const std::string& bytes) { return u16(bytes.size()) + bytes; };
  std::string numbers;
  for (const char* n : {"1-10", "1-20", "1-12"}) numbers += std::string(1, static_cast<char>(std::strlen(n))) + n;
  auto input = [&](char choice) {
    std::string bytes(1, choice);
    bytes += part(jobs) + part(points);
    for (const char* name : {kResJobIndexName, kResJobPointIndexName, kResPointIndexName})
      bytes += part(ReadAll(dir / name));
    return bytes + numbers;
  };
  Seed("reservations", "files", input('\0'));
  Seed("reservations", "files-shared", input('\1'));
  Seed("reservations", "indexes-made", input('\x0E'));
  Seed("reservations", "point-index-made", input('\x09'));
  Seed("reservations", "point-file-missing", input('\x20'));
}

// Headers written over a fresh parcel base's record files: none, the
// engine's header of Dzialki.dat with a parcel format 5, 2, 5, 10, and the
// point file cut inside its header.
void DatabaseFiles() {
  Seed("database", "untouched", std::string(3, '\0'));
  std::string lots(21, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(lots.data());
  PutU32(p, 0xFFFFFFFFu);
  PutU16(p + 12, LotRecSize);
  const auto header = EncodeNumberFormatHeader(TBaseFileKind::Lots, {5, 2, 5, 10});
  std::copy(header.begin(), header.end(), lots.begin() + 16);
  Seed("database", "lot-format", std::string{'\0', static_cast<char>(lots.size()), '\0'} + lots);
  Seed("database", "points-cut", std::string{'\2', '\0', '\12'} + std::string(12, '\0'));
}

// A small parcel base written through the services for the services
// harness: points "1-1" to "1-10", six triangles round "1-1" (a chain of six
// links) and a quadrangle, "1-8" moved (an archived version and rings
// rewritten), "1-9" deleted, "1-10" isolated. The seeds carry its files
// behind the choice byte, the indexes as lists of the active records, then
// operations over it; variants: indexes made anew at the open, the indexes'
// own bytes, a ring pointing past the end of Polaczen.dat, and that ring with
// "1-1"'s chain head past the end of PunktDz.dat besides.
void CadServiceFiles() {
  const fs::path dir = gWork / "cadbase";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<std::int32_t> lotRecs;
  {
    TDataBase made(dir.string(), 1, true, false, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    Require(made.Error == 0, "a new parcel base");
  }
  {
    TDataBase base(dir.string(), 1, true, true, true, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    Require(base.Error == 0, "opening the parcel base");
    TPointsService points(base);
    TLotsService lots(base);
    for (int k = 1; k <= 10; ++k) {
      TPointRecord point;
      point.Number = "1-" + std::to_string(k);
      point.X = 100 + 10 * (k % 3);
      point.Y = 200 + 7 * k;
      point.NumberX = point.X + 1;
      point.NumberY = point.Y + 1;
      point.Feature = static_cast<std::uint8_t>(k % 4);
      Require(points.AddPoint(point, 1, true, nullptr, 1000) == kPointWritten, "AddPoint");
    }
    auto ring = [](std::initializer_list<int> corners) {
      std::vector<std::string> names;
      for (int c : corners) names.push_back("1-" + std::to_string(c));
      names.push_back(names.front());
      return names;
    };
    for (int k = 2; k <= 7; ++k) {
      TLotRecord lot;
      lot.Number = "2-" + std::to_string(k);
      lot.X = 100;
      lot.Y = 200;
      Require(lots.AddLot(lot, ring({1, k, k + 1}), true, nullptr, 2) == kLotWritten, "AddLot");
    }
    TLotRecord quad;
    quad.Number = "3-1/2";
    Require(lots.AddLot(quad, ring({2, 3, 5, 6}), true, nullptr, 3) == kLotWritten, "AddLot");
    TPointGClass moved;
    Require(points.FindPointEx("1-8", moved, true), "FindPointEx");
    TPointRecord after = moved.Rec;
    after.X += 5;
    Require(points.ModifyPoint(after, moved.Rec, true, nullptr, 1000, -1) == kPointWritten, "ModifyPoint");
    Require(points.DeletePoint("1-9", 4, true, nullptr) == kPointWritten, "DeletePoint");
  }
  // Record numbers: points 1-10 as added, 11 the new "1-8"; parcels 1-7.
  auto u16 = [](std::size_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  auto part = [&](const std::string& bytes) { return u16(bytes.size()) + bytes; };
  // The listed index of a record file: every active record under its number.
  auto listed = [&](const char* name, std::uint16_t recSize, std::size_t archiveAt) {
    const std::string file = ReadAll(dir / name);
    std::string entries;
    for (std::size_t at = recSize; at + recSize <= file.size(); at += recSize) {
      if (file[at + archiveAt] != 0) continue;
      std::string entry(4, '\0');
      PutU32(reinterpret_cast<std::uint8_t*>(entry.data()), static_cast<std::uint32_t>(at / recSize));
      const std::size_t length = static_cast<std::uint8_t>(file[at]);
      entries += entry + static_cast<char>(length) + file.substr(at + 1, length);
    }
    return entries;
  };
  // Operations: every reader over the chained point, each parcel and the
  // moved point's history, then the changes.
  std::string ops;
  ops += std::string{'\x10', '\1', '\x00', '\x01', '\x11', '\3'};           // FindPointEx, FindLotEx
  ops += std::string{'\x02', '\x12', '\x22', '\x32'};                       // first and last
  ops += std::string{'\x03', '\2', '\2', '\x13', '\4', '\xFF'};             // steps
  ops += std::string{'\x04', '\1', '\x04', '\2', '\x04', '\x0B'};           // links of points
  for (char k = 1; k <= 8; ++k) ops += std::string{'\x05', k};              // rings
  ops += std::string{'\x15', '\2', '\x15', '\7'};                         // texts' parcels
  ops += std::string{'\x06', '\x07', '\x0B', '\x0E', '\1', '\2'};           // isolated, history, neighbours
  ops += std::string{'\x09', '\2', '\5'};                                   // a minor change
  ops += std::string{'\x08', '\1', '\3', '\x18', '\3', '\1', '\x0A'};       // significant changes
  ops += std::string{'\x0B', '\x2A', '\1', '\4', '\6', '\x0A'};             // AddLot
  ops += std::string{'\x0D', '\7', '\x2D', '\6', '\1', '\2', '\4', '\6'};   // ModifyLot
  ops += std::string{'\x0A', '\2', '\x0C', '\x0A', '\x0C', '\x04'};        // DeleteLot, DeletePoint
  ops += std::string{'\x05', '\x02', '\x04', '\x01', '\x06'};
  auto input = [&](char choice, bool listedIndexes) {
    std::string bytes(1, choice);
    for (const char* name : {LotsDataFileName, PointsDataFileName, RingFileName, LinkFileName})
      bytes += part(ReadAll(dir / name));
    if (listedIndexes) {
      bytes += part(listed(LotsDataFileName, LotRecSize, 68));
      bytes += part(listed(PointsDataFileName, PointRecSize, 62));
    } else {
      bytes += part(ReadAll(dir / LotsIndexFileName));
      bytes += part(ReadAll(dir / PointsIndexFileName));
    }
    return bytes + ops;
  };
  Seed("cadservices", "base", input('\0', true));
  Seed("cadservices", "base-checked", input('\x20', true));
  Seed("cadservices", "base-new-indexes", input('\x05', true));
  Seed("cadservices", "base-index-files", input('\x0A', false));
  // The loading service in each of its modes after the operations.
  Seed("cadservices", "base-load-parcel-choice", input('\x40', true));
  Seed("cadservices", "base-load-point-choice", input('\x80', true));
  Seed("cadservices", "base-load-archive-date", input('\xC0', true));
  // The listing's parcel search over the same base: the four data files,
  // then texts (X and Y in tenths, a byte numbering the text beforehand)
  // inside, beside and outside the parcels, one numbered already.
  {
    std::string bytes(1, '\0');
    for (const char* name : {LotsDataFileName, PointsDataFileName, RingFileName, LinkFileName})
      bytes += part(ReadAll(dir / name));
    const int texts[][3] = {{1100, 2150, 0}, {1150, 2300, 0}, {1050, 2250, 1}, {1200, 2700, 0}, {900, 1900, 0},
                            {1150, 2150, 0}, {1100, 2400, 0}};
    for (const auto& t : texts)
      bytes += u16(static_cast<std::uint16_t>(t[0])) + u16(static_cast<std::uint16_t>(t[1])) + static_cast<char>(t[2]);
    Seed("lotrings", "base", bytes);
    bytes[0] = '\1';
    Seed("lotrings", "base-sizes-as-given", bytes);
  }
  {
    TDataBase base(dir.string(), 1, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    Require(base.Error == 0, "opening the parcel base");
    base.LockFiles(true);
    TLotRecord lot;
    Require(ReadLotRecord(base.Lots, 2, lot), "ReadLotRecord");
    lot.RingOffset = static_cast<std::uint32_t>(base.RingFile.Size()) + 64;
    Require(WriteLotRecord(base.Lots, 2, lot), "WriteLotRecord");
    Require(base.UnlockFiles(true), "UnlockFiles");
  }
  Seed("cadservices", "ring-past-end", input('\0', true));
  {
    TDataBase base(dir.string(), 1, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    Require(base.Error == 0, "opening the parcel base");
    base.LockFiles(true);
    TPointRecord point;
    Require(ReadPointRecord(base.Points, 1, point) && point.LinkCount > MaxInlineLinks, "the chained point");
    point.Links[0] = static_cast<std::uint32_t>(base.LinkFile.Size()) + 8;
    Require(WritePointRecord(base.Points, 1, point), "WritePointRecord");
    Require(base.UnlockFiles(true), "UnlockFiles");
  }
  Seed("cadservices", "chain-past-end", input('\0', true));
}

// The check and repair harness over the services' base as they left it
// (the ring past the end of Polaczen.dat and the chain head past the end of
// PunktDz.dat included), and over its sound state: a check, a repair, a
// repair with backup and reindexing.
void BaseCheckFiles() {
  const fs::path dir = gWork / "cadbase";
  auto u16 = [](std::size_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  auto input = [&](char choice) {
    std::string bytes(1, choice);
    for (const char* name : {LotsDataFileName, PointsDataFileName, RingFileName, LinkFileName}) {
      const std::string file = ReadAll(dir / name);
      bytes += u16(file.size()) + file;
    }
    return bytes;
  };
  Seed("basecheck", "damaged-check", input('\0'));
  Seed("basecheck", "damaged-repair", input('\1'));
  Seed("basecheck", "damaged-archive-keep-all", input('\x08'));
  Seed("basecheck", "damaged-archive-drop-all", input('\xF8'));
  {
    TDataBase base(dir.string(), 1, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    Require(base.Error == 0, "opening the parcel base");
    Require(base.ControlAndRepair(false, true, false, "", false) == false, "repairing the parcel base");
    Require(base.Error == 0, "the repaired parcel base");
  }
  Seed("basecheck", "sound-check", input('\0'));
  Seed("basecheck", "sound-repair-backup-reindex", input('\7'));
  Seed("basecheck", "sound-archive-keep-all", input('\x08'));
  Seed("basecheck", "sound-archive-drop-all-backup", input('\xFA'));
}

void BaseFeatureFiles() {
  Seed("basetexts", "names", std::string(1, '\x02') +
                                 platform::Utf8ToCp1250("; cechy\r\n1 Punkt graniczny\r\n\r\n2\tSłup\r\n"
                                                        "100 Poza\r\n1 Kamień\r\n4\r\n"));
  Seed("basetexts", "classes", std::string(1, '\x03') + "; osnowa\r\n1 2 GRO\r\n \r\n7 3 BRAK\r\n99 257\r\n");
  Seed("basetexts", "malformed", std::string(1, '\x01') + "1 2 GRO\r\n2 x GRO\r\n");
}

void BaseConfigFiles() {
  const std::string hand = platform::Utf8ToCp1250(
      "; uwaga\r\n[Obca]\r\nx=1\r\n[baza]\r\nPRZ=Przykład\r\nPUSTA=\r\nDRUGA=Przykład\r\n"
      "[PRZ]\r\nDzialki=*C:\\Dz,D:\\I,ID7,WAR\r\nDodatkowe dzialki3=E:\\X,,Stara,S,L,nadmiar\r\n"
      "Kontury klasyfikacyjne=K:\\1,,Gleby\r\nKat2=*W:\\2\r\nKat10=W:\\10\r\nKat1=W:\\1\r\n"
      "Kat1Nazwa=Domy\r\nKat1Wzr5=b*.war\r\nKat1Wzr1=a*.war\r\nKat1IdBazy=B1\r\n"
      "Kat1ObjInterfKonf=O:\\\r\nKat100=W:\\100\r\nSzrafury1=S:\\1,Lasy\r\nSzrafury9=S:\\9\r\n"
      "Operaty=O:\\\r\nSterowanie=\r\nIdentyfikator bazy dla interfejsow=I\r\n"
      "Kartoteka z danymi dla interfejsow=K:\\\r\nRastry=R:\\\r\nUklad lokalny=L.def\r\n"
      "Strefa odwzorowawcza=x\r\n[DRUGA]\r\nStrefa odwzorowawcza=3\r\nDzialki=\r\n");
  Seed("bazaini", "seed-1", hand);
  const std::string path = Work("baza.ini");
  {
    std::ofstream(path, std::ios::binary) << hand;
  }
  platform::TTreeView tree;
  OwnNodeData(tree);
  const platform::TIniFile ini(path);
  platform::TTreeNode* root = LoadBaseConfig(ini, tree, 2);
  Require(SaveBaseConfig(*root, Work("saved.ini")), "SaveBaseConfig");
  Seed("bazaini", "seed-0", ReadAll(gWork / "saved.ini"));
  // The same file read for the interface keys of its sets.
  Seed("interfacekeys", "seed-0", ReadAll(gWork / "saved.ini"));
  Seed("interfacekeys", "seed-1", hand);
}

// --- Settings groups and what they hand on ---------------------------------

// Keystroke texts as the digitizer's buttons and the key actions of user
// menus hold them: the default button keys, and texts of every construct of
// the key language (modifiers, groups, names with counts, braces, Enter, a
// group left open, an unknown name, a count out of range).
void KeystrokeTexts() {
  const TDigitizerCfg defaults;
  Seed("keysend", "seed-0", defaults.GetButtonKeys(TDigitizerCfg::kFirstButton));
  Seed("keysend", "seed-1", "^+{TAB}%(fx)~{LEFT 3}{{}{}}ab{F12}{NUMLOCK}");
  Seed("keysend", "seed-2", "+(ąę)^{HOME}{BS 2}{a 10}~");
  Seed("keysend", "seed-3", "%{ESC");
  Seed("keysend", "seed-4", "{NIEZNANY}{TAB 1001}{ENTER x}(+a");
}

// Written by the digitizer settings' own writer from changed values, and a
// file of values no setting has (a driver path leading out of the folder).
void DigitizerSettingsFiles() {
  const std::string path = Work("digitizer.ini");
  {
    platform::TIniFile ini(path);
    TDigitizerCfg cfg;
    cfg.Driver = "tablet.so";
    cfg.Port = 3;
    cfg.Sound = false;
    cfg.Buttons[2] = "{F2}";
    cfg.Buttons[5] = "^{ENTER}~";
    cfg.Buttons[16] = "";
    cfg.Devices[3] = "/dev/ttyUSB0";
    cfg.Write(ini);
  }
  Seed("digitizercfg", "seed-0", ReadAll(path));
  Seed("digitizercfg", "seed-1",
       "[Digitizer]\r\nDriver=../../tmp/obcy.so\r\nPort=-7\r\nScreenSave=tak\r\nButton2={TAB\r\n"
       "Button17=x\r\nCOM1=\r\nCOM9=/dev/null\r\n");
}

// Written by the markers' own writers from changed looks, and a file of
// colours and shapes out of range.
void MarkerSettingsFiles() {
  const std::string path = Work("markers.ini");
  {
    platform::TIniFile ini(path);
    TMarkerSet set(nullptr);
    for (int i = 0; i < kPointMarkerCount; ++i)
      set.AddMarker(nullptr, kPointMarkerColors[i], kPointMarkerPictures[i]);
    set.Markers[1]->SetLook(0x123456, kLastMarkerPicture);
    set.SaveAll(ini);
    TRectMarker rect(nullptr, 0x00FF00);
    rect.SaveSettings(ini);
    TPolygonMarker polygon(nullptr, kPolygonMarkerColor);
    polygon.SaveSettings(ini);
  }
  Seed("markersettings", "seed-0", ReadAll(path));
  Seed("markersettings", "seed-1",
       "[Markers]\r\nColor0=-1\r\nPicture0=1999\r\nColor1=$7FFFFFFF\r\nPicture1=-2147483648\r\n"
       "Picture3=2147483647\r\nRect Color=-16777216\r\nPolygon color=zielony\r\n");
}

// Written by the four groups' own writers from changed values, and a file
// of values out of every range.
void SettingsGroupFiles() {
  const std::string path = Work("groups.ini");
  {
    platform::TIniFile ini(path);
    TCanvasCfg canvas;
    canvas.Kroj = 2;
    canvas.Skala = 500;
    canvas.SkalaFlagi = 5;
    canvas.HighlightColors = {0x0000FF, 0x00FF00, 0xFF0000};
    canvas.ThickLineCondition = 0.5f;
    canvas.DpmX = 3.5;
    canvas.DpmY = 4.0;
    canvas.FastDisplaySize = 12;
    canvas.FastDisplayCount = 3;
    canvas.Write(ini);
    TPrintConf print;
    print.Formatki.push_back({"A4", std::make_unique<TFormatkaPath>("/formatki/a4.frm")});
    print.Formatki.push_back({"Łąka", std::make_unique<TFormatkaPath>("")});
    print.DetailPreview = true;
    print.Write(ini);
    TSymbolLineManagerCfg libraries;
    libraries.LineDefs = "linie.lin";
    libraries.SymbolDefs = "znaki.sym";
    libraries.FromBases = false;
    libraries.Write(ini);
    TWarContCfg explorer;
    explorer.UsuwajSelekcje = false;
    explorer.Write(ini);
  }
  Seed("settingsgroups", "seed-0", ReadAll(path));
  Seed("settingsgroups", "seed-1",
       "[Wyswietlanie]\r\nKroj=259\r\nSkala=-5\r\nSkala Flagi=8\r\nKolor zaznaczenia1=FFFFFFFF\r\n"
       "Warunek grubych linii=nan\r\nDpmX=1e400\r\nDpmY=-0\r\n[Formatki]\r\nA=1\r\na=2\r\n=3\r\n"
       "[Eksplorator]\r\nUsuwajSelekcje=2\r\n");
}

// The user-menu lists as the configuration window writes them, and a file of
// entries it does not write (no file, more commas, an empty value).
void UserMenuListFiles() {
  const std::string path = Work("menus.ini");
  std::string error;
  Require(WriteNamedFileList(path, kActivityMenus, {"Rysowanie", "Łąki"}, {"/menu/rys.mnu", "laki.mnu"}, error),
          "WriteNamedFileList");
  Require(WriteNamedFileList(path, kVisibilityMenus, {"Widok"}, {"widok.mnu"}, error), "WriteNamedFileList");
  Seed("usermenuentries", "seed-0", ReadAll(path));
  Seed("usermenuentries", "seed-1",
       platform::Utf8ToCp1250("[Menu aktywności]\r\n1=Tylko nazwa\r\n2=,bez nazwy.mnu\r\n3=a,b,c\r\n4=\r\n"
                              "[Menu widoczności]\r\nx=Nazwa, plik z odstępem.mnu \r\n"));
}

// --- Plug-in answers ------------------------------------------------------------

// The text filters a library leaves for the picking of layer texts.
void LibraryFilterTexts() {
  Seed("libraryfilter", "seed-0", "C:\\DROGI\\3");
  Seed("libraryfilter", "seed-1", platform::Utf8ToCp1250("x/łąki / 12 "));
  Seed("libraryfilter", "seed-2", "p\\*");
  Seed("libraryfilter", "seed-3", "bez separatora");
  Seed("libraryfilter", "seed-4", "p\\a\\b\\-1\\2147483648");
}

// The libraries of a plug-in folder as the harness describes them: a flags
// byte, the interface class and item kind, the name and the filter the
// library leaves, each behind its length.
void PluginLibraryAnswers() {
  const auto library = [](std::uint8_t flags, std::int32_t interfaceClass, std::int32_t itemKind,
                          const std::string& name, const std::string& filter) {
    std::string out(1, static_cast<char>(flags));
    for (std::int32_t v : {interfaceClass, itemKind})
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 255));
    for (const std::string* text : {&name, &filter}) {
      out.push_back(static_cast<char>(text->size() & 255));
      out.push_back(static_cast<char>(text->size() >> 8));
      out += *text;
    }
    return out;
  };
  const std::string query = library(0x1E, 1, 3, platform::Utf8ToCp1250("Teksty warstw"), "C:\\DROGI\\2");
  Seed("plugins", "seed-0", std::string(1, '\0') + query);
  Seed("plugins", "seed-1",
       std::string(1, '\3') + library(0x01, 0, 0, "", "") + query + library(0x0E, 2, 1, "Działki", "") +
           library(0x06, 1, 2, "niepełna", ""));
  Seed("plugins", "seed-2", std::string(1, '\1') + library(0x3E, 1, 1, "nie ładuje się", "") +
                                library(0x0E, 1, 2, std::string(1025, 'N'), std::string(1025, 'F')));
}

// --- Files of the editors ----------------------------------------------------

// Text files as the editor opens them: a settings file of the ini writer and
// a text of mixed line ends and Polish letters.
void EditorFiles() {
  const std::string path = Work("edit.ini");
  {
    platform::TIniFile ini(path);
    ini.WriteString("Różności", "Użytkownicy", "/dane/uzytk.dat");
    ini.WriteInteger("Ekran", "Skala", 1000);
  }
  Seed("kbedit", "seed-0", ReadAll(path));
  Seed("kbedit", "seed-1", platform::Utf8ToCp1250("pierwsza\r\nŁąka\nostatnia bez końca"));
  Seed("kbedit", "seed-2", "");
}

// --- Interface sections ------------------------------------------------------

// Written by the writer of both sections (a query interface of each item
// kind, other interfaces of every flag), and a file of fields no writer makes.
void InterfaceFiles() {
  const std::string path = Work("interfaces.ini");
  {
    TInterfaceQList query;
    for (std::int32_t kind = 1; kind <= 3; ++kind) {
      auto d = std::make_unique<TInterfaceQDescr>();
      d->ItemKind = kind;
      d->Name = "Interfejs " + std::to_string(kind);
      d->Program = "/opt/interfejsy/zapytanie";
      d->Option = kind * 2;
      d->Wait = kind != 2;
      if (kind == 3) {
        d->FontName = "Liberation Mono";
        d->LayerName = "Ulice\\Nazwy";
        d->SublayerNo = -1;
      }
      query.push_back(std::move(d));
    }
    TInterfaceList other;
    for (std::int32_t kind : {1, 2, 7}) {
      auto d = std::make_unique<TInterfaceDescr>();
      d->Kind = kind;
      d->Name = "Wybór działek";
      d->Program = "/opt/interfejsy/wybor";
      d->FilterParcelAnswers = kind == 2;
      d->ChooseParcelBase = kind == 7;
      other.push_back(std::move(d));
    }
    platform::TIniFile ini(path);
    ini.WriteString("Inne", "Klucz", "wartość");
    WriteInterfaceSections(ini, query, other);
  }
  Seed("interfacelines", "seed-0", ReadAll(path));
  Seed("interfacelines", "seed-1",
       platform::Utf8ToCp1250("[Interfejsy pytające]\r\n9=3,,,x,256,,duży,,Warstwa\r\nx=\r\n1=,\r\n"
                              "2= 2 , a , b ,-1,0,Arial,-5,2147483648\r\n1=duplikat\r\n"
                              "[Interfejsy dla okna wyboru, zwrotne i szukające]\r\n"
                              "1=-7,n,p,1,01\r\n2=,,,,,,,\r\n3=\r\n"));
}

// --- Sheet-frame templates and their pictures -------------------------------

// A template with every line kind (pens, a line, stroke and platform-font
// texts with fields, a picture, the frame, options), and the three picture
// kinds, which the harness also reads as templates and as picture files.
void FormatkaFiles() {
  Seed("formatka", "seed-0",
       platform::Utf8ToCp1250("; szablon\n"
                              "0 1 0.5 x ciągła 1\n"
                              "0 2 0.1 x x 0 300 256 -1\n"
                              "5 15 10 10 10 10\n"
                              "6 1\n"
                              "1 2 -100 20 -100 180\n"
                              "2 1 -5 7 3.5 90 t 17 \"Skala 1:@~S@ @Data@ @B;x@ [@~MMSize.x,6,1@]\"\n"
                              "3 1 0 0 2 0 n 5 Arkusz Arial\n"
                              "4 0 0 a.svg 20 10\n"
                              "7 SKALA 500\n"
                              "7 KOREKTAXY 1.01 1\n"
                              "7 PALETA DLA_W\n"
                              "7 odbi t\n"));
  Seed("formatka", "seed-1", picturebytes::Svg());
  Seed("formatka", "seed-2", picturebytes::Emf());
  Seed("formatka", "seed-3", picturebytes::Wmf());
}

// Frame programs' answers behind their token (u16): a template with Polish
// letters and a blank in its path, a token alone with LF, a wrong token, an
// empty file.
void FrameAnswerFiles() {
  auto token = [](std::uint16_t t) { return std::string{static_cast<char>(t & 0xFF), static_cast<char>(t >> 8)}; };
  Seed("frameanswer", "seed-0", token(1234) + ExchangeFileBytes({"1234", "/tmp/Ramki łąk/ramka 1.for"}));
  Seed("frameanswer", "seed-1", token(65535) + "65535\n");
  Seed("frameanswer", "seed-2", token(7) + ExchangeFileBytes({"8", "/tmp/ramka.for"}));
  Seed("frameanswer", "seed-3", token(0));
}

}  // namespace

// --- Old-format layer files --------------------------------------------------

// Written by the builder of old-format files (the program has no writer of
// that format). Choice byte: bit 0 text layer.
void OldLayerFiles() {
  using namespace oldlayer;
  {
    Builder b(true);
    Header h;
    h.kind = 1;
    h.highest = 2;
    h.description = Mazovia("Drogi żwirowe");
    h.value = 5;
    b.SetSlot(0, h);
    b.SetSlot(1, h);
    Header shortHeader = h;
    shortHeader.length = 100;
    b.SetSlot(2, shortHeader);
    for (int i = 0; i < 40; ++i) {
      LineRecord r;
      r.x1 = i;
      r.y1 = i * 0.5;
      r.x2 = i + 3;
      r.y2 = 2;
      r.kind = static_cast<std::uint8_t>(i % 3);
      r.radius = i % 2 ? 4 : -4;
      r.thick = i % 5 == 0;
      r.styleNibble = i % 7 == 0 ? 15 : static_cast<std::uint8_t>(i % 4);
      r.sublayer = static_cast<std::uint8_t>(i % 12);
      r.deleted = i % 6 == 1;
      b.Add(r);
    }
    Seed("oldlayer", "line", std::string(1, '\x00') + b.Bytes());
    b.AddRaw("cut");
    Seed("oldlayer", "line-cut", std::string(1, '\x06') + b.Bytes());
  }
  {
    Builder b(false);
    Header h;
    h.kind = 2;
    h.highest = 1;
    h.sizeMultiplier = 1.5;
    b.SetSlot(0, h);
    b.SetSlot(1, h);
    for (int i = 0; i < 30; ++i) {
      TextRecord r;
      r.x = i;
      r.y = -i;
      r.height = 2;
      r.flags = static_cast<std::uint8_t>(i % 3 == 1 ? 0x20 | 5 : 3);
      if (i % 3 == 1) {
        r.text = Mazovia("Punkt ąę");
        r.refX = i + 1.5;
        r.refY = -i - 2.5;
      } else if (i % 3 == 2) {
        r.text = "\xFE" "SYMBOL";
      } else {
        r.text = Mazovia("Łąka nr ") + std::to_string(i);
      }
      r.sublayer = static_cast<std::uint8_t>(i % 3);
      r.deleted = i % 8 == 3;
      b.Add(r);
    }
    Seed("oldlayer", "text", std::string(1, '\x01') + b.Bytes());
  }
}

// Point lines as the export writes them (every field, the older format,
// without the number position) and the hand-made forms: a number alone,
// form 1, a tab-separated line with Polish letters, an unknown document, a
// non-finite real; each behind its choice bytes.
void PointLineTexts() {
  const TPointRecord p = fuzz::ExchangePoint("12-345/ż", 5123.46, -7456.5, 5124, 7458.25, 3, true, -5);
  TPointLineFields all;
  TPointLineFields old;
  old.Reference = old.Align = old.Operat = false;
  TPointLineFields form2;
  form2.NCoordinates = false;
  std::string lines;
  for (const TPointLineFields& fields : {all, old, form2}) {
    std::string line;
    FormatPointLine(p, fields, 2, nullptr, line);
    lines += EncodeExchangeLine(line);
  }
  // Read without documents, at two decimals.
  Seed("pointlines", "seed-0", std::string("\x10\x04", 2) + lines);
  std::string documented;
  FormatPointLine(p, all, 6, nullptr, documented);
  documented.resize(documented.size() - 1);
  Seed("pointlines", "seed-1",
       std::string("\x36\x00", 2) + EncodeExchangeLine(documented + "1#OP_1") +
           EncodeExchangeLine(documented + "2#NOWY_OPERAT") + EncodeExchangeLine(documented + "_"));
  Seed("pointlines", "seed-2",
       std::string("\x01\x07", 2) +
           platform::Utf8ToCp1250("5-77\r\n1-10 10.00 20.00\n\t1-10/ąś\t10\t20\t3\tŚ\tT\t5\r\n"
                                  "1-10 inf 1e999 nan\r\n1.2.3 1 2\r\n1-10 1 2 3 4 5 6 7 8 9"));
}

// Parcel blocks as the export writes them (every field with documents, the
// DOS variant, old contour numbers) and hand-made ones: blanks anywhere, a
// ring not closed, a bow-tie, ring counts no record or file can hold; and
// the two land-use code files with Mazovia letters.
void LotBlockTexts() {
  TLotRecord lot;
  lot.Number = "12-3/Ps";
  lot.X = 5.25;
  lot.Y = -5.5;
  lot.NumberX = 6;
  lot.NumberY = 7;
  lot.Justification = -4;
  lot.RingCount = 5;
  std::vector<TPointRecord> ring;
  const double corners[][2] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  for (int i = 0; i < 5; ++i)
    ring.push_back(fuzz::ExchangePoint("5-" + std::to_string(i % 4 + 1), corners[i][0], corners[i][1], corners[i][0],
                                       corners[i][1], 3, false, 7));
  TLotBlockWriteOptions all;
  std::string full;
  AppendLotBlock(full, lot, ring, all);
  AppendLotBlock(full, lot, ring, all);
  Seed("lotblocks", "seed-0", std::string(1, '\x11') + full);  // documents read, 2 decimals
  TLotBlockWriteOptions dos;
  dos.LotFields = {false, false, false, false};
  dos.PointFields.Reference = dos.PointFields.Align = dos.PointFields.Operat = false;
  dos.Decimals = 0;
  std::string old;
  AppendLotBlock(old, lot, ring, dos);
  Seed("lotblocks", "seed-1", std::string(1, '\x00') + old);
  const TOldLandsNumbersConvert codes("12 R\r\n7 Ps\r\n", TLandCodeFileKind::Detailed);
  all.OldNumbers = &codes;
  lot.Number = "12-3/PsIIIa";
  std::string converted;
  AppendLotBlock(converted, lot, ring, all);
  Seed("lotblocks", "seed-2", std::string(1, '\x16') + converted);
  Seed("lotblocks", "seed-3",
       std::string(1, '\x10') +
           "\r\n \t 12\r\n\r\n 1 2\r\n5\r\n5-1 0 0\r\n\r\n5-2 0 10\r\n5-3 10 10\r\n5-4 10 0\r\n 5-1 0.0 0\r\n"
           "13\n1 2 3 4 y 5\n5\n5-1 0 0\n5-2 0 10\n5-4 10 0\n5-3 10 10\n5-1 0 0\n"
           "14\r\n1 2\r\n5\r\n5-77\r\n5-2 1e999 0\r\n\x1a");
  Seed("lotblocks", "seed-4", std::string(1, '\x00') + "12\r\n1 2\r\n65536\r\n5-1 0 0\r\n5-1 0 0\r\n");
  Seed("lotblocks", "seed-5", std::string(1, '\x00') + "12\r\n1 2\r\n1000000000\r\n5-1 0 0\r\n");

  std::string mazovia = "5 ";
  for (int k = 0; k < kPolishLetterCount; ++k) mazovia += static_cast<char>(PolishLetterByte(pcMazovia, k));
  const std::string codesFile = "12 R\r\n7 Ps opis\r\nx Lz\r\n13\r\n" + mazovia + "\r\n4 ps\n-3 B\r";
  Seed("landcodefiles", "seed-0", std::string(1, '\x01') + codesFile);
  Seed("landcodefiles", "seed-1", std::string(1, '\x00') + codesFile);
}

// The intersection's geometry: shapes by the harness's own layout (a choice
// byte, then sizes, centres, radii, strip boundaries and gaps), valid ones
// with one and three second bases, and raw rings (a U and a bow tie).
void CrossGeometryShapes() {
  auto bytes = [](std::initializer_list<int> values) {
    std::string b;
    for (int v : values) b += static_cast<char>(v);
    return b;
  };
  // One main star of 8 corners; 4 boundaries through 3 levels, one strip out.
  Seed("crossgeometry", "seed-0",
       bytes({0x00, 0, 60, 70, 5, 10, 20, 30, 5, 25, 15, 35, 8, 2, 1, 150, 10, 40, 60, 40, 0, 50, 30, 30, 20, 30,
              90, 20, 0x02}));
  // Three mains, three second bases.
  Seed("crossgeometry", "seed-1",
       bytes({0x04, 2, 10, 20, 37, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
              23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 120, 130, 2, 30, 30, 30, 30,
              30, 30, 30, 5, 3, 60, 70, 80, 5, 30, 60, 5, 30, 60, 5, 30, 60, 5, 30, 60, 0x00, 0, 0, 7, 7, 7, 0x01}));
  // Raw: a U-shaped ring of the main base, a bow tie and a spike in the second.
  Seed("crossgeometry", "seed-2",
       bytes({0x01, 0, 8, 0, 0, 0, 60, 40, 60, 40, 40, 20, 40, 20, 20, 40, 20, 40, 0, 1, 4, 0, 0, 50, 50, 0, 50,
              50, 0, 5, 10, 10, 10, 30, 0, 30, 10, 30, 10, 10}));
}

// The parcel import's check pass: a choice byte, the secondary file's
// length (u16) and bytes, the primary file's bytes; the harness's base holds
// 2-1 over 1-1, 1-2, 1-3, 1-4 and 2-2 over 1-2, 1-5, 1-6, 1-3.
void LotImportFiles() {
  auto input = [](char Choice, const std::string& Secondary, const std::string& Primary) {
    std::string s(1, Choice);
    s += static_cast<char>(Secondary.size() & 0xFF);
    s += static_cast<char>(Secondary.size() >> 8);
    return s + Secondary + Primary;
  };
  const std::string same = "2-1\r\n5 5\r\n5\r\n1-1\r\n1-2\r\n1-3\r\n1-4\r\n1-1\r\n\r\n";
  const std::string fresh =
      "7-1\r\n105 105\r\n5\r\n5-1 100 100\r\n5-2 100 110\r\n5-3 110 110\r\n5-4 110 100\r\n5-1 100 100\r\n\r\n"
      "7-2\r\n115 105 115 105 T 3\r\n5\r\n5-4 110 100\r\n5-3 110.5 110 110 110 0 N T 3\r\n"
      "6-1 120 110\r\n6-2 120 100\r\n5-4 110 100\r\n\r\n";
  const std::string turned = "2-2\r\n15 5\r\n5\r\n1-2\r\n1-3\r\n1-6\r\n1-5\r\n1-2\r\n";
  Seed("lotsimport", "seed-0", input('\x00', same + fresh + turned, ""));
  // The parcel 2-2 divided, with the primary file naming it.
  const std::string divided = "2-2/1\r\n12 5\r\n5\r\n1-2\r\n8-1 15 0\r\n8-2 15 10\r\n1-3\r\n1-2\r\n\r\n"
                              "2-2/2\r\n18 5\r\n5\r\n8-1 15 0\r\n1-5\r\n1-6\r\n8-2 15 10\r\n8-1 15 0\r\n";
  Seed("lotsimport", "seed-1", input('\x01', same + divided, turned));
  // Existing points moved and changed, four decimals, choices open.
  const std::string moved = "2-1\r\n5 5\r\n5\r\n1-1 0.05 0\r\n1-2 10.0501 0\r\n1-3 10 10 11 11 4 T N 7\r\n"
                            "1-4\r\n1-1 0.05 0\r\n";
  Seed("lotsimport", "seed-2", input('\x9E', moved + fresh, ""));
  Seed("lotsimport", "seed-3", input('\x01', "7-1\r\n1 2\r\n4\r\n5-1 0 0\r\n5-2 x\r\n", "2-9\r\n1 2\r\n"));
}

// --- Topographic objects database -------------------------------------------

// A topographic objects database made in a scratch folder and filled by
// Fill through the store's writers: the bytes of its two record files.
std::pair<std::string, std::string> ObjectDatabaseBytes(const char* Folder,
                                                        const std::function<void(TObjectStore&)>& Fill) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::EnsureApplication();
  const fs::path dir = gWork / Folder;
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    TObjectStoreNeighbours neighbours;
    neighbours.MessageBox = [](const std::string&, const std::string&, unsigned) { return platform::IDYES; };
    TObjectStore store(dir.string(), "seed", false, std::move(neighbours));
    Require(store.Open() == 0, "making the objects database");
    Fill(store);
  }
  auto bytes = std::make_pair(ReadAll(dir / ObjectFileName), ReadAll(dir / ElementFileName));
  fs::remove_all(dir);
  return bytes;
}

// An input of the objects harnesses: the choice byte, then OBIEKTY.DAN and
// ELEMENTY.DAN each behind its u16 length.
std::string ObjectDatabaseInput(char Choice, const std::string& Objects, const std::string& Elements) {
  auto u16 = [](std::size_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  return std::string(1, Choice) + u16(Objects.size()) + Objects + u16(Elements.size()) + Elements;
}

// A small objects database written by the store's writers: an area object
// with an outline chain, a polyline, a complex object with two sub-objects,
// a blank record; then damaged copies (a bad data source, an element record
// of an owner beyond the file). Each input: the choice byte, then
// OBIEKTY.DAN and ELEMENTY.DAN each behind its u16 length.
void ObjectDatabaseFiles() {
  auto files = ObjectDatabaseBytes("topo", [](TObjectStore& store) {
    auto object = [&](const char* code, const char* base, const char* id, std::int32_t parent) {
      TObjectRecord r;
      r.Code = code;
      r.BaseType = base;
      r.Identifier = id;
      r.Parent = parent;
      r.ObjectType = ObjectArea;
      r.FieldType = 4;
      r.Values = {12.5, 3.0, 0};
      r.Text = "Łąka";
      r.Modified = ObjectDateFromPacked(0x5A210000);
      std::int32_t n = 0;
      Require(store.AddObject(r, n), "adding an object");
      return n;
    };
    const std::int32_t area = object("BUDMIESZK", "~BUD", "12", 0);
    std::vector<TElementEntry> outline;
    for (std::uint32_t i = 1; i <= 11; ++i) outline.push_back({2, i, 1});
    Require(store.AddElements(area, ElementOutlineFirst, outline), "adding an outline");
    const std::int32_t line = object("DROGA", "~", "D7", 0);
    const TElementEntry polyline[] = {{3, 70, 0}, {3, 71, 0}, {3, 72, 0}};
    Require(store.AddElements(line, ElementChainFirst, polyline), "adding a polyline");
    const std::int32_t complex = object("ZESPOL", "~", "Z1", 0);
    std::vector<TElementEntry> parts;
    for (const char* id : {"S1", "S2"}) {
      const std::int32_t sub = object("ZESPOL", "~", id, complex);
      parts.push_back({SubObjectLayer, static_cast<std::uint32_t>(sub), 0});
      const TElementEntry own[] = {{4, static_cast<std::uint32_t>(sub), 2}};
      Require(store.AddElements(sub, ElementList, own), "adding a sub-object's element");
    }
    Require(store.AddElements(complex, ElementList, parts), "adding the sub-objects");
    TObjectRecord blank;
    blank.Code = "";
    std::int32_t n = 0;
    Require(store.AddObject(blank, n), "adding a blank record");
  });
  std::string& objects = files.first;
  std::string& elements = files.second;
  auto input = [&](char choice) { return ObjectDatabaseInput(choice, objects, elements); };
  Seed("objectdir", "sound", input('\0'));
  Seed("objectdir", "sound-shared", input('\x02'));
  // Object 2's data source 250; element record 3's owner 99.
  objects[2 * ObjectRecSize + 51] = static_cast<char>(250);
  elements[3 * ElementRecSize + 1] = 99;
  Seed("objectdir", "bad-keep", input('\0'));
  Seed("objectdir", "bad-delete", input('\x01'));
  // A chain whose next link points back at itself.
  elements[1 * ElementRecSize + 63] = 1;
  Seed("objectdir", "bad-delete-shared-cycle", input('\x03'));
}

// Answers of the objects database's interface programs (their own programs
// write them; no writer here): approvals with and without 100 and a number
// that only begins like it; marking answers with every header line, Polish
// letters, body pairs of two and three integers, a colour beyond the palette
// and a negative palette entry, a bad header and a palette entry too high;
// numbering answers of status 0 and 2, LF ends, and one line only.
void ObjectAnswerFiles() {
  Seed("topoapproval", "seed-0", "100\r\n");
  Seed("topoapproval", "seed-1", "  100 2 0\r\nzgoda\r\n**\r\n");
  Seed("topoapproval", "seed-2", "1000\n100\n");
  Seed("topoapproval", "seed-3", "odmowa\r\n");
  Seed("topomarking", "seed-0",
       platform::Utf8ToCp1250("0 4\r\nBUD\r\nPALETA20=255,128,0\r\nPALETA 999 = 1 , 2 ,3  \r\n"
                              "PALETA-1=9,9,9\r\nPALETAx=1,2,3\r\nSTATYSTYKA=1\r\nMARKERY=0\r\n"
                              "FILTR wtyczka = wybór.so \r\nUWAGA\r\n**\r\n5 0 20\r\nGAR;12/3\r\n5 0\r\nŁĄKA 7\r\n"
                              "x\r\n1 0 1000\r\nKOD;1\r\n-3 0\r\nKOD;2\r\n**\r\n"));
  Seed("topomarking", "seed-1", "0 4\nDROGA\n**\n1 0\nA\n2 0\nB;C\n3 0");
  Seed("topomarking", "seed-2", "0 3\r\nBUD\r\n**\r\n1 0\r\nA\r\n");
  Seed("topomarking", "seed-3", "0 4\r\nBUD\r\nPALETA1000=1,2,3\r\n**\r\n1 0\r\nA\r\n");
  Seed("toponumbering", "seed-0", "0 0\r\n123/4\r\n**\r\n");
  Seed("toponumbering", "seed-1", platform::Utf8ToCp1250("1 2\nŁ-7"));
  Seed("toponumbering", "seed-2", "0 0\r\n");
}

// Area files of the transfer to objects (after their header line): areas
// with one and with nine elements, an element line that is no number and a
// negative one, an area without elements, trailing blank lines; an area
// whose "-1" never comes; blank lines inside, LF ends and lines after "-2".
void AreaFiles() {
  Seed("areafile", "seed-0",
       platform::Utf8ToCp1250("7,2/1\r\n10\r\n11\r\n-1\r\n123,45-6\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n"
                              "9\r\n-1\r\nŁąka;3\r\nx\r\n-7\r\n12\r\n-1\r\nPUSTY\r\n-1\r\n-2\r\n\r\n  \r\n"));
  Seed("areafile", "seed-1", "A1\r\n10\r\n11");
  Seed("areafile", "seed-2", "A1\n\n10\n  -1 \n\nB\n4294967296\n-1\n-2\nC\n1\n-1\n");
}

// --- Objects read from a topographic objects database --------------------

// Objects that the reading of objects walks (written by the store's
// writers): a complex object with a sub-object, an area object whose
// outline chain goes on in a second record, a polyline; then copies whose
// sub-objects hold each other, whose outline links back to its head, and
// whose outline's tail has the lower record number (found first). Each
// input: the choice byte, then OBIEKTY.DAN and ELEMENTY.DAN each behind its
// u16 length.
void ObjectReadFiles() {
  auto files = ObjectDatabaseBytes("toporead", [](TObjectStore& store) {
    auto object = [&](const char* code, const char* base, const char* id, std::uint8_t type) {
      TObjectRecord r;
      r.Code = code;
      r.BaseType = base;
      r.Identifier = id;
      r.ObjectType = type;
      std::int32_t n = 0;
      Require(store.AddObject(r, n), "adding an object");
      return n;
    };
    const std::int32_t complex = object("ZESP", "~ZS", "Z1", ObjectComplex);   // 1
    const std::int32_t sub = object("ZESP", "~ZS", "Z2", ObjectComplex);       // 2
    const std::int32_t area = object("BUD", "~XY", "12", ObjectArea);          // 3
    const std::int32_t line = object("DROGA", "~", "D7", ObjectPolyline);      // 4
    const TElementEntry parts[] = {{1, 5, 0}, {SubObjectLayer, static_cast<std::uint32_t>(sub), 0}};
    Require(store.AddElements(complex, ElementList, parts), "adding the complex object's parts");  // record 1
    const TElementEntry own[] = {{1, 6, 0}};
    Require(store.AddElements(sub, ElementList, own), "adding the sub-object's element");  // record 2
    std::vector<TElementEntry> outline;
    for (std::uint32_t i = 1; i <= 10; ++i) outline.push_back({2, i, 0});
    Require(store.AddElements(area, ElementOutlineFirst, outline), "adding an outline");  // records 3, 4
    const TElementEntry polyline[] = {{3, 70, 0}, {3, 71, 0}};
    Require(store.AddElements(line, ElementChainFirst, polyline), "adding a polyline");  // record 5
  });
  std::string& objects = files.first;
  std::string& elements = files.second;
  auto input = [&](char choice) { return ObjectDatabaseInput(choice, objects, elements); };
  Seed("objectread", "sound", input('\0'));
  Seed("objectread", "sound-shared-level", input('\x06'));
  const std::string sound = elements;
  // The sub-object names the complex object: a cycle of two.
  PutU32(reinterpret_cast<std::uint8_t*>(elements.data()) + 2 * ElementRecSize + 7 + 2, 1);
  PutU16(reinterpret_cast<std::uint8_t*>(elements.data()) + 2 * ElementRecSize + 7, SubObjectLayer);
  Seed("objectread", "subobject-cycle", input('\0'));
  // The outline's second record links back to its first.
  elements = sound;
  PutI32(reinterpret_cast<std::uint8_t*>(elements.data()) + 4 * ElementRecSize + 63, 3);
  Seed("objectread", "outline-cycle", input('\x01'));
  // The outline's records exchanged: its tail comes first in the index.
  elements = sound;
  std::swap_ranges(elements.begin() + 3 * ElementRecSize, elements.begin() + 4 * ElementRecSize,
                   elements.begin() + 4 * ElementRecSize);
  PutI32(reinterpret_cast<std::uint8_t*>(elements.data()) + 3 * ElementRecSize + 63, 0);
  PutI32(reinterpret_cast<std::uint8_t*>(elements.data()) + 4 * ElementRecSize + 63, 3);
  Seed("objectread", "outline-tail-first", input('\0'));
}

// --- Tiled raster files -------------------------------------------------------

// One small file of each kind written by the format's writers, its levels
// built by the level builder (two levels for the two-colour one, whose
// tiles of the descriptive kind are built whole with their prefix); then
// control files as the writer of the raster windows lays them out.
// --- Old raster files ---------------------------------------------------------

// Sheets written by the format's writer: two levels with ink runs and lone
// pixels, one level only, and a header whose length field says 400; each
// with a choice byte for the view the harness draws.
void OldRasterFiles() {
  const auto sheet = [](std::uint32_t w, std::uint32_t h, bool oneLevel, std::uint16_t headerLength, char view,
                        const std::string& name) {
    std::vector<std::uint8_t> rows(tvr::RowBytes(w) * h, 0);
    for (std::uint32_t y = 0; y < h; ++y) {
      std::uint8_t* row = rows.data() + tvr::RowBytes(w) * y;
      if (y % 7 == 0) std::fill(row, row + tvr::RowBytes(w), 0xFF);
      row[(y * 3) % tvr::RowBytes(w)] |= static_cast<std::uint8_t>(0x80u >> (y % 8));
    }
    tvr::TTvrFile f;
    f.Header.PlaceY1 = 1000;
    f.Header.PlaceX1 = 2000;
    f.Header.PlaceY2 = 1000 + w;
    f.Header.PlaceX2 = 2000 + h;
    f.Header.Title = "7.125.30.01  Łąki";
    f.Header.Remarks = "uwagi";
    tvr::BuildLevels(f, w, h, rows);
    if (oneLevel) f.Levels.pop_back();
    tvn::TMemorySink sink;
    tvr::WriteTvrFile(sink, f);
    std::string bytes(sink.Bytes().begin(), sink.Bytes().end());
    bytes[3] = static_cast<char>(headerLength & 0xFF);
    bytes[4] = static_cast<char>(headerLength >> 8);
    Seed("tvr", name, std::string(1, view) + bytes);
  };
  sheet(40, 30, false, 475, 0, "two-levels");
  sheet(20, 9, true, 475, 2, "one-level");
  sheet(70, 12, false, 400, 5, "header-400");
}

// Control files of old rasters as their writer writes them, and lines the
// reader refuses (choice byte: bit 0 the header from the input, bits 1-2
// the state given to the record read).
void OldRasterControlFiles() {
  tvr::TTvrHeader h;
  h.Title = "7.125.30.01  Łąki";
  h.FrameY1 = 1000;
  h.FrameX1 = 2000;
  h.FrameY2 = 1800.5;
  h.FrameX2 = 2500.25;
  h.PlaceY1 = 999;
  h.PlaceX1 = 1999;
  h.PlaceY2 = 1801;
  h.PlaceX2 = 2501;
  h.Acquisition = 2;
  h.Resolution = 400;
  h.Date = tvr::TextToDateWord("98.5.3");
  h.Remarks = "uwagi";
  h.MeanError = -1;
  h.FitKind = 1;
  for (const std::uint8_t state : {1, 2, 3}) {
    h.State = state;
    Seed("tvrdan", "state" + std::to_string(state),
         std::string(1, static_cast<char>((state - 1) << 1)) + tvr::DanText(h));
  }
  const auto encoded = tvr::EncodeHeader(h);
  Seed("tvrdan", "header", std::string(1, '\1') + std::string(encoded.begin(), encoded.end()));
  const std::string place = "RZECZY1=0\r\nRZECZY2=800\r\nRZECZX1=0\r\nRZECZX2=500\r\n";
  Seed("tvrdan", "blank-key", std::string(1, '\0') + place + "X1 = 100\r\n");
  Seed("tvrdan", "tiled", std::string(1, '\0') + place + "GENERALIZACJA=1\r\nKOMPRESJA=2\r\nKWADRAT=128\r\n");
  Seed("tvrdan", "fit-kind", std::string(1, '\2') + place + "WPASOWANIE=4\r\n");
}

// The edited images of a tiled raster's fragment (harness fragmentbitmap):
// a choice byte, then a bitmap image of the fragment's 48 x 32 or 32 x 16
// pixels written field by field as the raster writes it.
void FragmentBitmapFiles() {
  const auto image = [](std::uint8_t choice, bool whole, bool blackFirst, std::uint32_t extraColours) {
    const std::uint8_t bits = std::array<std::uint8_t, 3>{1, 8, 24}[(choice & 3) % 3];
    const std::uint32_t w = whole ? 48 : 32, h = whole ? 32 : 16;
    const std::uint32_t row = bits == 1 ? w / 8 : w * (bits / 8u);
    const std::uint32_t palette = bits == 1 ? 2 : bits == 8 ? 4 : 0;
    const std::uint32_t offset = 54 + 4 * palette;
    std::string b(offset + 4 * (bits == 24 ? extraColours : 0) + row * h, '\0');
    auto put16 = [&](std::size_t at, std::uint32_t v) {
      b[at] = static_cast<char>(v & 0xFF);
      b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
      put16(at, v & 0xFFFF);
      put16(at + 2, v >> 16);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(b.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    put16(26, 1);
    put16(28, bits);
    put32(34, row * h);
    put32(46, bits == 8 ? palette : bits == 24 ? extraColours : 0);
    if (bits == 1 && !blackFirst) std::fill_n(b.begin() + 54, 3, '\xFF');
    if (bits == 1 && blackFirst) std::fill_n(b.begin() + 58, 3, '\xFF');
    const std::size_t pixels = b.size() - std::size_t{row} * h;
    for (std::size_t i = pixels; i < b.size(); ++i)
      b[i] = static_cast<char>(bits == 8 ? i % 4 : (i * 37) & 0xFF);
    return std::string(1, static_cast<char>(choice | (whole ? 4 : 0))) + b;
  };
  Seed("fragmentbitmap", "mono-part", image(0, false, false, 0));
  Seed("fragmentbitmap", "mono-black-first", image(0, true, true, 0));
  Seed("fragmentbitmap", "colour-whole", image(1, true, false, 0));
  Seed("fragmentbitmap", "colour-part", image(1, false, false, 0));
  Seed("fragmentbitmap", "true-colour-table", image(2, true, false, 3));
  Seed("fragmentbitmap", "true-colour-part", image(2, false, false, 0));
}

void TiledRasterFiles() {
  tvn::TTileCoders coders;
  const auto level = [&](std::uint32_t w, std::uint32_t h, std::uint8_t bits, std::uint8_t code) {
    tvn::TLevelBuilder builder(w, h, 16, bits, *coders.ForCompression(code));
    for (std::uint32_t y = 0; y < h; ++y) {
      std::uint8_t* line = builder.Line(y);
      for (std::size_t x = 0; x < builder.LineBytes(); ++x) line[x] = static_cast<std::uint8_t>(x * 5 + y * 3);
    }
    return builder.Finish();
  };
  const auto write = [&](const std::string& name, std::uint8_t bits, std::uint8_t code, tvn::TKindBlock block,
                         std::vector<tvn::TTvnLevel> levels) {
    tvn::TTvnHeader h;
    h.Name = "7.125.30.25.3.1 Łąki";
    h.Remarks = "uwagi";
    h.Width = levels.empty() ? 0 : levels[0].Width;
    h.Height = levels.empty() ? 0 : levels[0].Height;
    h.BitsPerPixel = bits;
    h.Compression = code;
    h.TileSide = 16;
    h.RealY2 = 800;
    h.RealX2 = 500;
    h.Quality = -1;
    tvn::TMemorySink sink;
    tvn::WriteTvnFile(sink, h, block, levels);
    Seed("tvn", name, std::string(sink.Bytes().begin(), sink.Bytes().end()));
  };
  write("mono-two-levels", 1, 1, std::monostate{}, {level(40, 20, 1, 1), level(20, 10, 1, 1)});
  tvn::TPaletteBlock palette;
  for (std::uint32_t i = 0; i < 4; ++i) palette.Entries.push_back({i * 0x404040u, i * 0x404040u, "barwa", 0, 10});
  write("color", 8, 1, palette, {level(20, 17, 8, 1)});
  tvn::TColorCorrectionBlock correction;
  for (int i = 0; i < 256; ++i) correction.Red[i] = correction.Green[i] = correction.Blue[i] = static_cast<std::uint8_t>(i);
  write("truecolor-jpeg", 24, 2, correction, {level(20, 17, 24, 2)});
  write("truecolor-zip", 24, 1, correction, {level(17, 16, 24, 1)});
  tvn::TDescriptiveBlock descriptive;
  descriptive.PixelSize = 1;
  descriptive.ValueResolution = 0.1;
  descriptive.PaletteFile = "teren.rcd";
  {
    const tvn::TTileShape shape{16, tvn::TileBytes(8, 16, tvn::kDescriptivePrefixSize)};
    tvn::TLevelBuilder builder(20, 10, 16, 8, coders.Zip());
    for (int t = 0; t < 2; ++t) {
      std::vector<std::uint8_t> tile(shape.TileBytes, static_cast<std::uint8_t>(t + 1));
      PutF64(tile.data(), 1.5);
      PutF64(tile.data() + 8, 2.5);
      PutU16(tile.data() + 16, 10);
      builder.AppendTile(shape, tile.data());
    }
    write("descriptive", 8, 10, descriptive, {builder.Finish()});
  }
  write("no-levels", 1, 1, std::monostate{}, {});

  // Control files: choice byte (depth), then the lines.
  const std::string extent = "RZECZY1=0.00\r\nRZECZX1=0.00\r\nRZECZY2=800.00\r\nRZECZX2=500.00\r\n";
  Seed("tvndan", "full", std::string(1, '\2') + "GODLO=7.125.30.25\r\nOPIS=Sekcja\r\nX1=0.00\r\nY1=0.00\r\n"
       "X2=500.00\r\nY2=800.00\r\n" + extent + "POZYSKANIE=1\r\nROZDZIELCZOSC=400\r\nDATA=2004.03.02\r\n"
       "UWAGI=\xB3\xB9ka\r\nJAKOSC=-1.00\r\nWPASOWANIE=2\r\nGENERALIZACJA=0.50\r\nKOMPRESJA=2\r\n"
       "KWADRAT=128\r\n");
  Seed("tvndan", "descriptive", std::string(1, '\1') + extent + "GENERALIZACJA=1.50\nKWADRAT=0\n");
  Seed("tvndan", "bad-side", std::string(1, '\0') + extent + "KWADRAT=100\n");
  Seed("tvndan", "bad-line", std::string(1, '\0') + extent + "GODLO\n");
  {
    // The export's writer: a control file it wrote, and a header for its
    // write and read-back oracle (choice bit 7).
    tvn::TTvnHeader h;
    h.Name = "7.125.30.25  Sekcja";
    h.Remarks = "uwagi";
    h.BitsPerPixel = 8;
    h.Compression = tvn::kCompressZip;
    h.TileSide = 128;
    h.X1 = 5000.25, h.Y1 = 6000.5, h.X2 = 5500.75, h.Y2 = 6400;
    h.RealX1 = 5000, h.RealY1 = 6000, h.RealX2 = 5500, h.RealY2 = 6400;
    h.Resolution = 400, h.Acquisition = 1, h.FitKind = 2, h.Quality = 0.12, h.Generalization = 1.5f;
    h.Date = (std::uint32_t{2004 - 1980} << 25) | (3u << 21) | (2u << 16);
    Seed("tvndan", "written", std::string(1, '\1') + tvn::NewDanText(h));
    const auto encoded = tvn::EncodeHeader(h);
    Seed("tvndan", "header", std::string(1, '\x81') + std::string(encoded.begin(), encoded.end()));
  }

  // Raster catalogues as the catalogue scan writes them, and the header
  // summaries of the two raster formats (choice byte: 0 old, 1 tiled).
  Seed("rastercatalogue", "scan",
       rastercat::CatalogueBytes({{5000, 6000, 5500, 6400.25, "/dane/rastry/A1.TVN"},
                                  {-10, -20.5, 10, 20, "/dane/moje rastry/Łódź 1.tvr"}}) +
           "1 2 3 4\r\nzła linia\r\n");
  tvn::TTvnHeader header;
  header.Name = "7.125.30.01  ortofotomapa";
  header.Width = 1000;
  header.Height = 600;
  header.RealX2 = 100;
  header.RealY2 = 200;
  const auto area = tvn::EncodeHeader(header);
  Seed("rastersummary", "tiled", std::string(1, '\1') + std::string(area.begin(), area.end()));
  std::string old(475, '\0');
  old[0] = 'T', old[1] = 'V', old[2] = 1, old[3] = static_cast<char>(475 & 0xFF), old[4] = static_cast<char>(475 >> 8);
  for (int i = 0; i < 8; ++i) WriteReal48(reinterpret_cast<std::uint8_t*>(&old[6 + 6 * i]), 1000.0 * i);
  old[346] = 13;
  old.replace(347, 13, "7.125.30.01  ");
  Seed("rastersummary", "old", std::string(1, '\0') + old);
}

// --- Fill files ----------------------------------------------------------------

// Fill files written by the store's writer (an empty list, one set of two
// polygons, descriptions of every kind at their field's length) and
// companion lists of both interface kinds.
void FillFiles() {
  TFillFileContent empty;
  ClearExtent(empty.Header.Extent);
  Seed("fillfile", "empty", std::string(1, '\0') + WriteFillFile(empty));
  TFillFileContent c;
  c.Header.Title = "Użytki gruntowe";
  c.Header.Extent = TExtent{0, 10, 0, 20};
  c.Palette = {{0x0000FF, "las"}, {0x00FF00, ""}, {0xFF0000, std::string(79, 'o')}};
  c.Styles = {0, 1, 24, 30};
  c.Polygons.push_back({0, 1, {0, 10, 0, 10}, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, "12/3"});
  c.Polygons.push_back({2, 3, {5, 20, 0, 10}, {{5, 0}, {20, 5}, {5, 10}, {5, 0}}, "BUD\x01" "0042"});
  c.Polygons.push_back({1, 2, {0, 1, 0, 1}, {{0, 0}, {1, 1}}, " " + std::string(35, 'u')});
  Seed("fillfile", "sets", std::string(1, '\0') + WriteFillFile(c));
  Seed("fillfile", "companion", std::string(1, '\1') +
                                    WriteDfaValues({"1,Działki,C:\\prog\\dz.exe,0,C:\\dane,ID1",
                                                    "0,Obiekty,obj.exe,1,D:\\,X,Arial,12,238", "x,,,,,"}));
}

// --- Answers of hatching interfaces ---------------------------------------------

// One answer of each kind with a title, palette lines and a filter, the
// records of its kind (the choice byte 0: the file's own kind, the filter
// chosen, the other base opening).
void FillAnswers() {
  const std::string header = "NAZWA=Odpowiedź\r\nPALETA20=0,128,255|opis\r\nPALETA3=1,2,3\r\nFILTR=f\r\n**\r\n";
  const char choice = 0x08;
  Seed("fillanswer", "lots", choice + platform::Utf8ToCp1250("0 1\r\n" + header + "3 1\r\n12/3\r\n20 4 5\r\n7\r\n"));
  Seed("fillanswer", "external", choice + platform::Utf8ToCp1250("0 2\r\n/baza\r\n" + header + "3 1\r\n12/3\r\n"));
  Seed("fillanswer", "polygons",
       choice + platform::Utf8ToCp1250("0 3\r\n" + header + "20 2\r\n4\r\n1 2\r\n1 3\r\n2.5 3\r\n2 2\r\n"
                                       "5 40\r\n0\r\n"));
  Seed("fillanswer", "objects",
       choice + platform::Utf8ToCp1250("0 4\r\nBUD\r\n" + header + "3 1\r\nDRO;7\r\n4 2\r\n8\r\n**\r\n"));
}

// --- Graphic files ------------------------------------------------------------

// Small images written by the graphic-file library (two-colour rows of odd
// width, an 8-bit palette, 24-bit colour) as BMP, PNG and TIFF, and JPEG
// files of both kinds written by libjpeg, each with a choice byte for the
// order of the rows the harness asks.
void GraphicFiles() {
  auto lib = graphfiles::MakeGraphFilesLibrary();
  const auto picture = [&](const std::string& name, int bits, int width, int height) {
    std::vector<std::uint32_t> palette;
    if (bits == 8) {
      for (std::uint32_t i = 0; i < 40; ++i) palette.push_back(i * 0x030507u);
    }
    const std::string path = Work(name);
    Require(bits == 1 ? lib->OpenWriteGraphFile(path, 1, width, height, 300)
                      : lib->OpenWriteColorGraphFile(path, bits, width, height, 300, palette),
            "graphic file open");
    const std::size_t bytes = bits == 1 ? (width + 7) / 8 : bits == 8 ? width : 3 * width;
    for (int y = 0; y < height; ++y) {
      std::vector<std::uint8_t> line(bytes);
      for (std::size_t i = 0; i < bytes; ++i) {
        line[i] = static_cast<std::uint8_t>((i * 7 + y * 13) % (bits == 8 ? 40 : 256));
      }
      Require(bits == 1 ? lib->WriteLine(line) : lib->ColorWriteLine(y, line), "graphic file line");
    }
    Require(bits == 1 ? lib->CloseGraphFile() : lib->CloseColorGraphFile(), "graphic file close");
    return ReadAll(path);
  };
  for (const auto& [harness, ext] : {std::pair{"graphbmp", "bmp"}, {"graphpng", "png"}, {"graphtiff", "tif"}}) {
    Seed(harness, "two-colour", std::string(1, '\1') + picture(std::string("a.") + ext, 1, 21, 9));
    Seed(harness, "palette", std::string(1, '\2') + picture(std::string("b.") + ext, 8, 10, 7));
    Seed(harness, "colour", std::string(1, '\0') + picture(std::string("c.") + ext, 24, 6, 5));
  }
  for (const bool grey : {false, true}) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 16;
    c.image_height = 12;
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    if (grey) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(16 * c.input_components);
    for (int y = 0; y < 12; ++y) {
      for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<JSAMPLE>(i * 9 + y * 20);
      JSAMPROW p = row.data();
      jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    Seed("graphjpeg", grey ? "grey-progressive" : "colour",
         std::string(1, '\2') + std::string(reinterpret_cast<char*>(out), size));
    jpeg_destroy_compress(&c);
    std::free(out);
  }
}

// Tiled TIFF files written by libtiff (the library writes strips only): 24-bit
// RGB in LZW and one bit in group 4, both in tiles of 16 x 16 with sides that
// cut the last row and column of tiles.
void TiledTiffFiles() {
  const auto tiled = [](const std::string& name, bool mono) {
    const std::string path = Work(name);
    constexpr std::uint32_t width = 21, height = 19;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    Require(tif != nullptr, "tiled TIFF open");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, mono ? 1 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, mono ? 1 : 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, mono ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, mono ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tif)));
    for (std::uint32_t ty = 0; ty < height; ty += 16) {
      for (std::uint32_t tx = 0; tx < width; tx += 16) {
        for (std::size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<std::uint8_t>(i * 7 + tx + ty * 3);
        Require(TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0) > 0, "tiled TIFF tile");
      }
    }
    TIFFClose(tif);
    return ReadAll(path);
  };
  Seed("graphtiff", "tiled-colour", std::string(1, '\1') + tiled("t24.tif", false));
  Seed("graphtiff", "tiled-two-colour", std::string(1, '\2') + tiled("t1.tif", true));
}

// Palette files of descriptive rasters, as the palette window writes them
// (the harness checks the writer against this form), and their value tiles
// coded by the format.
void DescriptivePaletteFiles() {
  Seed("rcdfile", "written",
       "[Wysoko\x9C\x63i]\r\nPaleta0=,0,0000FF,0000FF,1\r\nPaleta1=0,100,00FF00,FF0000,1\r\n"
       "Paleta2=100,,FFFFFF,FFFFFF,24\r\n[Wzory]\r\nPaleta0=0,1,000000,000000,0\r\n"
       "Paleta1=1,2.5,123456,654321,7\r\nPaleta2=2.5,3,ABCDEF,ABCDEF,13\r\n");
  std::string many = "[Pe\xB3na]\r\n";
  for (int i = 0; i < 40; ++i)
    many += "Paleta" + std::to_string(i) + "=" + std::to_string(i) + "," + std::to_string(i + 1) + ",00000A,00000A,1\r\n";
  Seed("rcdfile", "many-intervals", many);
  Seed("rcdfile", "bad-lines",
       "[A]\r\nPaleta0=5,1,000000,FFFFFF,1\r\n[B]\r\nPaleta0=x,,0,0,\r\n[C]\r\nopis=1\r\n"
       "[D]\r\npaleta7=10,,00FF00,00FF00,\r\nPALETA1=,,zz,0,30\r\n[d]\r\nPaleta0=1,2,3,4,5,6\r\n");

  // Value tiles: choice byte, resolution, prefix and codes.
  auto tile = [](std::uint8_t Choice, double Resolution, const std::vector<double>& Values) {
    tvn::TValueTilePrefix prefix = tvn::ValueRangeOf(Values);
    std::vector<std::uint8_t> codes(Values.size());
    tvn::EncodeValueTile(Values, prefix, Resolution, codes);
    std::string bytes(1, static_cast<char>(Choice));
    std::uint8_t r[8];
    PutF64(r, Resolution);
    bytes.append(reinterpret_cast<const char*>(r), 8);
    const auto head = tvn::EncodeValuePrefix(prefix);
    bytes.append(reinterpret_cast<const char*>(head.data()), head.size());
    bytes.append(reinterpret_cast<const char*>(codes.data()), codes.size());
    return bytes;
  };
  std::vector<double> slope(256);
  for (std::size_t i = 0; i < slope.size(); ++i) slope[i] = i % 16 == 3 ? tvn::kNoValue : 0.25 * (i % 16) + 3.5 * (i / 16);
  Seed("valuetile", "slope-with-holes", tile(0, 0.01, slope));
  Seed("valuetile", "narrow", tile(0, 1, std::vector<double>(slope.size(), 7)));
  Seed("valuetile", "constant-resolution-0", tile(0, 0, std::vector<double>(slope.size(), 42)));
  Seed("valuetile", "empty", tile(0, 1, std::vector<double>(slope.size(), tvn::kNoValue)));
  Seed("valuetile", "side-4", tile(2, 0.5, std::vector<double>(slope.begin(), slope.begin() + 16)));
}

// Terrain description files have no writer in the program: hand-made files
// of the four types behind their choice byte (bits 0-1 the type), and the
// triangulation library's 60-byte records (choice bit 2).
void TerrainFiles() {
  Seed("terrain", "grid", std::string(1, '\0') +
       "Typ=1\r\nx=1000\r\ny=2000\r\ndx=10\r\ndy=20\r\n** dane\r\n  5 6\t7 koniec\r\n\r\n1 2 3\r\n");
  Seed("terrain", "centred", std::string(1, '\1') + "Typ=2\ndx=10\ndy=4\n**\n100 200 7.5\n120 200 9\n");
  Seed("terrain", "rectangles", std::string(1, '\2') + "Typ=3\n**\n10 50 0 0 3\n0 0 -10 -20 5\n");
  Seed("terrain", "triangles", std::string(1, '\3') +
       "Typ=4\r\n**\r\n0 0 10 0 100 20 100 0 30\r\n0 100 20 100 100 100 100 0 30\r\n"
       "0 0 1 50 50 2 100 100 3\r\n10 21 0 20 41 5 30 61 0\r\n");
  Seed("terrain", "short-line", std::string(1, '\3') + "Typ=4\n**\n0 0 10 0 100 20 100 0\n");
  // Field by field: X (f64), Y (f64), Z (f32) a vertex.
  std::string records(1, '\4');
  const double vertices[][3] = {{0, 0, 10}, {0, 100, 20}, {100, 0, 30}, {0, 100, 20}, {100, 100, 100}, {100, 0, 30}};
  for (const auto& v : vertices) {
    std::uint8_t field[20];
    PutF64(field, v[0]);
    PutF64(field + 8, v[1]);
    PutF32(field + 16, static_cast<float>(v[2]));
    records.append(reinterpret_cast<const char*>(field), sizeof field);
  }
  Seed("terrain", "library", records);
}

// --- Sublayer text lines --------------------------------------------------------

// Lines of both forms as the sublayer exporters write them (the codec's
// writers), for a line and a text sublayer: a line, a line with Z, an arc
// and a circle of each style variant; a text with a line break and a bar, a
// text with a reference point and a symbol; at 0, 2 and 6 decimals, full
// and DOS-compatible. Choice byte as fuzz/harness/sublayertext.cpp reads it.
void SublayerTextFiles() {
  ObjectSaveRecord line, arc, circle, text, ref, symbol;
  line.SetKindByte(8);
  line.SetPoint1(TPointRec{5600123.45, 4500321.5, 101.25});
  line.SetPoint2(TPointRec{5600130, 4500300.125, 99.5});
  line.SetStyleNumber(17);
  line.SetWord(kRecMultiplier, 65535);
  line.SetIdentifier(3);
  arc = line;
  arc.SetKindByte(1);
  arc.SetRadius(-12.5);
  arc.SetStyleNumber(4);
  circle = line;
  circle.SetKindByte(2 + 16);
  circle.SetDouble(kRecP2X, 0);
  circle.SetDouble(kRecP2Y, 0);
  circle.SetRadius(3.75);
  auto makeText = [](std::uint8_t kind, std::string_view t, std::uint8_t flags) {
    ObjectSaveRecord r;
    r.SetKindByte(kind);
    r.SetAnchor(TRealPoint{5600100, 4500200.75});
    SetRecordTextBytes(r, t);
    r.SetHeight(2.5f);
    r.SetAngle(0.7853982f);
    r.SetTextFlags(flags);
    return r;
  };
  text = makeText(kTextKindFraction, std::string("12|a\0" "b\"q\"", 9), 0x57);
  ref = makeText(kTextKindRefText, "123/4", 0x17);
  ref.SetRefOffset(TSingleVector{1.5f, -2.25f});
  symbol = makeText(kTextKindSymbol, "PKT|1", 0);
  for (int d : {0, 2, 6}) {
    for (bool dos : {false, true}) {
      const TCurrentFormat f{d, dos, false};
      const TCurrentFormat z{d, dos, true};
      std::string lines, texts, plainLines, plainTexts;
      auto end = [](std::string& s) { s += "\r\n"; };
      WriteCurrentLine(lines, line, "0 ", f, "2#P_10"), end(lines);
      WriteCurrentLine(lines, line, "3 ", z, "2#P_10"), end(lines);
      WriteCurrentArc(lines, arc, "1 ", f, "_"), end(lines);
      WriteCurrentCircle(lines, circle, "2 ", f, "_"), end(lines);
      WriteCurrentText(texts, text, "", f, "_"), end(texts);
      WriteCurrentText2(texts, ref, "", f, "2#P_10"), end(texts);
      WriteCurrentSymbol(texts, symbol, "", f, "_"), end(texts);
      WritePlainLine(plainLines, line, d), end(plainLines);
      WritePlainArc(plainLines, arc, d), end(plainLines);
      WritePlainCircle(plainLines, circle, d), end(plainLines);
      plainLines += "1 2\r\n";
      WritePlainText(plainTexts, text, d), end(plainTexts);
      WritePlainText(plainTexts, ref, d), end(plainTexts);
      WritePlainSymbol(plainTexts, symbol, d), end(plainTexts);
      const auto choice = [&](int bits) { return std::string(1, static_cast<char>(bits | (d << 4) | (dos ? 0x80 : 0))); };
      const std::string tag = "d" + std::to_string(d) + (dos ? "dos" : "");
      Seed("sublayertext", "lines" + tag, choice(1 | 8) + lines);
      Seed("sublayertext", "lines3d" + tag, choice(1 | 4) + lines);
      Seed("sublayertext", "texts" + tag, choice(1 | 2 | 8) + texts);
      if (!dos) {
        Seed("sublayertext", "plainlines" + tag, choice(0) + plainLines);
        Seed("sublayertext", "plaintexts" + tag, choice(2) + plainTexts);
      }
    }
  }
}


// --- Point lists ------------------------------------------------------------------

// Spot-height lists as the spot-height exporter's line writer writes them
// and text lists with the same numbers after their texts: heights, a
// negative coordinate, Polish letters, a symbol name, at 0, 2 and 6
// decimals. Choice byte as fuzz/harness/pointlist.cpp reads it.
void PointListTexts() {
  struct Point {
    double X, Y;
    std::string Text;
  };
  const Point points[] = {{5600123.456, 4500321.5, "123.45"},
                          {-12.5, 0.004, "-0.75"},
                          {5600100, 4500200.75, platform::Utf8ToCp1250("Łąka")},
                          {1, 2, "OSNP"}};
  for (int d : {0, 2, 6}) {
    std::string heights, texts;
    for (const Point& p : points) {
      WriteSpotHeightLine(heights, p.X, p.Y, p.Text, d);
      heights += "\r\n";
      std::string numbers;
      WriteSpotHeightLine(numbers, p.X, p.Y, "", d);
      texts += p.Text + " " + numbers.substr(0, numbers.size() - 1) + "\r\n";
    }
    const std::string tag = "d" + std::to_string(d);
    Seed("pointlist", "heights" + tag, std::string(1, static_cast<char>(1 | (d << 1))) + heights);
    Seed("pointlist", "texts" + tag, std::string(1, static_cast<char>(d << 1)) + texts);
  }
}


// --- Multi-layer files ------------------------------------------------------------

// Multi-layer files as the multi-layer exporter writes them, from a small
// database like the harness's (DROGI: sublayers 0 and 1 flat, 2 with Z;
// OPISY: two text sublayers) holding lines, an arc, a circle, texts and a
// symbol, stamped by the pseudo-user 65534 and then edited by another user
// so that the modifying export has removed and current elements: the four
// export types, each with the description lines that read it. Choice byte,
// description part and file as fuzz/harness/multilayer.cpp reads them.
void MultiLayerFiles() {
  SetDefaultLayerLockWait(nullptr);
  // The sublayers look their line styles up in a library the work folder
  // does not have.
  SetLibraryErrorBox([](const std::string&) {});
  const std::string dir = (gWork / "multi" / "kat").string() + "/";
  fs::remove_all(gWork / "multi");
  fs::create_directories(dir);
  for (int kind = 0; kind < 2; ++kind) {
    TMainWarstwaHeader h;
    h.Kind = static_cast<std::uint32_t>(kind);
    h.Slots = 4;
    std::unique_ptr<TNewTextLinWarstwaFile> f;
    if (kind == 1) f = TNewLinWarstwaFile::CreateNew(nullptr, dir, h, "DROGI---.--l");
    else f = TNewTextWarstwaFile::CreateNew(nullptr, dir, h, "OPISY---.--t");
    std::uint8_t mode = kOpenWrite;
    Require(f->Open(mode) == 0, "multi-layer seed layer open");
    for (int i = 0; i < (kind == 1 ? 3 : 2); ++i) {
      TWarstwaHeader sh;
      if (kind == 1 && i == 2) sh.Type = 4 | (1u << 16);
      f->WritePodwarstwaHeader(sh, i);
    }
    Require(f->Close() == 0, "multi-layer seed layer close");
  }
  std::ofstream(dir + "baza.cnf", std::ios::binary) << "12 L DROGI\n4 T OPISY\n";
  const std::string ini = (gWork / "multi" / "baza.ini").string();
  std::ofstream(ini, std::ios::binary) << "[baza]\nGmina=Gmina\n[Gmina]\nKat1=" << dir << "\n";
  TLayerStore store(ini);
  TBaza* baza = DBInt::OpenBase(store, 9, "Gmina");
  std::unique_ptr<TBazaWarstw> root = BuildLayerTree(store, baza, "Gmina", nullptr);
  std::vector<TKatalogWarstw*> catalogues{dynamic_cast<TKatalogWarstw*>(root->GetItem(0))};
  TWarstwa* drogi = nullptr;
  TWarstwa* opisy = nullptr;
  for (int j = 0; j < catalogues[0]->GetCount(); ++j) {
    auto* l = dynamic_cast<TWarstwa*>(catalogues[0]->GetItem(j));
    (l->Name == "DROGI" ? drogi : opisy) = l;
  }
  Require(drogi != nullptr && opisy != nullptr, "multi-layer seed tree");
  auto record = [](std::uint8_t kind, std::uint8_t sublayer, double x1, double y1, double x2, double y2, double r) {
    ObjectSaveRecord rec;
    rec.SetKindByte(kind);
    rec.SetSublayer(sublayer);
    rec.SetPoint1(TPointRec{x1, y1, 101.5});
    rec.SetPoint2(TPointRec{x2, y2, 99.25});
    rec.SetRadius(r);
    return rec;
  };
  auto text = [](std::uint8_t kind, std::uint8_t sublayer, const std::string& t, std::uint8_t flags) {
    ObjectSaveRecord rec;
    rec.SetKindByte(kind);
    rec.SetSublayer(sublayer);
    rec.SetAnchor(TRealPoint{5600100, 4500200.75});
    SetRecordTextBytes(rec, t);
    rec.SetHeight(2.5f);
    rec.SetAngle(0.5f);
    rec.SetTextFlags(flags);
    rec.SetRefOffset(TSingleVector{1.5f, -2.25f});
    return rec;
  };
  std::vector<std::int64_t> made;
  {
    TLayerUserScope users(kModificationUser);
    users.Add(*store.LayerBase(drogi->FileHandle));
    DBInt::OpenWarstwa(store, drogi->FileHandle, false);
    made.push_back(store.AddRecord(drogi->FileHandle, record(0, 0, 5600001.25, 4500002.5, 5600010, 4500020, 0)));
    made.push_back(store.AddRecord(drogi->FileHandle, record(1 + 8, 1, 5600030, 4500030, 5600040, 4500031, -12.5)));
    made.push_back(store.AddRecord(drogi->FileHandle, record(2 + 16, 0, 5600050, 4500050, 0, 0, 3.75)));
    made.push_back(store.AddRecord(drogi->FileHandle, record(0, 2, 5600060, 4500060, 5600070, 4500070, 0)));
    DBInt::CloseWarstwa(store, drogi->FileHandle);
    DBInt::OpenWarstwa(store, opisy->FileHandle, false);
    store.AddRecord(opisy->FileHandle, text(kTextKindText, 0, "Ala|ma", 5));
    store.AddRecord(opisy->FileHandle, text(kTextKindRefText, 1, "12/3", 0x17));
    store.AddRecord(opisy->FileHandle, text(kTextKindSymbol, 1, "PKT", 0));
    DBInt::CloseWarstwa(store, opisy->FileHandle);
  }
  // The other user's edits: one line moved, the circle removed, a line added.
  DBInt::OpenWarstwa(store, drogi->FileHandle, false);
  store.WriteRecord(drogi->FileHandle, made[0], record(0, 0, 5600001.25, 4500002.5, 5600011, 4500021, 0));
  store.MoveToArch(drogi->FileHandle, made[2], 0);
  store.AddRecord(drogi->FileHandle, record(0, 1, 5600080, 4500080, 5600090, 4500090, 0));
  DBInt::CloseWarstwa(store, drogi->FileHandle);

  class TNoUi final : public TExchangeUi {
   public:
    void Error(const std::string&) override {}
    void ProgressStart(const std::string&, std::int64_t) override {}
    void ProgressPosition(std::int64_t) override {}
    void ProgressEnd() noexcept override {}
  } ui;
  const struct {
    const char* name;
    const char* lines;
    int exportType;
    std::uint8_t choice;
  } files[] = {
      {"basic", "l DROGI\nt OPISY", kExchangeBasic, 4},
      {"formodify", "l DROGI (0,1)\nt OPISY", kExchangeForModify, 1 | 64},
      {"modifying", "l DROGI (0,1)\nt OPISY", kExchangeModifying, 2 | 128},
      {"review", "l DROGI (0,1) D2 (1,0)\nT opisy", kExchangeModifying, 2 | 16},
      {"ondate", "l DROGI (2)", kExchangeOnDate, 4 | 8 | 32},
  };
  for (const auto& f : files) {
    std::vector<std::unique_ptr<TEIDescr>> owned;
    std::vector<TEIDescr*> descriptors;
    std::string lines = f.lines;
    std::size_t from = 0;
    while (from <= lines.size()) {
      std::size_t end = lines.find('\n', from);
      if (end == std::string::npos) end = lines.size();
      int result = -1;
      owned.push_back(TEIDescr::Create(std::string_view(lines).substr(from, end - from), catalogues, result, true));
      Require(result == kDescrFound, "multi-layer seed description");
      descriptors.push_back(owned.back().get());
      from = end + 1;
    }
    const std::string out = Work(std::string("multi-") + f.name + ".txt");
    TMultiLayerExporter exporter(descriptors, nullptr, false, out, 2, f.exportType, 0xFFFFFFFFu, nullptr, ui);
    exporter.Export();
    std::string bytes(1, static_cast<char>(f.choice));
    bytes += static_cast<char>(lines.size() & 0xFF);
    bytes += static_cast<char>(lines.size() >> 8);
    bytes += lines;
    bytes += ReadAll(out);
    Seed("multilayer", f.name, bytes);
  }
  root.reset();
  ReleaseLineManager();
  ReleaseSymbolManager();
  SetLibraryErrorBox(nullptr);
}

// Templates of the DXF export as fuzz/harness/dxftemplate.cpp reads them
// (choice byte, then the template), written with the export's own writer:
// a whole template (HEADER with the extents and a long value, TABLES with
// LTYPE and LAYER tables, BLOCKS with a block, ENTITIES), one without an
// LTYPE table, and one that ends before ENTITIES; each with and without the
// definitions merged.
void DxfTemplateFiles() {
  const auto make = [](bool ltype, bool entities) {
    TDxfStringSink out;
    TDxfWriter w(out);
    w.Group(0, "SECTION");
    w.Group(2, "HEADER");
    w.Group(9, "$PROJECTNAME");
    w.Group(1, std::string(80, 'p'));
    w.Group(9, "$EXTMIN");
    w.Real(10, 0, 4, 1);
    w.Real(20, 0, 4, 1);
    w.Group(9, "$EXTMAX");
    w.Real(10, 100, 4, 1);
    w.Real(20, 100, 4, 1);
    w.Group(0, "ENDSEC");
    w.Group(0, "SECTION");
    w.Group(2, "TABLES");
    if (ltype) {
      w.Group(0, "TABLE");
      w.Group(2, "LTYPE");
      w.Integer(70, 1, 6);
      w.LineTypeEntry("CONTINUOUS", {});
      w.Group(0, "ENDTAB");
    }
    w.Group(0, "TABLE");
    w.Group(2, "LAYER");
    w.Integer(70, 1, 6);
    w.LayerEntry("0", 7);
    w.Group(0, "ENDTAB");
    w.Group(0, "ENDSEC");
    w.Group(0, "SECTION");
    w.Group(2, "BLOCKS");
    w.BlockBegin("STUDNIA");
    w.BlockEnd();
    w.Group(0, "ENDSEC");
    if (entities) {
      w.Group(0, "SECTION");
      w.Group(2, "ENTITIES");
      w.Group(0, "ENDSEC");
      w.Group(0, "EOF");
    }
    return out.Text;
  };
  const struct {
    const char* name;
    bool ltype;
    bool entities;
  } kinds[] = {{"whole", true, true}, {"noltype", false, true}, {"noentities", true, false}};
  for (const auto& k : kinds)
    for (const char choice : {'\x00', '\x0B'})  // nothing merged; both merged, 2 decimals
      Seed("dxftemplate", std::string(k.name) + (choice != 0 ? "-merged" : ""),
           std::string(1, choice) + make(k.ltype, k.entities));
}

// --- DXF name files ---------------------------------------------------------------

// Transcription files as the transcription editor saves them (program name,
// blank, DXF name; an empty program name as a blank), with a line of one
// name, Polish letters and a blank line, and DXF layers-description lines
// as the DXF layers window writes them, with a "-" line: for symbols and
// line types, keyed for the export and the import. Choice byte as
// fuzz/harness/dxftrans.cpp reads it.
void DxfNameFiles() {
  const std::string trans = TransFileLine("drzewo", "BLOK_1") + "\r\n" + TransFileLine("", "KRZAK") + "\r\n\r\n" +
                            platform::Utf8ToCp1250(TransFileLine("Łąka", "LAKA")) + "\r\nSAM\r\n";
  const std::string descr = DxfDescrLineText("DROGI", "ULICE", 2) + "\r\n" + DxfDescrLineText("OPISY", "OPISY", -1) +
                            "\r\n- WARSTWA_DXF\r\n" + platform::Utf8ToCp1250(DxfDescrLineText("ŁĄKI", "LAKI", 0)) +
                            "\r\n";
  for (int choice = 0; choice < 4; ++choice) {
    const std::string c(1, static_cast<char>(choice));
    Seed("dxftrans", "trans" + std::to_string(choice), c + trans);
    Seed("dxftrans", "descr" + std::to_string(choice), c + descr);
  }
  // A line-type line of three names.
  Seed("dxftrans", "three", std::string(1, '\1') + "A B\r\nC D E\r\n");
}

// DXF files as fuzz/harness/dxfimport.cpp reads them (choice byte, then the
// file): the entities of the export written by its codec (LINE, CIRCLE, ARC,
// TEXT with its justifications, INSERT) on the layer DROGI after a section
// header whose code line has blanks, and hand-written POLYLINEs with bulges,
// SOLID, 3DFACE, an INSERT with attributes on layer 0 and entities without
// a layer after a code line without blanks; with several option bytes.
void DxfImportFiles() {
  TDxfStringSink out;
  TDxfWriter w(out);
  w.Group(0, "SECTION");
  w.Group(2, "ENTITIES");
  const TDxfCoordFormat f = DxfLayerFormat(2);
  w.Line("DROGI", "KRESKA", TDxfMapPoint{100, 200}, TDxfMapPoint{110, 220}, 1, 2, true, f);
  w.Circle("DROGI", "", TDxfMapPoint{50, 60}, 5, f);
  w.Arc("DROGI", "7", TDxfMapPoint{0, 10}, TDxfMapPoint{10, 0}, -10);
  for (int j = 1; j <= 9; ++j) {
    TDxfText t;
    t.At = TDxfMapPoint{10.0 * j, 20};
    t.Height = 2;
    t.Text = "Tekst|nr||" + std::to_string(j);
    t.Justification = j;
    t.Angle = 0.25 * j;
    t.Underline = j == 3;
    w.Text("DROGI", t, 2);
  }
  w.Insert("DROGI", "BLOK", TDxfMapPoint{30, 40}, 1.0, 2);
  w.Group(0, "ENDSEC");
  w.Group(0, "EOF");
  const std::string exported = out.Text;

  const std::string hand =
      "0\r\nSECTION\r\n2\r\nENTITIES\r\n"
      "0\r\nPOLYLINE\r\n8\r\nDROGI\r\n66\r\n1\r\n70\r\n1\r\n"
      "0\r\nVERTEX\r\n8\r\nDROGI\r\n10\r\n0\r\n20\r\n0\r\n42\r\n1\r\n"
      "0\r\nVERTEX\r\n8\r\nDROGI\r\n10\r\n10\r\n20\r\n0\r\n42\r\n-2.5\r\n"
      "0\r\nVERTEX\r\n8\r\nDROGI\r\n10\r\n10\r\n20\r\n10\r\n"
      "0\r\nSEQEND\r\n"
      "0\r\nSOLID\r\n8\r\nDROGI\r\n10\r\n0\r\n20\r\n0\r\n11\r\n1\r\n21\r\n0\r\n12\r\n0\r\n22\r\n1\r\n"
      "13\r\n1\r\n23\r\n1\r\n"
      "0\r\n3DFACE\r\n8\r\nDROGI\r\n10\r\n0\r\n20\r\n0\r\n30\r\n1\r\n11\r\n5\r\n21\r\n0\r\n"
      "12\r\n5\r\n22\r\n5\r\n13\r\n5\r\n23\r\n5\r\n70\r\n2\r\n"
      "0\r\nINSERT\r\n8\r\nDROGI\r\n2\r\nBLOK\r\n66\r\n1\r\n10\r\n1\r\n20\r\n2\r\n"
      "0\r\nATTRIB\r\n8\r\n0\r\n1\r\n%%Uatrybut\r\n40\r\n0\r\n72\r\n4\r\n11\r\n3\r\n21\r\n4\r\n"
      "0\r\nSEQEND\r\n"
      "0\r\nTEXT\r\n1\r\nbez warstwy\r\n10\r\n1\r\n20\r\n1\r\n73\r\n1\r\n"
      "0\r\nLINE\r\n10\r\n1\r\n20\r\n1\r\n"
      "0\r\nMTEXT\r\n8\r\nDROGI\r\n1\r\npominięty\r\n"
      "0\r\nENDSEC\r\n0\r\nEOF\r\n";
  for (const char choice : {'\x00', '\x0C', '\x1F', '\x6D'}) {
    const std::string c(1, choice);
    const std::string n = std::to_string(static_cast<unsigned char>(choice));
    Seed("dxfimport", "export-" + n, c + exported);
    Seed("dxfimport", "hand-" + n, c + hand);
  }
  Seed("dxfimport", "noentities", std::string(1, '\x0C') + "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  0\r\nEOF\r\n");
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
    return 2;
  }
  gOut = argv[1];
  gWork = gOut / ".work";
  fs::remove_all(gWork);
  fs::create_directories(gWork);
  RecordFiles();
  IndexFiles();
  IndexRollbackFiles();
  UsersFiles();
  IniFiles();
  RegistryFiles();
  Texts();
  SaveRecords();
  PluginRecords();
  SymbolFiles();
  GeneratorFiles();
  LineStyleFiles();
  StrokeFonts();
  LayerObjectRecords();
  LayerFiles();
  LayerTreeFiles();
  ClosedAreaFiles();
  OldLayerFiles();
  MenuFiles();
  ToolbarPositionFiles();
  CatalogueNumberFiles();
  ViewSettingsFiles();
  MainSettingsFiles();
  WindowAreaFiles();
  LandCodeFiles();
  ObjectDictionaryFiles();
  LocalSectionsFiles();
  PointPairFiles();
  GodloTexts();
  FitPointFiles();
  NamedFileLists();
  EndpointRecords();
  QueryFiles();
  BatchFiles();
  ListFiles();
  InterfaceFiles();
  FormatkaFiles();
  FrameAnswerFiles();
  BaseConfigFiles();
  ParcelBaseFiles();
  BaseFeatureFiles();
  CadServiceFiles();
  BaseCheckFiles();
  LockFiles();
  DatabaseFiles();
  ReservationFiles();
  OperatFiles();
  KeystrokeTexts();
  DigitizerSettingsFiles();
  MarkerSettingsFiles();
  SettingsGroupFiles();
  UserMenuListFiles();
  LibraryFilterTexts();
  PluginLibraryAnswers();
  EditorFiles();
  PointLineTexts();
  LotBlockTexts();
  LotImportFiles();
  CrossGeometryShapes();
  ObjectDatabaseFiles();
  ObjectReadFiles();
  ObjectAnswerFiles();
  AreaFiles();
  TiledRasterFiles();
  DescriptivePaletteFiles();
  FragmentBitmapFiles();
  OldRasterFiles();
  OldRasterControlFiles();
  FillFiles();
  FillAnswers();
  GraphicFiles();
  TiledTiffFiles();
  TerrainFiles();
  SublayerTextFiles();
  PointListTexts();
  MultiLayerFiles();
  DxfTemplateFiles();
  DxfNameFiles();
  DxfImportFiles();
  fs::remove_all(gWork);
  return 0;
}
