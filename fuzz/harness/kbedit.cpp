// The plain-text editor's reading of a file (ReadLines through
// TkbeditForm::EditFile, as the "Edytuj" buttons open settings, report and
// menu files) and its saving (WriteLines). Oracles: an existing file is
// loaded; saved unchanged, it opens again with the same lines, and saving
// those writes the same bytes again (each line in code page 1250 ended by
// CR LF).
//
// Input: the file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/edits/kbedit.h"
#include "fuzz_common.h"

namespace {

std::vector<std::string> Opened(const std::string& Path, std::unique_ptr<TkbeditForm>& Form) {
  Form = TkbeditForm::EditFile(Path, false, 0);
  fuzz::Check(Form->Loaded(), "an existing file was not loaded");
  return Form->Edit1->Lines();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::PutFile("plik.txt", data, size);
  std::unique_ptr<TkbeditForm> form;
  const std::vector<std::string> first = Opened(path, form);
  fuzz::Check(form->Save(), "the editor could not save the file");
  const std::vector<std::uint8_t> written = fuzz::ReadFile(path);

  const std::vector<std::string> second = Opened(path, form);
  fuzz::Check(second == first, "the saved file opens with other lines");
  fuzz::Check(form->Save(), "the editor could not save the file again");
  fuzz::Check(fuzz::ReadFile(path) == written, "saving the same lines wrote other bytes");
  return 0;
}
