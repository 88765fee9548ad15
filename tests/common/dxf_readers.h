// Reading the DXF files the program writes with two independent readers,
// called as outside programs: the ezdxf library (through the system's own
// Python, /usr/bin/python3, with a small script written here) and GDAL's
// ogrinfo and ogr2ogr. Test machinery; one thread.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/command_output.h"

namespace dxftest {

// True when both readers are installed (scripts/deps installs them).
inline bool ReadersPresent() {
  int rc = 0;
  testcmd::Run("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null && command -v ogrinfo >/dev/null && "
               "command -v ogr2ogr >/dev/null",
               &rc);
  return rc == 0;
}

// The script given to ezdxf: the audit's error count, then the layers, line
// types and blocks of the tables, then every entity of the model space with
// its layer and what places it, one a line, fields split by tabs, numbers
// with 4 decimals, texts in UTF-8.
inline const char* EzdxfScript() {
  return R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("AUDIT\t%d" % len(auditor.errors))
for e in auditor.errors:
    print("ERROR\t%s" % (e.message,))
f = lambda v: "%.4f" % v
for layer in doc.layers:
    print("LAYER\t%s\t%d" % (layer.dxf.name, layer.dxf.color))
for lt in doc.linetypes:
    print("LTYPE\t%s" % lt.dxf.name)
for block in doc.blocks:
    if block.name.startswith("*"):
        continue
    print("BLOCK\t%s\t%d" % (block.name, len(block)))
for e in doc.modelspace():
    t = e.dxftype()
    lt = e.dxf.get("linetype", "")
    if t == "LINE":
        s, n = e.dxf.start, e.dxf.end
        print("\t".join([t, e.dxf.layer, f(s.x), f(s.y), f(s.z), f(n.x), f(n.y), f(n.z), lt]))
    elif t == "CIRCLE":
        c = e.dxf.center
        print("\t".join([t, e.dxf.layer, f(c.x), f(c.y), f(e.dxf.radius), lt]))
    elif t == "ARC":
        c = e.dxf.center
        print("\t".join([t, e.dxf.layer, f(c.x), f(c.y), f(e.dxf.radius), f(e.dxf.start_angle), f(e.dxf.end_angle), lt]))
    elif t == "TEXT":
        p = e.dxf.insert
        print("\t".join([t, e.dxf.layer, f(p.x), f(p.y), f(e.dxf.height), f(e.dxf.get("rotation", 0.0)), e.dxf.text]))
    elif t == "INSERT":
        p = e.dxf.insert
        print("\t".join([t, e.dxf.layer, e.dxf.name, f(p.x), f(p.y)]))
    else:
        print("\t".join([t, e.dxf.layer]))
)PY";
}

// What ezdxf made of the file: the lines printed by the script above (the
// first "AUDIT\t<errors>"); empty when the file could not be read.
inline std::vector<std::string> EzdxfLines(const std::string& dxf) {
  char name[] = "/tmp/dxfreadXXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return {};
  ::close(fd);
  {
    std::ofstream script(name);
    script << EzdxfScript();
  }
  int rc = 0;
  const std::string out = testcmd::Run("PYTHONIOENCODING=utf-8 /usr/bin/python3 " + testcmd::Quoted(name) + " " +
                                           testcmd::Quoted(dxf) + " 2>/dev/null",
                                       &rc);
  std::remove(name);
  std::vector<std::string> lines;
  if (rc != 0) return lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The lines of EzdxfLines that begin with Kind and a tab.
inline std::vector<std::string> Of(const std::vector<std::string>& lines, const std::string& kind) {
  std::vector<std::string> picked;
  for (const std::string& line : lines)
    if (line.rfind(kind + "\t", 0) == 0) picked.push_back(line);
  return picked;
}

// The feature count GDAL's summary gives the file's one layer, or -1 when
// it did not open.
inline long OgrFeatureCount(const std::string& dxf) {
  std::istringstream in(testcmd::Run("ogrinfo -ro -al -so " + testcmd::Quoted(dxf) + " 2>/dev/null"));
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "Feature Count: ";
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  }
  return -1;
}

// The file's features as GDAL's CSV with the geometry as WKT, blocks kept
// as one point each (DXF_INLINE_BLOCKS off): each layer GDAL makes (the
// entities, and the blocks when there are any) begins with its header line
// "WKT,Layer,...".
inline std::vector<std::string> OgrCsvLines(const std::string& dxf) {
  std::istringstream in(testcmd::Run("ogr2ogr --config DXF_INLINE_BLOCKS FALSE -f CSV -lco GEOMETRY=AS_WKT "
                                     "/vsistdout/ " +
                                     testcmd::Quoted(dxf) + " 2>/dev/null"));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// One entity of a DXF file's ENTITIES section: its kind (group 0), layer
// (group 8, "0" when absent) and block name (group 2 of an INSERT).
struct TEntity {
  std::string Kind, Layer, Block;
};

// The entities of the DXF text Dxf, in file order, and the names of the
// blocks its BLOCKS section defines; group code and value lines alternate.
inline std::vector<TEntity> Entities(const std::string& Dxf, std::vector<std::string>* Blocks = nullptr) {
  std::istringstream in(Dxf);
  std::vector<TEntity> entities;
  std::string code, value, section;
  bool sectionName = false;  // the next group 2 names a section
  bool blockName = false;    // the next group 2 names a block
  bool inEntity = false;
  while (std::getline(in, code) && std::getline(in, value)) {
    if (!value.empty() && value.back() == '\r') value.pop_back();
    const int group = std::atoi(code.c_str());
    if (group == 0) {
      inEntity = blockName = false;
      if (value == "SECTION") {
        sectionName = true;
      } else if (value == "ENDSEC") {
        section.clear();
      } else if (section == "ENTITIES") {
        entities.push_back({value, "0", ""});
        inEntity = true;
      } else if (section == "BLOCKS" && value == "BLOCK") {
        blockName = true;
      }
    } else if (group == 2 && sectionName) {
      section = value;
      sectionName = false;
    } else if (group == 2 && blockName) {
      if (Blocks != nullptr) Blocks->push_back(value);
      blockName = false;
    } else if (inEntity && group == 8) {
      entities.back().Layer = value;
    } else if (inEntity && group == 2 && entities.back().Kind == "INSERT") {
      entities.back().Block = value;
    }
  }
  return entities;
}

// One line per file of Files from a single run of ezdxf: the audit's error
// count, the number of entities of the model space and their layers, split
// by tabs ("<errors>\t<entities>\t<layer>\t<layer>..."), or "unreadable".
inline std::vector<std::string> EzdxfSummaries(const std::vector<std::string>& Files) {
  std::string command = "PYTHONIOENCODING=utf-8 /usr/bin/python3 -c '"
                        "import sys, ezdxf\n"
                        "for name in sys.argv[1:]:\n"
                        "    try:\n"
                        "        doc = ezdxf.readfile(name)\n"
                        "        errors = len(doc.audit().errors)\n"
                        "        layers = [e.dxf.layer for e in doc.modelspace()]\n"
                        "        print(\"\\t\".join([str(errors), str(len(layers))] + layers))\n"
                        "    except Exception:\n"
                        "        print(\"unreadable\")\n"
                        "'";
  for (const std::string& file : Files) command += " " + testcmd::Quoted(file);
  std::istringstream in(testcmd::Run(command + " 2>/dev/null"));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The "Layer" value of every feature GDAL reads from the file, blocks kept
// as one point each; empty when the file did not open.
inline std::vector<std::string> OgrFeatureLayers(const std::string& dxf) {
  std::istringstream in(testcmd::Run("ogrinfo --config DXF_INLINE_BLOCKS FALSE -ro -al -q -geom=NO " +
                                     testcmd::Quoted(dxf) + " 2>/dev/null"));
  std::vector<std::string> layers;
  std::string line;
  const std::string key = "Layer (String) = ";
  while (std::getline(in, line)) {
    const std::size_t at = line.find(key);
    if (at != std::string::npos && line.find_first_not_of(' ') == at) layers.push_back(line.substr(at + key.size()));
  }
  return layers;
}

}  // namespace dxftest
