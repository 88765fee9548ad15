// Small pictures of one black rectangle made by hand, as a template names
// them: an SVG, an enhanced metafile and a placeable Windows metafile, each
// 20 mm across and 10 mm down. Also the seeds of the template's fuzzer.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace picturebytes {

inline void Put16(std::string& B, std::uint32_t V) {
  B += static_cast<char>(V & 0xFF);
  B += static_cast<char>((V >> 8) & 0xFF);
}
inline void Put32(std::string& B, std::uint32_t V) {
  Put16(B, V & 0xFFFF);
  Put16(B, V >> 16);
}

// 76 x 38 pixels (about 20 x 10 mm at 96 an inch), the rectangle filling
// the picture.
inline std::string Svg() {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"76\" height=\"38\" viewBox=\"0 0 200 100\">"
         "<rect x=\"0\" y=\"0\" width=\"200\" height=\"100\" fill=\"black\"/></svg>";
}

// Header frame 2000 x 1000 hundredths of a millimetre, 10 pixels a
// millimetre, a stock black brush and a rectangle over the whole frame.
inline std::string Emf() {
  std::string r;
  // EMR_SELECTOBJECT of BLACK_BRUSH, EMR_RECTANGLE, EMR_EOF.
  Put32(r, 37); Put32(r, 12); Put32(r, 0x80000004);
  Put32(r, 43); Put32(r, 24); Put32(r, 0); Put32(r, 0); Put32(r, 200); Put32(r, 100);
  Put32(r, 14); Put32(r, 20); Put32(r, 0); Put32(r, 16); Put32(r, 20);
  std::string h;
  Put32(h, 1); Put32(h, 88);
  for (std::uint32_t v : {0u, 0u, 199u, 99u}) Put32(h, v);    // bounds
  for (std::uint32_t v : {0u, 0u, 2000u, 1000u}) Put32(h, v); // frame
  Put32(h, 0x464D4520); Put32(h, 0x10000);
  Put32(h, static_cast<std::uint32_t>(88 + r.size())); Put32(h, 4);
  Put16(h, 1); Put16(h, 0);
  Put32(h, 0); Put32(h, 0); Put32(h, 0);
  Put32(h, 1000); Put32(h, 1000);  // device pixels
  Put32(h, 100); Put32(h, 100);    // device millimetres
  return h + r;
}

// A box of 200 x 100 units at 254 units an inch (0.1 mm a unit).
inline std::string Wmf() {
  std::string rec;
  auto record = [&rec](std::uint16_t Function, std::initializer_list<std::uint16_t> Params) {
    Put32(rec, static_cast<std::uint32_t>(3 + Params.size()));
    Put16(rec, Function);
    for (std::uint16_t p : Params) Put16(rec, p);
  };
  record(0x020B, {0, 0});          // SETWINDOWORG y, x
  record(0x020C, {100, 200});      // SETWINDOWEXT y, x
  record(0x02FC, {0, 0, 0, 0});    // CREATEBRUSHINDIRECT solid black
  record(0x012D, {0});             // SELECTOBJECT
  record(0x041B, {100, 200, 0, 0}); // RECTANGLE bottom, right, top, left
  record(0x0000, {});              // EOF
  std::string b;
  Put32(b, 0x9AC6CDD7);
  Put16(b, 0);
  for (std::uint16_t v : {0, 0, 200, 100}) Put16(b, v);
  Put16(b, 254);
  Put32(b, 0);
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < 20; i += 2)
    sum ^= static_cast<std::uint16_t>(static_cast<unsigned char>(b[i]) | static_cast<unsigned char>(b[i + 1]) << 8);
  Put16(b, sum);
  Put16(b, 1); Put16(b, 9); Put16(b, 0x0300);
  Put32(b, static_cast<std::uint32_t>(9 + rec.size() / 2));
  Put16(b, 1);
  Put32(b, 7);
  Put16(b, 0);
  return b + rec;
}

}  // namespace picturebytes
