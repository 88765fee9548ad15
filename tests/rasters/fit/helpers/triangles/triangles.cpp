// The test triangulation libraries of the terrain tests: one source built as
// one shared object "warstwic.so" per variant (TRIANGLES_<variant> defined),
// each in a folder of its own.
//
// - full: getTrojkatyCheck answers 1; getTrojkaty delivers the triangles
//   below one a call, then -1 once, and starts again at the next call;
// - nolist: getTrojkatyCheck answers 1, getTrojkaty is not exported.
//
// The triangles (X, Y, Z each vertex) cover the square X 0..100, Y 0..100:
// the south-western half lies on the plane Z = 10 + 0.2 X + 0.1 Y, the
// north-eastern half has the height 100 at its corner (100, 100); a third
// triangle has its three vertices on one line and must be skipped.
#include <cstdint>
#include <cstring>

#if defined(TRIANGLES_full)
namespace {

struct Vertex {
  double X;
  double Y;
  float Z;
};

const Vertex kTriangles[][3] = {
    {{0, 0, 10}, {0, 100, 20}, {100, 0, 30}},
    {{0, 100, 20}, {100, 100, 100}, {100, 0, 30}},
    {{0, 0, 1}, {50, 50, 2}, {100, 100, 3}},
};
constexpr int kCount = sizeof kTriangles / sizeof kTriangles[0];
int next = 0;

// Little-endian field by field: X at 0, Y at 8, Z at 16 of each 20 bytes.
void Put(unsigned char* Record, const Vertex& V) {
  std::uint64_t x, y;
  std::uint32_t z;
  std::memcpy(&x, &V.X, 8);
  std::memcpy(&y, &V.Y, 8);
  std::memcpy(&z, &V.Z, 4);
  for (int i = 0; i < 8; ++i) Record[i] = static_cast<unsigned char>(x >> (8 * i));
  for (int i = 0; i < 8; ++i) Record[8 + i] = static_cast<unsigned char>(y >> (8 * i));
  for (int i = 0; i < 4; ++i) Record[16 + i] = static_cast<unsigned char>(z >> (8 * i));
}

}  // namespace
#endif

extern "C" {

__attribute__((visibility("default"))) std::int32_t getTrojkatyCheck(void) { return 1; }

#if defined(TRIANGLES_full)
__attribute__((visibility("default"))) std::int32_t getTrojkaty(void* Record) {
  if (next >= kCount) {
    next = 0;
    return -1;
  }
  unsigned char* record = static_cast<unsigned char*>(Record);
  for (int v = 0; v < 3; ++v) Put(record + 20 * v, kTriangles[next][v]);
  return next++;
}
#endif
}
