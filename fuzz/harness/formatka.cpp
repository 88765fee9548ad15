// The sheet-frame template with the pictures it loads: the input read as a
// template, and the same bytes as the picture files a template names
// ("a.svg", "a.emf", "a.wmf") and as a picture in memory. A template either
// loads or fails with the program's errors; what loads has pens of distinct
// numbers, an anchor 1..9, margins not below 0 when anchored, and options
// the mend allows; a picture that loads has a size above 0.
//
// Input: the template file (also the picture files).
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/errors.h"
#include "fuzz_common.h"
#include "platform/paint/picture.h"
#include "printing/frames/formatka.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (auto p = platform::TPicture::LoadFromBytes(bytes, error))
    fuzz::Check(p->WidthHmm() > 0 && p->HeightHmm() > 0, "a picture without a size");

  for (const char* name : {"a.svg", "a.emf", "a.wmf"}) fuzz::PutFile(name, data, size);
  const std::string path = fuzz::PutFile("f.for", data, size);
  std::unique_ptr<TFormatka> f;
  try {
    f = TFormatka::LoadFromFile(path, 1.0, TRealPoint{297.0, 210.0});
  } catch (const Exception&) {
    return 0;
  }
  fuzz::Check(f->AnchorCode() >= 1 && f->AnchorCode() <= 9, "an anchor outside 1..9");
  if (f->Anchored())
    for (double m : f->Margins()) fuzz::Check(m >= 0.0, "a recomputed margin below 0");
  const TFormatkaOptions& o = f->Options();
  if (o.Present & foSkala) fuzz::Check(o.Scale > 0.0, "a scale of 0 or less");
  if (o.Present & foKorekta) fuzz::Check(o.CorrectionX > 0.0 && o.CorrectionY > 0.0, "a correction of 0 or less");
  if (o.Present & foRozmiar) fuzz::Check(o.SizeX >= 0.0 && o.SizeY >= 0.0, "a negative print size");
  for (std::int32_t i = 1; i < f->Pens().Count(); ++i)
    fuzz::Check(f->Pens().ItemAs<TPisak>(i - 1)->Number != f->Pens().ItemAs<TPisak>(i)->Number, "two pens of one number");
  return 0;
}
