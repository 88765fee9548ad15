// Frame programs, played by the tests' interface program in its frame modes
// (tests/interfaces/helpers/fakeinterf.cpp): the query it is given, the
// answers it writes, and the answer reader on its own.
#include "printing/frames/formatkainter.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "foundation/errors.h"
#include "interfaces/run_fixture.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"

using namespace platform;
using runfixture::Exists;
using runfixture::FileText;

namespace {

// The run window waits for a real program (the fake interface): on a loaded
// machine with the sanitizers its start alone has taken more than the
// responder's default 5 s. The loop ends as soon as the program answers; the
// limit only bounds a program that never does.
constexpr std::uint32_t kFrameProgramAnswerMs = 60000;

const std::string kFake = HELPER_FAKEINTERF;

class FormatkaInterTest : public ::testing::Test, protected runfixture::TRunEnvironment {
 protected:
  void SetUp() override {
    SetUpRun();
    Keep("FAKEINTERF_MODE", "frame");
    copy = scratch / "zapytanie.kopia";
    Keep("FAKEINTERF_QUERY_COPY", copy);
  }
  void TearDown() override { TearDownRun(); }

  // Runs the fake as a frame program with the run window's modal loop;
  // the error raised, or nullopt.
  std::optional<std::string> Run(const TFrameQuery& Query, std::string& Result,
                                 const std::string& Program = kFake) {
    try {
      RunFrameProgram(Program, Query, Result);
    } catch (const ETolvikaError& e) {
      return e.Message();
    }
    return std::nullopt;
  }

  // The exchange files left in the temporary folder.
  std::vector<std::string> ExchangeFilesLeft() {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(platform::TempFolder())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("FQ", 0) == 0 || name.rfind("FA", 0) == 0) left.push_back(entry.path().string());
    }
    return left;
  }

  std::string copy;
};

std::vector<std::string> SplitCrLf(const std::string& Bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = Bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(Bytes.substr(start, end - start));
  }
  if (start < Bytes.size()) lines.push_back(Bytes.substr(start));
  return lines;
}

// The query as the program reads it: the token, the answer file, the size on
// paper, the window with the designation written as typed (blanks, Polish
// letters in code page 1250) and the denominator; numbers wider than their
// 15 characters stay whole. The program gets the query file as its only
// argument; the answer with the token gives the template it names, and both
// files are gone afterwards.
TEST_F(FormatkaInterTest, TheProgramReadsTheQueryAndItsAnswerNamesTheTemplate) {
  const std::string frame = scratch / "Ramki łąk/ramka 1.for";
  Keep("FAKEINTERF_TEMPLATE", frame);
  TScriptedResponder responder(Fail);
  responder.AnswerFormByLoop(kFrameProgramAnswerMs);
  TFrameQuery query;
  query.PaperWidth = 297;
  query.PaperHeight = 210;
  query.Area = {5001.5, -12.25, 1234567890123.5, 0};
  query.Designation = " Łódź 12  a ";
  query.ScaleDivisor = 0.5;
  std::string result = "stara";
  EXPECT_EQ(Run(query, result), std::nullopt);
  EXPECT_EQ(result, frame);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].caption, "Interfejs");

  const std::string bytes = FileText(copy);
  const std::vector<std::string> lines = SplitCrLf(bytes);
  ASSERT_EQ(lines.size(), 5u) << bytes;
  const int token = std::stoi(lines[0]);
  EXPECT_GE(token, 0);
  EXPECT_LE(token, 65535);
  EXPECT_EQ(lines[0], std::to_string(token));
  const std::filesystem::path answer = lines[1];
  EXPECT_EQ(answer.parent_path(), platform::TempFolder());
  EXPECT_EQ(answer.filename().string().substr(0, 2), "FA");
  EXPECT_EQ(answer.extension(), ".tmp");
  const std::string expected = lines[0] + "\r\n" + lines[1] + "\r\n" +
                               "         297.00         210.00\r\n" +
                               "        5001.50         -12.25" + "1234567890123.50" + "           0.00" +
                               Utf8ToCp1250("  Łódź 12  a ") + "\r\n" + "500\r\n";
  EXPECT_EQ(bytes, expected);

  const std::vector<std::string> log = LogLines();
  ASSERT_EQ(log.size(), 1u);
  const std::string start = log[0].substr(log[0].find(' ', 6) + 1);
  EXPECT_EQ(start.substr(0, platform::TempFolder().size() + 3), platform::TempFolder() + "/FQ");
  EXPECT_EQ(start.substr(start.size() - 6), ".tmp -") << "the query file and no identifier";
  EXPECT_EQ(ExchangeFilesLeft(), std::vector<std::string>{});
}

// The answers a program may give: the template, none (the result empty,
// no error), a wrong token (the error, the result cleared, the answer kept
// for a look), and a program that cannot be started (the run window says
// so; the result empty, no file left).
TEST_F(FormatkaInterTest, AnswersAndFailuresOfTheProgram) {
  const std::string missing = scratch / "brak.exe";
  struct TCase {
    const char* mode;
    std::string templ;
    std::string program;
    std::string result;
    std::optional<std::string> error;
    bool answerLeft;
  } cases[] = {
      {"frame", "/dane/ramka.for", kFake, "/dane/ramka.for", std::nullopt, false},
      {"frame", "", kFake, "", std::nullopt, false},
      {"framewrong", "/dane/ramka.for", kFake, "", "Błąd wywołania interfejsu", true},
      {"frame", "/dane/ramka.for", missing, "", std::nullopt, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.templ + " " + c.program);
    Keep("FAKEINTERF_MODE", c.mode);
    Keep("FAKEINTERF_TEMPLATE", c.templ);
    TScriptedResponder responder(Fail);
    if (c.program == missing) {
      responder.AnswerMessageBox(IDOK);
    } else {
      responder.AnswerFormByLoop(kFrameProgramAnswerMs);
    }
    std::string result = "stara";
    EXPECT_EQ(Run(TFrameQuery{}, result, c.program), c.error);
    EXPECT_EQ(result, c.result);
    if (c.program == missing) {
      ASSERT_EQ(responder.Shown().size(), 1u);
      EXPECT_EQ(responder.Shown()[0].text, "Nie można uruchomić programu interfejsu");
    }
    const std::vector<std::string> left = ExchangeFilesLeft();
    if (c.answerLeft) {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(std::filesystem::path(left[0]).filename().string().substr(0, 2), "FA");
      EXPECT_EQ(SplitCrLf(FileText(left[0])).at(1), "/dane/ramka.for");
      std::filesystem::remove(left[0]);
    } else {
      EXPECT_EQ(left, std::vector<std::string>{});
    }
  }
}

// Names ending in ".EXE" or ".BAT" in any letter case are frame programs,
// existing or not; so is a file the user may execute, unless its name ends
// in ".for"; a template, a plain file and a folder are not.
TEST_F(FormatkaInterTest, FrameProgramsAreKnownByExtensionOrExecutePermission) {
  auto make = [this](const std::string& Name, mode_t Mode) {
    const std::string path = scratch.Put(Name, "#!/bin/sh\n");
    ::chmod(path.c_str(), Mode);
    return path;
  };
  const std::string folder = scratch / "katalog";
  std::filesystem::create_directory(folder);
  const struct {
    std::string path;
    bool program;
  } cases[] = {
      {"ramka.bat", true},
      {"/brak/RAMKA.EXE", true},
      {"C:\\Ramki\\ramka.Exe", true},
      {"ramka.bat.for", false},
      {scratch / "ramka.for", false},
      {make("ramka", 0755), true},
      {make("ramka.sh", 0700), true},
      {make("zwykly", 0644), false},
      {make("szablon.for", 0755), false},
      {make("SZABLON.FOR", 0755), false},
      {folder, false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFrameProgram(c.path), c.program) << c.path;
}

// The reader over the answer's bytes: the token on its own line (blanks
// around it allowed), any line ends, the name recoded from code page 1250;
// a missing name is none; a token that is no number or another one, and a
// name too long or with control characters, are refused.
TEST(FrameAnswerTest, TheAnswerIsReadWithinItsBounds) {
  const std::string longName(kMaxFrameAnswerLine + 1, 'a');
  const struct {
    std::string bytes;
    TFrameAnswer answer;
    std::string name;
  } cases[] = {
      {"123\r\n/dane/ramka.for\r\n", TFrameAnswer::Template, "/dane/ramka.for"},
      {" 123 \n/dane/r\xb3.for\nreszta", TFrameAnswer::Template, "/dane/rł.for"},
      {"123\r/a b", TFrameAnswer::Template, "/a b"},
      {"123\r\n", TFrameAnswer::Template, ""},
      {"123\r\n\r\n", TFrameAnswer::Template, ""},
      {"", TFrameAnswer::NoAnswer, ""},
      {"124\r\n/dane/ramka.for\r\n", TFrameAnswer::WrongToken, ""},
      {"12x3\r\n/dane/ramka.for\r\n", TFrameAnswer::WrongToken, ""},
      {"\r\n/dane/ramka.for\r\n", TFrameAnswer::WrongToken, ""},
      {"99999999999999999999\r\n", TFrameAnswer::WrongToken, ""},
      {std::string(kMaxFrameAnswerLine, ' ') + "123\r\n", TFrameAnswer::WrongToken, ""},
      {"123\r\n" + longName + "\r\n", TFrameAnswer::Malformed, ""},
      {"123\r\n/dane\tramka.for\r\n", TFrameAnswer::Malformed, ""},
      {std::string("123\r\n/da\0ne", 11), TFrameAnswer::Malformed, ""},
  };
  for (const auto& c : cases) {
    std::string name = "stara";
    EXPECT_EQ(ParseFrameAnswer(c.bytes, 123, name), c.answer) << c.bytes.substr(0, 40);
    EXPECT_EQ(name, c.name) << c.bytes.substr(0, 40);
  }
}

// The reader over the file: deleted when read or empty, kept with the
// error otherwise; a missing file is no answer; a folder in its place is
// an answer that cannot be read.
TEST(FrameAnswerTest, TheAnswerFileIsDeletedOnlyWhenRead) {
  ScratchFolder scratch;
  const struct {
    std::string bytes;
    std::string result;
    std::optional<std::string> error;
  } cases[] = {
      {"7\r\n/dane/ramka.for\r\n", "/dane/ramka.for", std::nullopt},
      {"", "", std::nullopt},
      {"8\r\n/dane/ramka.for\r\n", "", "Błąd wywołania interfejsu"},
      {"7\r\n/da\x01ne\r\n", "", "Błąd w pliku odpowiedzi lub jego brak"},
  };
  for (const auto& c : cases) {
    const std::string path = scratch.Put("FA1.tmp", c.bytes);
    std::string result = "stara";
    std::optional<std::string> error;
    try {
      ReadFrameAnswer(path, 7, result);
    } catch (const ETolvikaError& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, c.error) << c.bytes;
    EXPECT_EQ(result, c.result) << c.bytes;
    EXPECT_EQ(Exists(path), c.error.has_value()) << c.bytes;
  }
  std::string result = "stara";
  EXPECT_NO_THROW(ReadFrameAnswer(scratch / "brak.tmp", 7, result));
  EXPECT_EQ(result, "");
  std::filesystem::create_directory(scratch / "FA2.tmp");
  try {
    ReadFrameAnswer(scratch / "FA2.tmp", 7, result);
    ADD_FAILURE() << "a folder read as an answer";
  } catch (const ETolvikaError& e) {
    EXPECT_EQ(e.Message(), "Błąd w pliku odpowiedzi lub jego brak");
  }
}

}  // namespace
