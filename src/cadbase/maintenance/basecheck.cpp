// The check and repair of a parcel base: TDataBase::ControlAndRepair and its
// inner steps. The files of the base are read as hostile: every ring and
// chain is followed in an image of its file, inside its bounds, and every
// record number is checked against its file before it is used.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/maintenance/basereplace.h"
#include "cadbase/maintenance/baserewrite.h"
#include "cadbase/maintenance/committedkeys.h"
#include "cadbase/database.h"
#include "cadbase/files/links.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/geometry/extent.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/fileopener.h"
#include "foundation/text/datetime.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"

// Working state of one run of ControlAndRepair, shared by its inner steps.
// The new files of a repair are those of the set.
struct TCheckRun : TNewBaseSet {
  // Chooses between CheckBase, which only reads and reports, and RepairBase, which writes a whole
  // new set of files. It also switches the report texts to the wording for removed or archived
  // records.
  bool Repair = false;
  bool Report = false;
  platform::File ReportFile;
  // Byte offset at which the next report line goes. It moves on only after a line was written in
  // full.
  std::uint64_t ReportEnd = 0;
  bool ReportFailed = false;  // a line could not be written
  // Set by every call of ReportProblem whatever its code, also by the closing kLinksRebuilt of a
  // repair, and even when no report is written.
  bool ProblemsFound = false;
  // Parcels name their rings by byte offset into this image, so each offset and count must pass
  // RingInsideImage before an entry is read.
  std::vector<std::uint8_t> RingImage;
  // Filled for a check only. A repair makes all links anew from the rings and so has no use for
  // the old ones.
  std::vector<std::uint8_t> LinkImage;
  // Check: 0 unusable, 1 active, 2 archived. Repair (points): 0 dropped,
  // +m active and -m archived, copied as new record m.
  std::vector<std::int32_t> LotTable;
  // Indexed by the old record number. In a repair the sign tells archived from active, which works
  // because no kept point gets the new number 0.
  std::vector<std::int32_t> PointTable;
  // Scratch list refilled for each record by LoadRingEntries or LoadPointLinks; its content holds
  // only until the next of these calls.
  std::vector<std::uint32_t> Entries;
  // What the indexes say was committed: the remains of killed changes.
  TCommittedState Committed;
  TPackedDateTime Now = 0;  // archived time of the remains a repair archives
  bool LotArchived = false;  // the parcel being looked at, for the prefix of its findings
};

namespace {

constexpr std::int32_t kCheckProgressStep = 100;

// Entries of the check's tables.
constexpr std::int32_t kUnusable = 0;
constexpr std::int32_t kActive = 1;
constexpr std::int32_t kArchived = 2;

// Report codes.
constexpr std::int32_t kFileShort = 1;
constexpr std::int32_t kLotUnreadable = 2;
constexpr std::int32_t kPointUnreadable = 3;
constexpr std::int32_t kPointLinksBad = 4;
constexpr std::int32_t kArchivedPointLinked = 5;
constexpr std::int32_t kLinkToMissingLot = 6;
constexpr std::int32_t kLinkToArchivedLot = 7;
constexpr std::int32_t kRingTooShort = 9;
constexpr std::int32_t kRingNotClosed = 10;
constexpr std::int32_t kRingBad = 11;
constexpr std::int32_t kRingMissingPoint = 12;
constexpr std::int32_t kRingArchivedPoint = 13;
// The codes ending in Dropped are used by the repair where the check uses the plain ones: 14 for
// 3, 15 for 2, 18 for 16 and 19 for 17.
constexpr std::int32_t kPointUnreadableDropped = 14;
constexpr std::int32_t kLotUnreadableDropped = 15;
constexpr std::int32_t kLotDataBad = 16;
constexpr std::int32_t kPointDataBad = 17;
constexpr std::int32_t kLotDataBadDropped = 18;
constexpr std::int32_t kPointDataBadDropped = 19;
constexpr std::int32_t kLotRemain = 20;
constexpr std::int32_t kPointRemain = 21;
constexpr std::int32_t kIndexDamaged = 22;
constexpr std::int32_t kLinksRebuilt = 100;

// Values from here up are refused both as chain offsets and as record numbers, before they are
// used as an index.
constexpr std::uint32_t kNegative = kNegativeOffset;

constexpr char kRepairCaption[] = "Usuwanie problemów";
constexpr char kRepairFailed[] = "Błąd podczas tworzenia nowej bazy działek";

// Builds the text in UTF-8, without a line end. Repair and LotArchived change only the wording:
// code 9 with text "12", both flags set, gives "Działka archiwalna: 12 ma za małą listę połączeń.
// Działka została usunięta".
std::string ProblemLine(std::int32_t Code, const std::string& Text, bool Repair, bool LotArchived) {
  const std::string prefix = LotArchived ? "Działka archiwalna: " : "Działka: ";
  const std::string suffix = Repair ? ". Działka została usunięta" : "";
  switch (Code) {
    case kFileShort: return "Pliku: " + Text + " nie udało się odczytać w całości";
    case kLotUnreadable: return Text + " działki w kolejności nie udało się odczytać";
    case kPointUnreadable: return Text + " punktu w kolejności nie udało się odczytać";
    case kPointLinksBad: return "Punkt: " + Text + " ma błędną listę powiązań z działkami";
    case kArchivedPointLinked:
      return "Punkt archiwalny: " + Text + " posiada, mimo że nie powinien, listę powiązań z działkami";
    case kLinkToMissingLot: return "Punkt: " + Text + " ma na liście powiązań z działkami nieistniejącą działkę";
    case kLinkToArchivedLot: return "Punkt: " + Text + " ma na liście powiązań z działkami archiwalną działkę";
    case kRingTooShort: return prefix + Text + " ma za małą listę połączeń" + suffix;
    case kRingNotClosed:
      return prefix + Text + " posiada listę połączeń, gdzie punkty pierwszy i ostatni są różne" + suffix;
    case kRingBad: return prefix + Text + " ma błędną listę połączeń" + suffix;
    case kRingMissingPoint: return prefix + Text + " ma na liście połączeń nieistniejący punkt" + suffix;
    // Has a fixed prefix instead of the common one: both callers raise this code only for parcels
    // that are not archived.
    case kRingArchivedPoint: return "Działka: " + Text + " ma na liście połączeń archiwalny punkt" + suffix;
    case kPointUnreadableDropped: return Text + " punktu w kolejności nie udało się odczytać. Punkt został usunięty";
    case kLotUnreadableDropped:
      return Text + " działki w kolejności nie udało się odczytać. Działka została usunięta";
    case kLotDataBad: return "Rekord działki: " + Text + " zawiera błędne dane";
    case kPointDataBad: return "Rekord punktu: " + Text + " zawiera błędne dane";
    case kLotDataBadDropped: return "Rekord działki: " + Text + " zawiera błędne dane. Działka została usunięta";
    case kPointDataBadDropped: return "Rekord punktu: " + Text + " zawiera błędne dane. Punkt został usunięty";
    case kLotRemain:
      return "Działka: " + Text + " nie ma klucza w indeksie, pozostałość nieukończonej zmiany" +
             (Repair ? ". Działka została przeniesiona do archiwum" : "");
    case kPointRemain:
      return "Punkt: " + Text + " nie ma klucza w indeksie, pozostałość nieukończonej zmiany" +
             (Repair ? ". Punkt został przeniesiony do archiwum" : "");
    case kIndexDamaged:
      return "Indeks: " + Text + " jest uszkodzony" +
             (Repair ? ". Do bazy mogły zostać przyjęte rekordy nieukończonych zmian" : "");
    case kLinksRebuilt: return "Powiązania pomiędzy punktami i działkami zostały odbudowane";
    default: return Text;
  }
}

}  // namespace

// Notes the finding before it looks for a report, so the result of the run does not depend on
// whether one is written.
void TDataBase::ReportProblem(TCheckRun& Run, std::int32_t Code, const std::string& Text) {
  Run.ProblemsFound = true;
  if (!Run.Report || !Run.ReportFile.IsOpen()) return;
  // Converted before the length is taken: a Polish letter is two bytes in UTF-8 but one in code
  // page 1250, and ReportEnd must count the bytes that reach the file.
  const std::string line = platform::Utf8ToCp1250(ProblemLine(Code, Text, Run.Repair, Run.LotArchived)) + "\r\n";
  if (Run.ReportFile.WriteAt(Run.ReportEnd, line.data(), line.size()) != static_cast<std::int64_t>(line.size())) {
    // The end stays where it was, so the next line is written over the partial one. The flag is
    // never cleared, and ControlAndRepair shows a single message for all failed lines.
    Run.ReportFailed = true;
    return;
  }
  Run.ReportEnd += line.size();
}

// Any archive mark other than the two known ones makes the record bad. The passes rely on this:
// they test for one mark and take everything else to be the other.
bool TDataBase::PointRecordBad(const TPointRecord& Point) {
  return (Point.Archive != RecordActive && Point.Archive != RecordArchived) || !CoordinateInRange(Point.X);
}

bool TDataBase::LotRecordBad(const TLotRecord& Lot) {
  return (Lot.Archive != RecordActive && Lot.Archive != RecordArchived) || !CoordinateInRange(Lot.X);
}

// Copies the ring of a parcel into Entries. False means the finding is already reported and
// Entries is empty. The entries themselves are raw point numbers: the caller must check each
// against the point file.
bool TDataBase::LoadRingEntries(TCheckRun& Run, const TLotRecord& Lot) {
  Run.Entries.clear();
  if (!RingInsideImage(Lot.RingOffset, Lot.RingCount, Run.RingImage.size())) {
    ReportProblem(Run, kRingBad, Lot.Number);
    return false;
  }
  Run.Entries.reserve(Lot.RingCount);
  // No bounds test is needed per entry, as RingInsideImage has covered the whole span from the
  // offset over all entries.
  for (std::uint32_t i = 0; i < Lot.RingCount; ++i)
    Run.Entries.push_back(GetU32(Run.RingImage.data() + Lot.RingOffset + i * RingEntrySize));
  return true;
}

// Links are kept in two ways: up to MaxInlineLinks stand in the record itself, and with more of
// them Links[0] is the byte offset of the first node of a chain. After a false result Entries may
// hold the part walked so far and must not be used.
bool TDataBase::LoadPointLinks(TCheckRun& Run, const TPointRecord& Point) {
  Run.Entries.clear();
  if (Point.LinkCount <= MaxInlineLinks) {
    Run.Entries.assign(Point.Links.begin(), Point.Links.begin() + Point.LinkCount);
    return true;
  }
  // Walked link count times; a node outside the image, not on a node
  // boundary, or met twice (a loop) makes the list bad.
  std::unordered_set<std::uint32_t> walked;
  std::uint32_t offset = Point.Links[0];
  for (std::uint32_t i = 0; i < Point.LinkCount; ++i) {
    // The sum is made in 64 bits so that an offset near the top of the 32-bit range cannot wrap
    // around and pass. The insert comes last, so only offsets inside the image are remembered. As
    // no node may come twice, the walk ends after at most as many steps as the image has nodes,
    // however large the link count is.
    if (offset >= kNegative || offset % LinkNodeSize != 0 ||
        std::uint64_t{offset} + LinkNodeSize > Run.LinkImage.size() || !walked.insert(offset).second) {
      ReportProblem(Run, kPointLinksBad, Point.Number);
      return false;
    }
    TLinkNode node;
    DecodeLinkNode(Run.LinkImage.data() + offset, node);
    Run.Entries.push_back(node.Lot);
    // The Next of the last counted node is never looked at: the count ends the chain, not a mark
    // in the node.
    offset = node.Next;
  }
  return true;
}

// Loads what both ways of working share, then hands over to one of them. A check gives true
// whatever it finds, since findings go through ProblemsFound; false means a repair that failed.
bool TDataBase::CheckOrRepair(TCheckRun& Run) {
  // At least one element is made even for an empty file. Every entry starts as unusable, so a
  // record that is unreadable or bad needs no mark of its own.
  if (!Run.Repair) Run.LotTable.assign(static_cast<std::size_t>(std::max(FileLen(Lots), 1)), kUnusable);
  Run.PointTable.assign(static_cast<std::size_t>(std::max(FileLen(Points), 1)), kUnusable);
  bool whole = true;
  if (!ReadFileImage(RingFile, Run.RingImage)) {
    whole = false;
    if (Run.Report) ReportProblem(Run, kFileShort, RingFileName);
  }
  // A short link file does not stop the check: LoadPointLinks measures every node against the
  // image it was given.
  if (!Run.Repair && !ReadFileImage(LinkFile, Run.LinkImage) && Run.Report) ReportProblem(Run, kFileShort, LinkFileName);
  // Takes the ring image as input and so must come after the ring file is read. The table of
  // remains must be ready before either way of working asks for it.
  ReadCommittedState(Directory, Lots, Points, LotFormat, PointFormat, Run.RingImage, Run.Committed);
  if (!Run.Committed.LotIndexSound) ReportProblem(Run, kIndexDamaged, LotsIndexFileName);
  if (!Run.Committed.PointIndexSound) ReportProblem(Run, kIndexDamaged, PointsIndexFileName);
  // Taken once, so that all parcels and points archived by one repair carry the same time.
  NowPackedDateTime(Run.Now);
  bool result = true;
  if (Run.Repair) {
    // Rings that could not be read would drop their parcels: a repair
    // needs the whole ring file.
    if (whole) {
      result = RepairBase(Run);
    } else {
      ShowBaseMessage(MessageBox_, kRepairFailed, kRepairCaption, platform::MB_OK | platform::MB_ICONERROR);
      result = false;
    }
  } else {
    CheckBase(Run);
  }
  Run.RingImage = {};
  Run.LinkImage = {};
  Run.LotTable = {};
  Run.PointTable = {};
  Run.Committed = {};
  return result;
}

// Three passes whose order matters: the first fills LotTable, the second fills PointTable and
// checks links against LotTable, the third checks rings against PointTable. Each record callback
// returns true also after a finding, so one bad record does not keep the others from being
// checked.
void TDataBase::CheckBase(TCheckRun& Run) {
  const std::int32_t lotRecs = FileLen(Lots);
  const std::int32_t pointRecs = FileLen(Points);
  auto wnd = platform::MakeForm<TProgressWnd>("Kontrola bazy działek", lotRecs);
  wnd->Show();
  if (ProgressShown_) ProgressShown_(*wnd);
  TLotRecord lot;
  TPointRecord point;

  ForEachRecordImage(Lots, [&](std::int32_t n, const std::uint8_t* bytes) {
    if (n % kCheckProgressStep == 0) wnd->Bar->SetPosition(n);
    if (!bytes) {
      ReportProblem(Run, kLotUnreadable, std::to_string(n));
      return true;
    }
    DecodeLotRecord(bytes, lot);
    if (LotRecordBad(lot)) {
      ReportProblem(Run, kLotDataBad, lot.Number);
      return true;
    }
    // Only reported here: the table takes the state from the record's own mark, so a link to a
    // remain still marked active is not a finding of its own.
    if (Run.Committed.IsLotRemain(static_cast<std::uint32_t>(n))) ReportProblem(Run, kLotRemain, lot.Number);
    Run.LotTable[static_cast<std::size_t>(n)] = lot.Archive == RecordActive ? kActive : kArchived;
    return true;
  });

  wnd->Reset("Kontrola bazy punktów", pointRecs);
  ForEachRecordImage(Points, [&](std::int32_t n, const std::uint8_t* bytes) {
    if (n % kCheckProgressStep == 0) wnd->Bar->SetPosition(n);
    if (!bytes) {
      ReportProblem(Run, kPointUnreadable, std::to_string(n));
      return true;
    }
    DecodePointRecord(bytes, point);
    if (PointRecordBad(point)) {
      ReportProblem(Run, kPointDataBad, point.Number);
      return true;
    }
    const bool archived = point.Archive == RecordArchived;
    // Set before the links are looked at, as the ring pass needs the state of the point even where
    // its links are bad.
    Run.PointTable[static_cast<std::size_t>(n)] = archived ? kArchived : kActive;
    // A remain is archived by a repair, its links with it: they are not looked at.
    if (Run.Committed.IsPointRemain(static_cast<std::uint32_t>(n))) {
      ReportProblem(Run, kPointRemain, point.Number);
      return true;
    }
    if (!LoadPointLinks(Run, point)) return true;
    if (archived) {
      if (!Run.Entries.empty()) ReportProblem(Run, kArchivedPointLinked, point.Number);
      return true;
    }
    // Stops at the first wrong link, so a point gives one line at most for its list, however many
    // entries are wrong.
    for (std::uint32_t r : Run.Entries) {
      // The bound is the record count itself: with 5 records the numbers 0 to 4 pass and 5 is
      // refused. Without this test the table below would be read past its end.
      if (r >= kNegative || r >= static_cast<std::uint32_t>(lotRecs)) {
        ReportProblem(Run, kPointLinksBad, point.Number);
        break;
      }
      const std::int32_t state = Run.LotTable[r];
      if (state == kUnusable) {
        ReportProblem(Run, kLinkToMissingLot, point.Number);
        break;
      }
      if (state == kArchived) {
        ReportProblem(Run, kLinkToArchivedLot, point.Number);
        break;
      }
    }
    return true;
  });

  wnd->Reset("Kontrola bazy połączeń", lotRecs);
  ForEachRecordImage(Lots, [&](std::int32_t n, const std::uint8_t* bytes) {
    if (n % kCheckProgressStep == 0) wnd->Bar->SetPosition(n);
    // Parcels already reported as unreadable or bad are not looked at again.
    if (Run.LotTable[static_cast<std::size_t>(n)] == kUnusable || !bytes) return true;
    DecodeLotRecord(bytes, lot);
    // A remain is held to what an archived parcel must be: a repair archives it.
    Run.LotArchived = lot.Archive == RecordArchived || Run.Committed.IsLotRemain(static_cast<std::uint32_t>(n));
    if (!LoadRingEntries(Run, lot)) return true;
    // A ring repeats its first point at the end, so a triangle takes four entries, as in 7, 8, 9,
    // 7. This test also keeps front and back below from being called on an empty list.
    if (Run.Entries.size() < 4) {
      ReportProblem(Run, kRingTooShort, lot.Number);
      return true;
    }
    if (Run.Entries.front() != Run.Entries.back()) {
      ReportProblem(Run, kRingNotClosed, lot.Number);
      return true;
    }
    for (std::uint32_t p : Run.Entries) {
      // A ring on a remain is judged on its stand-in, as the remain itself
      // is reported; one on an archived record is reported as it stands,
      // though a repair names the version kept in its place instead.
      if (!Run.LotArchived && Run.Committed.IsPointRemain(p)) p = Run.Committed.RingPoint(p);
      if (p >= kNegative || p >= static_cast<std::uint32_t>(pointRecs)) {
        ReportProblem(Run, kRingBad, lot.Number);
        break;
      }
      const std::int32_t state = Run.PointTable[p];
      if (state == kUnusable) {
        ReportProblem(Run, kRingMissingPoint, lot.Number);
        break;
      }
      // An archived parcel may name archived points, an active one may not.
      if (state == kArchived && !Run.LotArchived) {
        ReportProblem(Run, kRingArchivedPoint, lot.Number);
        break;
      }
    }
    return true;
  });
  // Cleared so that findings made after this pass do not get the prefix of the last parcel.
  Run.LotArchived = false;
}

// Numbers the kept points first, then copies the parcels with their rings turned to the new
// numbers, and writes the points last, when all their links are known. In the callbacks true goes
// on, also after dropping a record, while false gives up the whole repair.
bool TDataBase::RepairBase(TCheckRun& Run) {
  const std::int32_t lotRecs = FileLen(Lots);
  const std::int32_t pointRecs = FileLen(Points);
  auto wnd = platform::MakeForm<TProgressWnd>("Odtwarzanie bazy punktów", pointRecs);
  wnd->Show();
  if (ProgressShown_) ProgressShown_(*wnd);
  // The progress window is destroyed before the message is shown. The new files are left to
  // ControlAndRepair, which deletes them.
  const auto fail = [&] {
    wnd.reset();
    ShowBaseMessage(MessageBox_, kRepairFailed, kRepairCaption, platform::MB_OK | platform::MB_ICONERROR);
    return false;
  };
  TCombinedWrites writes(Run);
  TRingAppender rings(Run.NewRings);

  // The points kept, numbered in their order; written after the parcels,
  // with the links their rings make.
  TPointRecord point;
  std::int32_t archivedPoints = 0;
  // The element at 0 is a filler: with it the size of the list is the next new record number, and
  // the first kept point becomes 1.
  Run.KeptPoints.assign(1, {});
  ForEachRecordImage(Points, [&](std::int32_t n, const std::uint8_t* bytes) {
    if (n % kCheckProgressStep == 0) wnd->Bar->SetPosition(n);
    if (!bytes) {
      ReportProblem(Run, kPointUnreadableDropped, std::to_string(n));
      return true;
    }
    DecodePointRecord(bytes, point);
    if (PointRecordBad(point)) {
      ReportProblem(Run, kPointDataBadDropped, point.Number);
      return true;
    }
    const auto m = static_cast<std::int32_t>(Run.KeptPoints.size());
    Run.KeptPoints.push_back({point.X, point.Y});
    const bool remain = Run.Committed.IsPointRemain(static_cast<std::uint32_t>(n));
    if (remain) ReportProblem(Run, kPointRemain, point.Number);
    const bool isArchived = point.Archive == RecordArchived || remain;
    // Example: an active point, a bad one and an archived one, in this order, get 1, 0 and -2. The
    // dropped record uses up no number.
    Run.PointTable[static_cast<std::size_t>(n)] = isArchived ? -m : m;
    if (isArchived) ++archivedPoints;
    return true;
  });

  wnd->Reset("Odtwarzanie bazy działek i połączeń", lotRecs);
  std::array<std::uint8_t, LotRecSize> lotBytes{};
  TLotRecord lot;
  std::int32_t copied = 0;
  std::int32_t archived = 0;
  const bool lotsCopied = ForEachRecordImage(Lots, [&](std::int32_t n, const std::uint8_t* bytes) {
    if (n % kCheckProgressStep == 0) wnd->Bar->SetPosition(n);
    if (!bytes) {
      ReportProblem(Run, kLotUnreadableDropped, std::to_string(n));
      return true;
    }
    // Copied because the fields below are patched in place; whatever is not patched goes over to
    // the new file as it was.
    std::copy(bytes, bytes + LotRecSize, lotBytes.begin());
    DecodeLotRecord(lotBytes.data(), lot);
    if (LotRecordBad(lot)) {
      ReportProblem(Run, kLotDataBadDropped, lot.Number);
      return true;
    }
    const bool remain = Run.Committed.IsLotRemain(static_cast<std::uint32_t>(n));
    if (remain) {
      ReportProblem(Run, kLotRemain, lot.Number);
      PutRecordArchived(lotBytes.data(), TBaseFileKind::Lots, Run.Now, ClientId);
    }
    // The remain is asked for again because lot was decoded before the bytes were marked, so its
    // Archive still holds the old state.
    Run.LotArchived = lot.Archive == RecordArchived || remain;
    // All tests that can drop a parcel come before the first append, so a dropped parcel leaves
    // neither ring entries nor links in the new files.
    if (!LoadRingEntries(Run, lot)) return true;
    if (Run.Entries.size() < 4) {
      ReportProblem(Run, kRingTooShort, lot.Number);
      return true;
    }
    if (Run.Entries.front() != Run.Entries.back()) {
      ReportProblem(Run, kRingNotClosed, lot.Number);
      return true;
    }
    // Turns old point numbers into new ones in place. With the table holding 3 for point 4, 7 for
    // point 9 and -5 for point 6, an archived ring 4, 9, 6, 4 becomes 3, 7, 5, 3; an active parcel
    // with the same ring is dropped at point 6.
    for (std::uint32_t& p : Run.Entries) {
      if (!Run.LotArchived) p = Run.Committed.RingPoint(p);
      if (p >= kNegative || p >= static_cast<std::uint32_t>(pointRecs)) {
        ReportProblem(Run, kRingBad, lot.Number);
        return true;
      }
      const std::int32_t state = Run.PointTable[p];
      if (state == 0) {
        ReportProblem(Run, kRingMissingPoint, lot.Number);
        return true;
      }
      if (state < 0 && !Run.LotArchived) {
        ReportProblem(Run, kRingArchivedPoint, lot.Number);
        return true;
      }
      p = static_cast<std::uint32_t>(state < 0 ? -state : state);
    }
    std::uint32_t offset = 0;
    if (!rings.Append(Run.Entries, offset)) return false;
    // Foretold from the parcels copied so far, since the links are made before the record is
    // added.
    const std::int32_t newRecNo = copied + 1;
    // For an archived parcel no links are made and no extent is put, as only active parcels may
    // stand in the link lists of points.
    if (!Run.LotArchived) {
      if (!RelinkRingPoints(Run, Run.Entries, static_cast<std::uint32_t>(newRecNo), lot.Extent)) return false;
      PutLotExtent(lotBytes.data(), lot.Extent);
    }
    // The entry count stays what it was in the old record; the offset must be the new one, as
    // dropped parcels leave their rings behind.
    PutU32(lotBytes.data() + kLotRingOffsetAt, offset);
    PutU16(lotBytes.data() + kLotRingCountAt, static_cast<std::uint16_t>(Run.Entries.size()));
    std::int32_t m = -1;
    // Cleared so that the test after AddRec sees the outcome of this call alone.
    DBErrorCode = DBErrNone;
    AddRec(Run.NewLots, m, lotBytes.data());
    // The links just made name newRecNo: the parcel must land there.
    if (DBErrorCode != DBErrNone || m != newRecNo) return false;
    ++copied;
    if (Run.LotArchived) ++archived;
    return true;
  });
  Run.LotArchived = false;
  // The rings must be flushed before the repair can count on them: an append that succeeded does
  // not yet settle that.
  if (!lotsCopied || !rings.Flush()) return fail();
  DBErrorCode = DBErrNone;
  // Archived records count as free ones, so the new file is given their number, remains included;
  // the points get the same treatment at the end.
  if (archived > 0) AddToFreeCount(Run.NewLots, archived);
  if (DBErrorCode != DBErrNone) return fail();

  // The kept points again, each written once with its new links; a point
  // read before that cannot be read now fails the repair.
  wnd->Reset("Odtwarzanie bazy punktów", pointRecs);
  std::array<std::uint8_t, PointRecSize> pointBytes{};
  const bool pointsCopied = ForEachRecordImage(Points, [&](std::int32_t n, const std::uint8_t* bytes) {
    if (n % kCheckProgressStep == 0) wnd->Bar->SetPosition(n);
    const std::int32_t state = Run.PointTable[static_cast<std::size_t>(n)];
    // A dropped point is passed over before its bytes are looked at, so a record that was
    // unreadable from the start does not fail the repair here.
    if (state == 0) return true;
    if (!bytes) return false;
    std::copy(bytes, bytes + PointRecSize, pointBytes.begin());
    // The sign has done its work and is taken off: the new number must be positive, and the copied
    // record still carries its own archive mark. A remain does not, so it is told apart by the
    // flag.
    return AppendKeptPoint(Run, pointBytes.data(), state < 0 ? -state : state,
                           Run.Committed.IsPointRemain(static_cast<std::uint32_t>(n)), Run.Now, ClientId);
  });
  if (!pointsCopied) return fail();
  DBErrorCode = DBErrNone;
  if (archivedPoints > 0) AddToFreeCount(Run.NewPoints, archivedPoints);
  // The combined writes are ended only when all else went well; a failure to end them fails the
  // repair too.
  if (DBErrorCode != DBErrNone || !writes.End()) return fail();
  ReportProblem(Run, kLinksRebuilt, "");
  return true;
}

// Opens the report, closes the base, takes it for exclusive use, checks or repairs, then puts the
// new files in place or removes them and opens the base again. True means no finding, a complete
// report if one was asked for, and no failed step that the result takes into account. Reindex has
// no effect together with Repair.
bool TDataBase::ControlAndRepair(bool Reindex, bool Repair, bool Report, const std::string& ReportFileName,
                                 bool Backup) {
  TCheckRun run;
  run.Repair = Repair;
  run.Report = Report;
  // Nothing is checked without a report to write into.
  if (Report && !run.ReportFile.Open(ReportFileName, platform::FileAccess::Write, platform::FileShare::DenyWrite,
                                     platform::FileCreation::CreateAlways)) {
    // Leaves before CloseFiles, so the base stays open as it was.
    ShowBaseMessage(MessageBox_, "Nie można utworzyć pliku z raportem", "",
                    platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }

  CloseFiles();
  const bool opened = OpenForExclusiveUse();

  // Ends as true only for a repair whose new files were made, filled and closed; for a plain check
  // it stays false. A check without a report does not run CheckOrRepair at all.
  bool newFiles = false;
  if (opened) {
    if (Repair) newFiles = MakeNewBaseSet(run);
    // A repair whose new files could not be made writes nothing more.
    if (Repair ? newFiles : Report) newFiles = CheckOrRepair(run) && Repair;
    if (Repair) {
      // The set is closed first, also after a failed repair. The message is shown only if the
      // repair had gone through until then.
      if (!CloseNewBaseSet(run) && newFiles) {
        newFiles = false;
        ShowBaseMessage(MessageBox_, kRepairFailed, kRepairCaption, platform::MB_OK | platform::MB_ICONERROR);
      }
    }
  }

  // Closing can fail as well and counts like a line that was not written.
  if (run.ReportFile.IsOpen() && !run.ReportFile.Close()) run.ReportFailed = true;
  if (run.ReportFailed) {
    ShowBaseMessage(MessageBox_, "Nie można zapisać pliku z raportem", "", platform::MB_OK | platform::MB_ICONERROR);
  }
  bool result = !run.ProblemsFound && !run.ReportFailed && !(Repair && !newFiles);
  // The old files are only read: their handles close without writing.
  CloseFileHandle(Points);
  RingFile.Close();
  LinkFile.Close();
  if (!opened) {
    CloseFileHandle(Lots);
    DBErrorCode = DBErrNone;
    ShowBaseMessage(MessageBox_,
                    "Nie można otworzyć bazy działek w trybie wyłącznym, prawdopodnie z powodu używania bazy przez "
                    "inną osobę",
                    "Kontrola danych nie jest możliwe", platform::MB_OK | platform::MB_ICONERROR);
    result = false;
  } else if (Repair) {
    if (newFiles) {
      // Dzialki.dat stays held until every new file is in place.
      TReplaceOptions options;
      options.Backup = Backup;
      options.FailureCaption = kRepairCaption;
      options.FailureText = kRepairFailed;
      options.MessageBox = MessageBox_;
      PutNewBaseFiles(Directory, run.NewNames, Lots.Handle, options);
    } else {
      // A failed repair leaves the old base as it was: only the new files are removed.
      DeleteNewBaseFiles(run.NewNames);
    }
    CloseFileHandle(Lots);
  } else {
    CloseFileHandle(Lots);
    // Indexes made anew from a damaged record file would hide its damage
    // (the records it lost would no longer be named): only a repair helps.
    if (Reindex && RefuseDamagedWrite()) {
      result = false;
    } else if (Reindex) {
      // An index that stays is whole (nothing else changed): the result
      // tells that it was not made again.
      for (const char* name : {PointsIndexFileName, LotsIndexFileName}) {
        // Making an index again starts with deleting it, so this has to stand between the closing
        // of the files and OpenFiles. An index that is already missing is not a failure.
        const std::string path = Directory + name;
        if (FileOpener().FileExists(path) && !FileOpener().DeleteFile(path)) result = false;
      }
    }
  }
  // Errors of the work above must not be taken for errors of the opening that follows.
  DBErrorCode = DBErrNone;

  // Reached on every path that went past CloseFiles, also when exclusive use was refused, so that
  // the base is not left closed by a failed run.
  OpenFiles();
  if (Error != 0) {
    ShowBaseMessage(MessageBox_, "Ponowne otwarcie bazy działek się nie powiodło", "Błąd krytyczny",
                    platform::MB_OK | platform::MB_ICONERROR);
  }
  return result;
}
