// The end check of the parcel-base stress run. It reads the whole base in one
// read transaction and holds it to:
//   - each index holding exactly the active records of its file, and no
//     number with two active records;
//   - every active parcel's ring readable, closed, of three corners or more,
//     naming active point records, its extent that of its points;
//   - every corner of an active parcel linking to it exactly once, every
//     link of an active point naming an active parcel whose ring has the
//     point, every link count the length of its chain;
//   - the count of records not in use of each file equal to its archived
//     records;
//   - every name's last logged change: a committed one's content there (a
//     committed deletion archived), a refused one changing nothing;
//   - no lock slot alive after the workers, the lock file cut back to its
//     header without kills, and no more slots than workers ran at once.
// A change whose worker was killed before its commit line leaves its names
// unknown; whatever breaks an invariant on a record such a change touched
// (its names, its ring's points, the rings through those points) is listed
// as a remain, everything else is a fault.
//
// After it (CheckAndRepairCopy) the base's own check runs over the base:
// each line of its report must stand for one of those remains. A repair of
// a copy of the base must then leave the committed state in every number
// (held to the same end check, names compared by their number texts since
// the repair renumbers the records, without the allowances for remains: a
// name whose last change was committed exactly as that change left it, so
// a remain may be archived but never revived, and a name whose last change
// was killed is missing only when its last committed change took it away or
// the killed change was one that may: a deletion, or a renumbering whose new
// name is active), and the copy's own check must be clean.
#include "cadbase_check.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/database.h"
#include "cadbase/files/links.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/files/numbers.h"
#include "cadbase_layout.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/bytes.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"

namespace cadstress {
namespace {

struct Event {
  std::string Who;  // incarnation or "base"
  bool Killed = false;
  std::uint64_t Seq = 0;
  std::string Op;
  std::vector<std::pair<std::string, int>> Names;  // name, generation
  std::vector<std::string> Content;
  int Result = -1;  // -1: no commit line
};

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

// Ring names without the closing repeat, rotated to start at the least name
// and read the way round that gives the lesser sequence.
std::vector<std::string> Canonical(std::vector<std::string> ring) {
  if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  if (ring.empty()) return ring;
  auto rotate = [](std::vector<std::string> r) {
    std::rotate(r.begin(), std::min_element(r.begin(), r.end()), r.end());
    return r;
  };
  std::vector<std::string> a = rotate(ring);
  std::reverse(ring.begin(), ring.end());
  std::vector<std::string> b = rotate(ring);
  return std::min(a, b);
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
  return s;
}

std::string NumText(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

class Checker {
public:
  // Logs read from Dir, the base from BaseDir (Dir itself, or a repaired
  // copy of the base in another folder). RepairedCopy: the base is a
  // repaired copy, held to the committed state without exception: every
  // name whose last change was committed as that change left it (a name
  // whose last change was killed may be either way: the remain may be
  // dropped, but a name that change found committed is lost only when the
  // change could take it away), no committed parcel dropped, no remain
  // revived.
  Checker(const std::string& Dir, const std::string& BaseDir, std::uint32_t Incs,
          const std::set<std::uint32_t>& Killed, int Workers, bool RepairedCopy = false)
      : dir_(Dir), baseDir_(BaseDir), incs_(Incs), killed_(Killed), workers_(Workers), strict_(RepairedCopy) {}

  BaseReport Run() {
    ReadLog("base", false);
    for (std::uint32_t i = 0; i < incs_; ++i) ReadLog(std::to_string(i), killed_.count(i) != 0);
    Fold();
    CheckLockFile();
    base_ = std::make_unique<TDataBase>(baseDir_, 65000, true, true, false, kDefaultLotNumberFormat,
                                        kDefaultPointNumberFormat);
    if (base_->Error != 0) {
      r_.Faults.push_back("the base does not open: error " + std::to_string(base_->Error));
      return r_;
    }
    base_->LockFiles(false);
    ReadRecords();
    ExpandTouched();
    CheckIndexes();
    CheckRings();
    CheckLinks();
    CheckCounts();
    CheckNames();
    if (!base_->UnlockFiles(false)) r_.Faults.push_back("the check's read transaction failed to end");
    base_.reset();
    return r_;
  }

private:
  void Note(bool touched, const std::string& what) {
    (touched ? r_.Remains : r_.Faults).push_back(what);
  }

  void ReadLog(const std::string& who, bool killed) {
    std::FILE* f = std::fopen(platform::JoinPath(dir_, "clog-" + who + ".txt").c_str(), "r");
    if (f == nullptr) {
      if (!killed) r_.Faults.push_back("log of worker " + who + " missing");
      return;
    }
    std::map<std::uint64_t, std::size_t> open;
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, f) != nullptr) {
      std::string line = buffer;
      const bool ended = !line.empty() && line.back() == '\n';
      if (ended) line.pop_back();
      const std::size_t mark = line.rfind(" *");
      bool sound = ended && mark != std::string::npos && line.size() == mark + 10;
      if (sound) {
        char sum[16];
        const std::string text = line.substr(0, mark);
        std::snprintf(sum, sizeof sum, "%08x", Fnv(text.data(), text.size()));
        sound = line.compare(mark + 2, 8, sum) == 0;
        line = text;
      }
      if (!sound) {
        Note(killed, "worker " + who + ": torn log line \"" + line.substr(0, 60) + "\"");
        continue;
      }
      const std::vector<std::string> t = Split(line);
      if (t.empty()) continue;
      if (t[0] == "I" && t.size() >= 4) {
        Event e;
        e.Who = who;
        e.Killed = killed;
        e.Seq = std::strtoull(t[1].c_str(), nullptr, 10);
        e.Op = t[2];
        std::size_t i = 3;
        for (; i < t.size() && t[i] != "P" && t[i] != "L" && t[i] != "-"; ++i) {
          const std::size_t at = t[i].find('@');
          e.Names.push_back({t[i].substr(0, at), at == std::string::npos ? -1 : std::atoi(t[i].c_str() + at + 1)});
        }
        if (i < t.size() && t[i] != "-") e.Content.assign(t.begin() + static_cast<std::ptrdiff_t>(i), t.end());
        open[e.Seq] = events_.size();
        events_.push_back(std::move(e));
      } else if (t[0] == "C" && t.size() >= 3) {
        auto it = open.find(std::strtoull(t[1].c_str(), nullptr, 10));
        if (it == open.end()) {
          r_.Faults.push_back("worker " + who + ": commit line without its intent: " + line);
          continue;
        }
        events_[it->second].Result = std::atoi(t[2].c_str());
      } else if (t[0] == "A") {
        // The same sighting repeats while its cause stays: each is listed once.
        if (sightings_.insert(line.substr(2)).second)
          Note(!killed_.empty(), "worker " + who + " saw: " + line.substr(2));
      } else if (t[0] == "E") {
        r_.Faults.push_back("worker " + who + ": " + line.substr(2));
      }
    }
    std::fclose(f);
  }

  static bool IsPointOp(const std::string& op) { return !op.empty() && op[0] == 'p'; }

  // Orders every name's events by (generation, sequence) and keeps the
  // state the last of them leaves.
  void Fold() {
    std::map<std::string, std::vector<std::pair<std::pair<int, std::uint64_t>, std::size_t>>> byName;
    for (std::size_t i = 0; i < events_.size(); ++i) {
      Event& e = events_[i];
      if (e.Result == 0 && e.Who != "base") ++r_.Committed;
      if (e.Result > 0) {
        ++r_.Refused;
        Note(!killed_.empty(), "worker " + e.Who + " change " + std::to_string(e.Seq) + " (" + e.Op + " " +
                                   (e.Names.empty() ? std::string("?") : e.Names[0].first) + ") answered " +
                                   std::to_string(e.Result));
      }
      if (e.Result < 0 && !e.Killed)
        r_.Faults.push_back("worker " + e.Who + " change " + std::to_string(e.Seq) + " has no commit line");
      const Kind kind = IsPointOp(e.Op) ? kPoint : kLot;
      for (const auto& [name, gen] : e.Names) byName[(kind == kPoint ? "p:" : "l:") + name].push_back({{gen, e.Seq}, i});
      if (e.Result < 0 && e.Killed) {
        r_.Remains.push_back("worker " + e.Who + " killed during change " + std::to_string(e.Seq) + " (" + e.Op + " " +
                             (e.Names.empty() ? std::string("?") : e.Names[0].first) + ")");
        for (const auto& [name, gen] : e.Names) {
          (kind == kPoint ? touchedPoints_ : touchedLots_).insert(name);
          (kind == kPoint ? subjectPoints_ : subjectLots_).insert(name);
        }
        if (e.Content.size() > 5 && e.Content[0] == "L")
          for (std::size_t k = 5; k < e.Content.size(); ++k) touchedPoints_.insert(e.Content[k]);
      }
    }
    for (auto& [key, list] : byName) {
      std::sort(list.begin(), list.end());
      const bool point = key[0] == 'p';
      const std::string name = key.substr(2);
      Expect x;
      for (const auto& [order, i] : list) {
        const Event& e = events_[i];
        const bool renamedAway = e.Op == "lm" && e.Names.size() == 2 && e.Names[0].first == name;
        if (e.Result < 0) {
          x.State = Expect::Unknown;
          x.By = "worker " + e.Who + " change " + std::to_string(e.Seq) + " (" + e.Op + "), killed";
          x.KilledDeletion = x.KilledDeletion || e.Op == "pd" || e.Op == "ld";
          if (renamedAway) x.RenamedTo.push_back(e.Names[1].first);
          continue;
        }
        if (e.Result != 0) continue;
        x.By = "worker " + e.Who + " change " + std::to_string(e.Seq) + " (" + e.Op + ")";
        x.KilledDeletion = false;
        x.RenamedTo.clear();
        if (e.Op == "pd" || e.Op == "ld" || renamedAway) {
          x.State = Expect::Deleted;  // renumbered away too
        } else {
          x.State = Expect::Present;
          x.Content = e.Content;
        }
        x.Committed = x.State;
      }
      (point ? expectPoints_ : expectLots_)[name] = x;
    }
  }

  void CheckLockFile() {
    platform::File f;
    const std::string path = platform::JoinPath(baseDir_, std::string(kLockFileName));
    if (!f.Open(path, platform::FileAccess::Read, platform::FileShare::DenyNone)) {
      r_.Faults.push_back("lock file cannot be opened");
      return;
    }
    const std::int64_t size = f.Size();
    std::uint8_t header[9] = {};
    if (size >= 9 && f.ReadAt(0, header, 9) == 9) {
      const std::uint32_t count = static_cast<std::uint32_t>(header[2] | (header[3] << 8));
      const std::uint32_t slotSize = static_cast<std::uint32_t>(header[4]) | (static_cast<std::uint32_t>(header[5]) << 8) |
                                     (static_cast<std::uint32_t>(header[6]) << 16) |
                                     (static_cast<std::uint32_t>(header[7]) << 24);
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t alive = kLockHeaderSize + i * (kLockSlotHeaderSize + slotSize) + kLockAliveOffset;
        if (f.IsLockedByOther(alive)) r_.Faults.push_back("lock slot " + std::to_string(i) + " alive after the run");
      }
      if (count > static_cast<std::uint32_t>(workers_))
        r_.Faults.push_back("lock file has " + std::to_string(count) + " slots for " + std::to_string(workers_) +
                            " workers at once: dead slots not reused");
    }
    if (killed_.empty() && size != 9)
      r_.Faults.push_back("lock file is " + std::to_string(size) + " bytes after a run without kills");
  }

  struct Expect {
    enum TState { Never, Present, Deleted, Unknown };
    TState State = Never;
    std::vector<std::string> Content;
    std::string By;
    // What the last committed change left, and what the killed changes
    // after it may have done that takes the name away: a deletion, or a
    // renumbering to the names in RenamedTo.
    TState Committed = Never;
    bool KilledDeletion = false;
    std::vector<std::string> RenamedTo;
  };

  void ReadRecords() {
    for (std::int32_t rec = 1; rec < base_->Points.RecCount; ++rec) {
      TPointRecord p;
      if (!ReadPointRecord(base_->Points, rec, p)) {
        r_.Faults.push_back("point record " + std::to_string(rec) + " unreadable");
        continue;
      }
      points_[rec] = p;
      if (p.Archive == RecordActive) activePoints_[p.Number].push_back(rec);
    }
    for (std::int32_t rec = 1; rec < base_->Lots.RecCount; ++rec) {
      TLotRecord l;
      if (!ReadLotRecord(base_->Lots, rec, l)) {
        r_.Faults.push_back("parcel record " + std::to_string(rec) + " unreadable");
        continue;
      }
      lots_[rec] = l;
      if (l.Archive == RecordActive) activeLots_[l.Number].push_back(rec);
      std::vector<std::uint32_t> entries;
      ReadRing(base_->RingFile, l.RingOffset, l.RingCount, entries);
      rings_[rec] = entries;
    }
  }

  std::string PointName(std::uint32_t rec) {
    auto it = points_.find(static_cast<std::int32_t>(rec));
    return it == points_.end() ? "#" + std::to_string(rec) : it->second.Number;
  }

  // Rings through a touched point, and the points of a touched parcel's
  // rings (every version), are touched too.
  void ExpandTouched() {
    std::set<std::string> morePoints, moreLots;
    for (const auto& [rec, ring] : rings_) {
      const std::string& lot = lots_[rec].Number;
      bool through = touchedLots_.count(lot) != 0;
      for (std::uint32_t p : ring) through = through || touchedPoints_.count(PointName(p)) != 0;
      if (!through) continue;
      moreLots.insert(lot);
      for (std::uint32_t p : ring) morePoints.insert(PointName(p));
    }
    touchedPoints_.insert(morePoints.begin(), morePoints.end());
    touchedLots_.insert(moreLots.begin(), moreLots.end());
  }
  bool TouchedPoint(const std::string& n) const { return touchedPoints_.count(n) != 0; }
  bool TouchedLot(const std::string& n) const { return touchedLots_.count(n) != 0; }
  // Whether a killed change had the name as its subject: only such a change
  // adds or archives records of the name or changes its keys.
  bool SubjectPoint(const std::string& n) const { return subjectPoints_.count(n) != 0; }
  bool SubjectLot(const std::string& n) const { return subjectLots_.count(n) != 0; }

  void Walk(TIndexFile& ix, std::map<std::int32_t, std::vector<std::string>>& byRec, const char* what) {
    std::string key;
    std::int32_t rec = 0;
    SearchKey(ix, rec, key);
    std::size_t n = 0;
    const std::size_t bound = static_cast<std::size_t>(ix.RecCount + 1) * IndexPageItems + 1;
    while (DBOk && n++ < bound) {
      byRec[rec].push_back(key);
      NextKey(ix, rec, key);
    }
    if (DBErrorCode != DBErrNone) r_.Faults.push_back(std::string(what) + ": index walk ended with error " + std::to_string(DBErrorCode));
    const std::string problem = CheckInvariants(ix);
    if (!problem.empty()) Note(!killed_.empty(), std::string(what) + ": " + problem);
  }

  void CheckIndexes() {
    std::map<std::int32_t, std::vector<std::string>> pointKeys, lotKeys;
    Walk(base_->PointIndex, pointKeys, "Punkty.idx");
    Walk(base_->LotIndex, lotKeys, "Dzialki.idx");
    for (const auto& [rec, keys] : pointKeys) {
      auto it = points_.find(rec);
      if (it == points_.end() || it->second.Archive != RecordActive) {
        const std::string name = it == points_.end() ? "?" : it->second.Number;
        Note(SubjectPoint(name) || it == points_.end(), "Punkty.idx key " + keys[0] + " names record " + std::to_string(rec) +
                                         (it == points_.end() ? " beyond the file" : " (archived " + name + ")"));
      }
    }
    for (const auto& [rec, keys] : lotKeys) {
      auto it = lots_.find(rec);
      if (it == lots_.end() || it->second.Archive != RecordActive) {
        const std::string name = it == lots_.end() ? "?" : it->second.Number;
        Note(SubjectLot(name) || it == lots_.end(), "Dzialki.idx key " + keys[0] + " names record " + std::to_string(rec) +
                                       (it == lots_.end() ? " beyond the file" : " (archived " + name + ")"));
      }
    }
    for (const auto& [rec, p] : points_) {
      if (p.Archive != RecordActive) continue;
      std::string key;
      FormatNumberFieldEx(p.Number, base_->PointFormat, key);
      const auto& keys = pointKeys[rec];
      if (keys.size() != 1 || keys[0] != key)
        Note(SubjectPoint(p.Number), "active point record " + std::to_string(rec) + " (" + p.Number + ") has " +
                                         std::to_string(keys.size()) + " index keys, not its own one");
      else
        keyedPoint_[p.Number] = rec;
    }
    for (const auto& [rec, l] : lots_) {
      if (l.Archive != RecordActive) continue;
      std::string key;
      FormatNumberField(l.Number, base_->LotFormat, key);
      const auto& keys = lotKeys[rec];
      if (keys.size() != 1 || keys[0] != key)
        Note(SubjectLot(l.Number), "active parcel record " + std::to_string(rec) + " (" + l.Number + ") has " +
                                       std::to_string(keys.size()) + " index keys, not its own one");
      else
        keyedLot_[l.Number] = rec;
    }
    for (const auto& [name, recs] : activePoints_)
      if (recs.size() > 1) Note(SubjectPoint(name), "point " + name + " has " + std::to_string(recs.size()) + " active records");
    for (const auto& [name, recs] : activeLots_)
      if (recs.size() > 1) Note(SubjectLot(name), "parcel " + name + " has " + std::to_string(recs.size()) + " active records");
    r_.ActivePoints = static_cast<std::int64_t>(activePoints_.size());
    r_.ActiveLots = static_cast<std::int64_t>(activeLots_.size());
  }

  bool RingTouched(std::int32_t lot) {
    bool t = TouchedLot(lots_[lot].Number);
    for (std::uint32_t p : rings_[lot]) t = t || TouchedPoint(PointName(p));
    return t;
  }

  void CheckRings() {
    for (const auto& [rec, l] : lots_) {
      if (l.Archive != RecordActive) continue;
      const std::vector<std::uint32_t>& ring = rings_[rec];
      const std::string where = "parcel " + l.Number + " (record " + std::to_string(rec) + ")";
      if (ring.size() != l.RingCount || ring.size() < 4 || ring.front() != ring.back()) {
        Note(RingTouched(rec), where + ": ring of " + std::to_string(l.RingCount) + " entries unreadable, short or open");
        continue;
      }
      TExtent extent{};
      bool first = true;
      for (std::uint32_t p : ring) {
        auto it = points_.find(static_cast<std::int32_t>(p));
        if (it == points_.end() || it->second.Archive != RecordActive) {
          Note(RingTouched(rec), where + ": ring names point record " + std::to_string(p) +
                                     (it == points_.end() ? ", outside Punkty.dat" : ", archived (" + it->second.Number + ")"));
          continue;
        }
        const TPointRecord& pt = it->second;
        if (first) extent = {pt.X, pt.X, pt.Y, pt.Y};
        first = false;
        extent.MinX = std::min(extent.MinX, pt.X);
        extent.MaxX = std::max(extent.MaxX, pt.X);
        extent.MinY = std::min(extent.MinY, pt.Y);
        extent.MaxY = std::max(extent.MaxY, pt.Y);
      }
      if (!(extent == l.Extent))
        Note(RingTouched(rec), where + ": extent " + NumText(l.Extent.MinX) + ".." + NumText(l.Extent.MaxX) + " x " +
                                   NumText(l.Extent.MinY) + ".." + NumText(l.Extent.MaxY) + " is not its points' " +
                                   NumText(extent.MinX) + ".." + NumText(extent.MaxX) + " x " + NumText(extent.MinY) + ".." +
                                   NumText(extent.MaxY));
    }
  }

  void CheckLinks() {
    // Every corner of an active parcel links to it once.
    for (const auto& [rec, l] : lots_) {
      if (l.Archive != RecordActive) continue;
      std::set<std::uint32_t> corners(rings_[rec].begin(), rings_[rec].end());
      for (std::uint32_t p : corners) {
        auto it = points_.find(static_cast<std::int32_t>(p));
        if (it == points_.end()) continue;
        std::uint32_t count = 0;
        if (!CountPointLinks(it->second, static_cast<std::uint32_t>(rec), base_->LinkFile, count) || count != 1)
          Note(RingTouched(rec), "point " + it->second.Number + " (record " + std::to_string(p) + ") links " +
                                     std::to_string(count) + " times to its parcel " + l.Number + " (record " +
                                     std::to_string(rec) + ")");
      }
    }
    // Every link of an active point names an active parcel around it; a
    // chain is exactly as long as the count.
    for (const auto& [rec, p] : points_) {
      if (p.Archive != RecordActive) continue;
      const bool touched = TouchedPoint(p.Number);
      if (p.LinkCount > MaxInlineLinks) {
        ++r_.Chains;
        // A chain out of step with its count (ending before the count's
        // node, leaving the file, coming back on itself) makes the point's
        // links unreadable for every later change: the services order
        // their writes so that not even a killed change may leave that.
        std::vector<TLinkChainItem> chain;
        if (!ReadLinkChain(base_->LinkFile, p.Links[0], p.LinkCount, chain))
          Note(false, "point " + p.Number + " (record " + std::to_string(rec) + "): link count " +
                          std::to_string(p.LinkCount) + ", its chain broken after " + std::to_string(chain.size()) +
                          " nodes");
      }
      std::vector<std::uint32_t> linked;
      if (!ReadPointLinks(p, base_->LinkFile, linked)) {
        Note(false, "point " + p.Number + ": links unreadable");
        continue;
      }
      for (std::uint32_t lot : linked) {
        auto it = lots_.find(static_cast<std::int32_t>(lot));
        if (it == lots_.end() || it->second.Archive != RecordActive) {
          Note(touched || (it != lots_.end() && TouchedLot(it->second.Number)),
               "point " + p.Number + " (record " + std::to_string(rec) + ") links to " +
                   (it == lots_.end() ? "record " + std::to_string(lot) + " outside Dzialki.dat"
                                      : "archived parcel record " + std::to_string(lot) + " (" + it->second.Number + ")"));
          continue;
        }
        const auto& ring = rings_[static_cast<std::int32_t>(lot)];
        if (std::find(ring.begin(), ring.end(), static_cast<std::uint32_t>(rec)) == ring.end())
          Note(touched || RingTouched(static_cast<std::int32_t>(lot)),
               "point " + p.Number + " (record " + std::to_string(rec) + ") links to parcel " + it->second.Number +
                   " whose ring does not have it");
      }
    }
  }

  void CheckCounts() {
    std::int32_t archivedPoints = 0, archivedLots = 0;
    for (const auto& [rec, p] : points_) archivedPoints += p.Archive != RecordActive;
    for (const auto& [rec, l] : lots_) archivedLots += l.Archive != RecordActive;
    if (base_->Points.Header.FreeCount != archivedPoints)
      Note(!killed_.empty(), "Punkty.dat counts " + std::to_string(base_->Points.Header.FreeCount) +
                                 " records not in use, " + std::to_string(archivedPoints) + " are archived");
    if (base_->Lots.Header.FreeCount != archivedLots)
      Note(!killed_.empty(), "Dzialki.dat counts " + std::to_string(base_->Lots.Header.FreeCount) +
                                 " records not in use, " + std::to_string(archivedLots) + " are archived");
  }

  void CheckNames() {
    for (const auto& [name, x] : expectPoints_) {
      auto keyed = keyedPoint_.find(name);
      if (x.State == Expect::Unknown) {
        r_.Remains.push_back("point " + name + ": last change by " + x.By + "; now " +
                             (keyed != keyedPoint_.end() ? "active" : "not active"));
        if (keyed == keyedPoint_.end()) LostByKill("point", name, x, keyedPoint_);
        continue;
      }
      if (x.State == Expect::Present) {
        if (keyed == keyedPoint_.end()) {
          Note(!strict_ && SubjectPoint(name),
               "point " + name + " written by " + x.By + " is not active under its key (lost change)");
          continue;
        }
        const TPointRecord& p = points_[keyed->second];
        const std::vector<std::string> got = {"P", p.Number, NumText(p.X), NumText(p.Y), NumText(p.NumberX), NumText(p.NumberY),
                                              std::to_string(p.Stabilised), std::to_string(p.Feature),
                                              std::to_string(p.Document)};
        if (got != x.Content) {
          Note(false, "point " + name + " holds \"" + Join(got) + "\", " + x.By + " wrote \"" + Join(x.Content) + "\"");
        }
      } else {
        if (keyed != keyedPoint_.end() || activePoints_.count(name) != 0)
          Note(!strict_ && SubjectPoint(name), "point " + name + " active, but " + x.By + " deleted it or never added it");
        if (x.State == Expect::Deleted && !HasArchived(true, name))
          Note(SubjectPoint(name), "point " + name + " deleted by " + x.By + " has no archived record");
      }
    }
    for (const auto& [name, x] : expectLots_) {
      auto keyed = keyedLot_.find(name);
      if (x.State == Expect::Unknown) {
        r_.Remains.push_back("parcel " + name + ": last change by " + x.By + "; now " +
                             (keyed != keyedLot_.end() ? "active" : "not active"));
        if (keyed == keyedLot_.end()) LostByKill("parcel", name, x, keyedLot_);
        continue;
      }
      if (x.State == Expect::Present) {
        if (keyed == keyedLot_.end()) {
          Note(!strict_ && SubjectLot(name),
               "parcel " + name + " written by " + x.By + " is not active under its key (lost change)");
          continue;
        }
        const TLotRecord& l = lots_[keyed->second];
        std::vector<std::string> ring;
        for (std::uint32_t p : rings_[keyed->second]) ring.push_back(PointName(p));
        const std::vector<std::string> got = {"L", l.Number, NumText(l.X), NumText(l.Y), std::to_string(l.Document)};
        const std::vector<std::string> head(x.Content.begin(), x.Content.begin() + std::min<std::ptrdiff_t>(5, static_cast<std::ptrdiff_t>(x.Content.size())));
        const std::vector<std::string> expectRing(x.Content.begin() + std::min<std::ptrdiff_t>(5, static_cast<std::ptrdiff_t>(x.Content.size())), x.Content.end());
        auto same = [&](std::int32_t rec) {
          const TLotRecord& m = lots_[rec];
          std::vector<std::string> names;
          for (std::uint32_t p : rings_[rec]) names.push_back(PointName(p));
          const std::vector<std::string> mine = {"L", m.Number, NumText(m.X), NumText(m.Y), std::to_string(m.Document)};
          return mine == head && Canonical(names) == Canonical(expectRing);
        };
        if (!same(keyed->second))
          Note(false, "parcel " + name + " holds \"" + Join(got) + " " + Join(ring) + "\", " + x.By + " wrote \"" +
                          Join(x.Content) + "\"");
      } else {
        if (keyed != keyedLot_.end() || activeLots_.count(name) != 0)
          Note(!strict_ && SubjectLot(name), "parcel " + name + " active, but " + x.By + " archived it or never added it");
        if (x.State == Expect::Deleted && !HasArchived(false, name))
          Note(SubjectLot(name), "parcel " + name + " archived by " + x.By + " has no archived record");
      }
    }
  }

  // A name whose last change was killed, not active in a repaired copy: a
  // fault unless its last committed change took it away (or there was
  // none) or a killed change may have: a deletion, or a renumbering whose
  // new name is active. Either way a killed change leaves, the name it
  // found committed stays alive under the old or the new number.
  void LostByKill(const char* what, const std::string& name, const Expect& x,
                  const std::map<std::string, std::int32_t>& keyed) {
    if (!strict_ || x.Committed != Expect::Present || x.KilledDeletion) return;
    for (const std::string& to : x.RenamedTo)
      if (keyed.count(to) != 0) return;
    Note(false, std::string(what) + " " + name + " lost: its last committed change left it, and " + x.By +
                    (x.RenamedTo.empty() ? " takes no number away" : " left neither it nor its new number"));
  }

  bool HasArchived(bool point, const std::string& name) {
    if (point) {
      for (const auto& [rec, p] : points_)
        if (p.Archive != RecordActive && p.Number == name) return true;
    } else {
      for (const auto& [rec, l] : lots_)
        if (l.Archive != RecordActive && l.Number == name) return true;
    }
    return false;
  }

  std::string dir_;
  std::string baseDir_;
  std::uint32_t incs_;
  const std::set<std::uint32_t>& killed_;
  int workers_;
  bool strict_;
  BaseReport r_;
  std::vector<Event> events_;
  std::set<std::string> sightings_;
  std::map<std::string, Expect> expectPoints_, expectLots_;
  std::set<std::string> touchedPoints_, touchedLots_, subjectPoints_, subjectLots_;
  std::unique_ptr<TDataBase> base_;
  std::map<std::int32_t, TPointRecord> points_;
  std::map<std::int32_t, TLotRecord> lots_;
  std::map<std::int32_t, std::vector<std::uint32_t>> rings_;
  std::map<std::string, std::vector<std::int32_t>> activePoints_, activeLots_;
  std::map<std::string, std::int32_t> keyedPoint_, keyedLot_;
};

// --- The base check and a repair of a copy --------------------------------------------

// The check's report line kinds: the text around the number the line names.
struct LineKind {
  const char* Prefix;
  const char* Suffix;
  enum {
    PointLinks,
    PointLinkOutside,
    PointLinkArchived,
    ArchivedPointLinked,
    Ring,
    RingPointOutside,
    RingPointArchived,
    ArchivedRing,
    PointUnkeyed,
    LotUnkeyed,
  } Means;
};

constexpr LineKind kLineKinds[] = {
    {"Punkt: ", " ma błędną listę powiązań z działkami", LineKind::PointLinks},
    {"Punkt: ", " ma na liście powiązań z działkami nieistniejącą działkę", LineKind::PointLinkOutside},
    {"Punkt: ", " ma na liście powiązań z działkami archiwalną działkę", LineKind::PointLinkArchived},
    {"Punkt archiwalny: ", " posiada, mimo że nie powinien, listę powiązań z działkami", LineKind::ArchivedPointLinked},
    {"Działka: ", " ma za małą listę połączeń", LineKind::Ring},
    {"Działka: ", " posiada listę połączeń, gdzie punkty pierwszy i ostatni są różne", LineKind::Ring},
    {"Działka: ", " ma błędną listę połączeń", LineKind::Ring},
    {"Działka: ", " ma na liście połączeń nieistniejący punkt", LineKind::RingPointOutside},
    {"Działka: ", " ma na liście połączeń archiwalny punkt", LineKind::RingPointArchived},
    {"Działka archiwalna: ", " ma za małą listę połączeń", LineKind::ArchivedRing},
    {"Działka archiwalna: ", " posiada listę połączeń, gdzie punkty pierwszy i ostatni są różne", LineKind::ArchivedRing},
    {"Działka archiwalna: ", " ma błędną listę połączeń", LineKind::ArchivedRing},
    {"Działka archiwalna: ", " ma na liście połączeń nieistniejący punkt", LineKind::ArchivedRing},
    {"Punkt: ", " nie ma klucza w indeksie, pozostałość nieukończonej zmiany", LineKind::PointUnkeyed},
    {"Działka: ", " nie ma klucza w indeksie, pozostałość nieukończonej zmiany", LineKind::LotUnkeyed},
};

// The tails a repair adds to a line of the check for what it did about it.
constexpr const char* kRepairTails[] = {". Działka została usunięta", ". Punkt został usunięty",
                                        ". Działka została przeniesiona do archiwum",
                                        ". Punkt został przeniesiony do archiwum"};

bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
bool Has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The remain of Remains a line of the check's report stands for, or -1. A
// line names a record by its number only: the end check's remain about a
// record of that number and of the same kind of damage. Archived records
// are not held to their rings and links by the end check: a damaged
// archived parcel can only be left by a killed change of that parcel, an
// archived point with links by one of that point (or by changes that found
// the point by the key a killed change left naming its archived record).
int RemainOf(const std::string& line, const std::vector<std::string>& remains) {
  for (const LineKind& k : kLineKinds) {
    if (!StartsWith(line, k.Prefix) || !EndsWith(line, k.Suffix)) continue;
    const std::size_t head = std::strlen(k.Prefix);
    const std::size_t tail = std::strlen(k.Suffix);
    if (line.size() < head + tail) continue;
    const std::string name = line.substr(head, line.size() - head - tail);
    for (std::size_t i = 0; i < remains.size(); ++i) {
      const std::string& r = remains[i];
      bool match = false;
      switch (k.Means) {
        case LineKind::PointLinks:
        case LineKind::PointLinkOutside:
          match = StartsWith(r, "point " + name + " (record ") && Has(r, " outside Dzialki.dat");
          break;
        case LineKind::PointLinkArchived:
          match = StartsWith(r, "point " + name + " (record ") && Has(r, " links to archived parcel record ");
          break;
        case LineKind::ArchivedPointLinked:
          // A key left naming the archived record by a killed change: later
          // changes looked the point up by it and linked their parcels there.
          match = (StartsWith(r, "Punkty.idx key ") && EndsWith(r, " (archived " + name + ")")) ||
                  (StartsWith(r, "point " + name + ": last change by ") && Has(r, ", killed;"));
          break;
        case LineKind::Ring:
          match = StartsWith(r, "parcel " + name + " (record ") &&
                  (Has(r, " unreadable, short or open") || Has(r, ", outside Punkty.dat"));
          break;
        case LineKind::RingPointOutside:
          match = StartsWith(r, "parcel " + name + " (record ") && Has(r, ", outside Punkty.dat");
          break;
        case LineKind::RingPointArchived:
          match = StartsWith(r, "parcel " + name + " (record ") && Has(r, ", archived (");
          break;
        case LineKind::ArchivedRing:
          match = (Has(r, " killed during change ") && Has(r, " (l") && EndsWith(r, " " + name + ")")) ||
                  (StartsWith(r, "parcel " + name + ": last change by ") && Has(r, ", killed;"));
          break;
        // An active record no key names: a killed change's new record.
        case LineKind::PointUnkeyed:
          match = StartsWith(r, "active point record ") && Has(r, " (" + name + ") has 0 index keys");
          break;
        case LineKind::LotUnkeyed:
          match = StartsWith(r, "active parcel record ") && Has(r, " (" + name + ") has 0 index keys");
          break;
      }
      if (match) return static_cast<int>(i);
    }
    return -1;
  }
  return -1;
}

// The lines of a report file, each turned from the report's code page.
bool ReadReport(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::string bytes;
  char buffer[8192];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(platform::Cp1250ToUtf8(std::string_view(bytes).substr(at, end - at)));
    at = end + 2;
  }
  return true;
}

// Runs ControlAndRepair on the base in BaseDir, its messages recorded (and
// answered OK) into Messages; false when the base does not open.
bool RunControl(const std::string& BaseDir, bool Repair, const std::string& ReportPath, bool& Result,
                std::vector<std::string>& Messages) {
  TDataBaseNeighbours neighbours;
  neighbours.MessageBox = [&Messages](const std::string& Text, const std::string& Caption, unsigned) {
    Messages.push_back(Caption.empty() ? Text : Caption + ": " + Text);
    return platform::IDOK;
  };
  TDataBase base(BaseDir, 65000, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat,
                 std::move(neighbours));
  if (base.Error != 0) return false;
  Result = base.ControlAndRepair(false, Repair, true, ReportPath, false);
  return base.Error == 0;
}

// Plants a revival in the repaired copy in BaseDir: the first parcel record
// the repair archived as a remain (archived by the repair's client) whose
// number has no key becomes active again under its key, as the repair did
// before it knew remains. The number, or empty when there was none.
std::string PlantRevival(const std::string& BaseDir) {
  TDataBase base(BaseDir, 65000, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
  if (base.Error != 0) return {};
  std::string planted;
  base.LockFiles(true);
  for (std::int32_t rec = 1; rec < base.Lots.RecCount && planted.empty(); ++rec) {
    TLotRecord l;
    if (!ReadLotRecord(base.Lots, rec, l) || l.Archive != RecordArchived || l.ArchivedBy != 65000) continue;
    std::string key;
    if (!FormatNumberField(l.Number, base.LotFormat, key)) continue;
    std::string probe = key;
    std::int32_t found = 0;
    FindKey(base.LotIndex, found, probe);
    if (DBOk) continue;
    l.Archive = RecordActive;
    l.Archived = 0;
    l.ArchivedBy = 0;
    if (!WriteLotRecord(base.Lots, rec, l)) break;
    AddToFreeCount(base.Lots, -1);
    AddKey(base.LotIndex, rec, key);
    planted = l.Number;
  }
  if (!base.UnlockFiles(true)) planted.clear();
  return planted;
}

}  // namespace

void CheckAndRepairCopy(const std::string& Dir, std::uint32_t Incarnations, const std::set<std::uint32_t>& Killed,
                        int Workers, BaseReport& Report, bool PlantRevivalInCopy) {
  platform::EnsureApplication();
  auto fault = [&Report](const std::string& what) { Report.Faults.push_back(what); };
  Report.BaseChecked = true;

  // The check of the final base: every finding a listed remain.
  const std::string checkReport = platform::JoinPath(Dir, "kontrola.txt");
  std::vector<std::string> messages, lines;
  bool sound = false;
  if (!RunControl(Dir, false, checkReport, sound, messages)) fault("base check: the base does not open or reopen");
  for (const std::string& m : messages) fault("base check: message \"" + m + "\"");
  if (!ReadReport(checkReport, lines)) fault("base check: no report file " + checkReport);
  if (sound != lines.empty()) fault("base check answered " + std::string(sound ? "true" : "false") + " with " +
                                    std::to_string(lines.size()) + " report lines");
  for (const std::string& line : lines) {
    const int r = RemainOf(line, Report.Remains);
    if (r < 0) {
      fault("base check: \"" + line + "\" is no remain of a killed change");
    } else {
      Report.CheckFindings.push_back("\"" + line + "\": " + Report.Remains[static_cast<std::size_t>(r)]);
    }
  }

  // A repair of a copy of the base.
  const std::string copy = platform::JoinPath(Dir, "naprawa");
  std::error_code ec;
  std::filesystem::remove_all(copy, ec);
  std::filesystem::create_directory(copy, ec);
  for (const auto& entry : std::filesystem::directory_iterator(Dir, ec)) {
    if (!entry.is_regular_file()) continue;
    std::filesystem::copy_file(entry.path(), std::filesystem::path(copy) / entry.path().filename(), ec);
    if (ec) {
      fault("repair: " + entry.path().filename().string() + " not copied: " + ec.message());
      return;
    }
  }
  if (ec) {
    fault("repair: base folder not copied: " + ec.message());
    return;
  }
  const std::string repairReport = platform::JoinPath(copy, "naprawa.txt");
  messages.clear();
  bool repaired = true;
  if (!RunControl(copy, true, repairReport, repaired, messages)) fault("repair: the copy does not open or reopen");
  for (const std::string& m : messages) fault("repair: message \"" + m + "\"");
  std::vector<std::string> repairLines;
  ReadReport(repairReport, repairLines);
  const std::string rebuilt = "Powiązania pomiędzy punktami i działkami zostały odbudowane";
  if (repaired || repairLines.empty() || repairLines.back() != rebuilt)
    fault("repair: answered " + std::string(repaired ? "true" : "false") + ", its report not ended by \"" + rebuilt +
          "\"");
  // Every line of the repair the check found first, each a remain.
  for (std::size_t i = 0; i + 1 < repairLines.size(); ++i) {
    std::string line = repairLines[i];
    const char* did = nullptr;
    for (const char* tail : kRepairTails)
      if (EndsWith(line, tail)) {
        line.resize(line.size() - std::strlen(tail));
        did = tail;
      }
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) {
      fault("repair: \"" + repairLines[i] + "\" not found by the check");
      continue;
    }
    if (did == nullptr) continue;
    if (Has(did, "archiwum")) {
      ++Report.RemainsArchived;
      Report.CheckFindings.push_back("repair archived a remain, \"" + repairLines[i] + "\"");
    } else {
      ++Report.Dropped;
      Report.CheckFindings.push_back("repair dropped a record, \"" + repairLines[i] + "\"");
    }
  }

  std::string planted;
  if (PlantRevivalInCopy) {
    planted = PlantRevival(copy);
    if (planted.empty()) fault("no remain archived by the repair to plant a revival of");
  }
  // The repaired copy is the committed state in every number, and whole.
  BaseReport after = Checker(Dir, copy, Incarnations, Killed, Workers, true).Run();
  if (!planted.empty()) {
    // The end check must take the planted revival for a fault, and only it.
    const std::string want = "parcel " + planted + " active, but ";
    const auto it = std::find_if(after.Faults.begin(), after.Faults.end(),
                                 [&want](const std::string& f) { return StartsWith(f, want); });
    if (it == after.Faults.end()) {
      fault("the end check did not find the revival of parcel " + planted + " planted in the repaired copy");
    } else {
      Report.CheckFindings.push_back("planted revival found by the end check: " + *it);
      // What else the revived parcel breaks (its ring may name points
      // archived since, no point links to it) follows from the planting.
      const std::string about = "parcel " + planted + " ";
      std::erase_if(after.Faults, [&about](const std::string& f) { return f.find(about) != std::string::npos; });
    }
  }
  for (const std::string& f : after.Faults) fault("repaired copy: " + f);
  if (after.ActivePoints > Report.ActivePoints || after.ActiveLots > Report.ActiveLots)
    fault("repaired copy: " + std::to_string(after.ActivePoints) + " active points and " +
          std::to_string(after.ActiveLots) + " parcels, more than the base's " + std::to_string(Report.ActivePoints) +
          " and " + std::to_string(Report.ActiveLots));
  const std::string againReport = platform::JoinPath(copy, "kontrola.txt");
  messages.clear();
  bool clean = false;
  if (!RunControl(copy, false, againReport, clean, messages)) fault("repaired copy: does not open for its check");
  for (const std::string& m : messages) fault("repaired copy's check: message \"" + m + "\"");
  ReadReport(againReport, lines);
  if (!planted.empty()) {
    // The check of the copy finds the planted parcel too: the only lines it may write then.
    const std::string about = "Działka: " + planted + " ";
    std::erase_if(lines, [&about](const std::string& l) { return StartsWith(l, about); });
    clean = lines.empty();
  }
  if (!clean || !lines.empty())
    fault("repaired copy's check answered " + std::string(clean ? "true" : "false") + " with " +
          std::to_string(lines.size()) + " report lines" + (lines.empty() ? "" : ", first \"" + lines[0] + "\""));
  Report.Repaired = Report.Faults.empty();
}

BaseReport CheckBase(const std::string& Dir, std::uint32_t Incarnations, const std::set<std::uint32_t>& Killed,
                     int Workers) {
  return Checker(Dir, Dir, Incarnations, Killed, Workers).Run();
}

}  // namespace cadstress
