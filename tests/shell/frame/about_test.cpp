// The About window: the version text, the grouped memory figure, the texts
// it is filled with (the application's title for an empty product name),
// Enter and Escape, and the web and e-mail addresses handed to the
// desktop's opener, with the error a failing opener gives.
#include "shell/frame/about.h"

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "foundation/errors.h"
#include "platform/files/sysinfo.h"
#include "platform/gui/app/application.h"
#include "platform/gui/desktop/desktop.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"

namespace {

using namespace platform;

// The UTF-8 bytes of the no-break space U+00A0, the separator expected between groups of
// thousands. A std::string, so that "1" + kNbsp concatenates.
const std::string kNbsp = "\xC2\xA0";

// The minor part is padded to at least two digits and a third part is dropped: "3.5.7" gives
// "3.05", while "3.123" keeps its three digits.
TEST(AboutTest, FileVersionTextHasTwoDigitMinorParts) {
  struct Case {
    const char* version;
    const char* text;
  };
  // 65535 is accepted in both parts and 70000 is refused. The eleven-digit minor part must give no
  // text either, rather than a number wrapped round on conversion.
  for (Case c : {Case{"3.5", "3.05"}, Case{"3.12", "3.12"}, Case{"3.5.7", "3.05"}, Case{"0.1.0", "0.01"},
                 Case{"10.0", "10.00"}, Case{"3.123", "3.123"}, Case{"65535.65535", "65535.65535"},
                 // No version of that form: no text.
                 Case{"", ""}, Case{"3", ""}, Case{"3.", ""}, Case{".5", ""}, Case{"3.x", ""},
                 Case{"3.5x", ""}, Case{"-3.5", ""}, Case{"70000.1", ""}, Case{"3.99999999999", ""}}) {
    EXPECT_EQ(FileVersionText(c.version), c.text) << '"' << c.version << '"';
  }
  // The program's own version changes, so only its form is checked; regex_match needs the whole
  // text to fit, so an empty one fails.
  EXPECT_TRUE(std::regex_match(ProgramVersionText(), std::regex("[0-9]+\\.[0-9]{2,}")))
      << ProgramVersionText();
}

// Bytes are divided by 1024 and the rest dropped, so 1023 gives "0 KB"; 16710930432 / 1024 =
// 16319268, shown in groups as 16 319 268.
TEST(AboutTest, MemoryIsWholeKilobytesGroupedByThousands) {
  struct Case {
    std::uint64_t bytes;
    std::string text;
  };
  for (const Case& c : {Case{0, "0 KB"}, Case{1023, "0 KB"}, Case{999 * 1024, "999 KB"},
                        Case{1000 * 1024, "1" + kNbsp + "000 KB"},
                        Case{16710930432ull, "16" + kNbsp + "319" + kNbsp + "268 KB"},
                        Case{123456789ull * 1024, "123" + kNbsp + "456" + kNbsp + "789 KB"}}) {
    EXPECT_EQ(MemoryText(c.bytes), c.text) << c.bytes;
  }
}

class AboutWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda reads openerWorks through this at each call, so a test can make the opener fail
    // halfway through.
    SetDocumentOpener([this](const std::string& address) {
      opened.push_back(address);
      return openerWorks;
    });
  }
  // The opener set above holds a pointer to this fixture and must not outlive it.
  void TearDown() override { SetDocumentOpener({}); }
  std::vector<std::string> opened;
  bool openerWorks = true;
};

TEST_F(AboutWindowTest, ProgramTextsFillTheWindowAndEnterClosesItWithOk) {
  TAboutDialog about;
  SetProgramAboutTexts(about);
  TScriptedResponder responder(Fail);
  // The answer is queued before Execute, which shows the window modally; the checks inside run
  // while it is open.
  responder.AnswerForm([](TForm& form) {
    auto text = [&](const char* name) { return form.Get<TLabel>(name).Caption(); };
    EXPECT_EQ(form.Caption(), "TOLVIKA");
    for (const char* name : {"ProductName1", "ProductName2", "ProductName3"}) EXPECT_EQ(text(name), "TOLVIKA");
    EXPECT_EQ(text("VERSION"), "wersja " + ProgramVersionText());
    EXPECT_EQ(text("Company"), "Varnox");
    EXPECT_EQ(text("URL"), "https://www.varnox.example");
    EXPECT_EQ(text("EMAIL"), "pomoc@varnox.example");
    EXPECT_NE(text("Copyright").find("Varnox"), std::string::npos);
    // System name and memory differ between machines, so the expected texts come from the same
    // functions.
    EXPECT_EQ(text("OS"), SystemNameAndVersion());
    EXPECT_EQ(text("PhysMem"), MemoryText(PhysicalMemoryBytes()));
    form.Get<TBitBtn>("BitBtn1").SendKey(VK_RETURN);
  });
  EXPECT_TRUE(about.Execute());
  // Nothing pending means the handler ran; otherwise its checks would have been passed over
  // silently.
  EXPECT_EQ(responder.Pending(), 0);
}

// SetProgramAboutTexts is not called here, so ProductName starts empty; after Execute the
// component itself holds the application's title.
TEST_F(AboutWindowTest, EmptyProductNameShowsTheApplicationTitleAndEscapeCloses) {
  TAboutDialog about;
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) {
    EXPECT_EQ(form.Caption(), Application().Title());
    for (const char* name : {"ProductName1", "ProductName2", "ProductName3"})
      EXPECT_EQ(form.Get<TLabel>(name).Caption(), Application().Title()) << name;
    // The component's own texts, with the version after a blank.
    EXPECT_EQ(form.Get<TLabel>("VERSION").Caption(), "Wersja " + ProgramVersionText());
    form.Get<TBitBtn>("BitBtn1").SendKey(VK_ESCAPE);
  });
  EXPECT_FALSE(about.Execute());
  EXPECT_EQ(about.ProductName, Application().Title());
}

TEST_F(AboutWindowTest, AddressesGoToTheDesktopsOpener) {
  TAboutDialog about;
  SetProgramAboutTexts(about);
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm& form) {
    auto& box = dynamic_cast<TAboutBox&>(form);
    // The handlers are called directly, not through a click, so that the exception reaches the try
    // block below instead of becoming a message box.
    box.URLClick();
    box.EMAILClick();
    // Compared before the failing calls, which record their addresses too.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://www.varnox.example", "mailto:pomoc@varnox.example"}));

    // A browser that cannot be started: the error; the mail address's
    // result is not looked at.
    openerWorks = false;
    try {
      box.URLClick();
      ADD_FAILURE() << "no error for a failing opener";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Nie można załadować domyślnej przeglądarki");
    }
    EXPECT_NO_THROW(box.EMAILClick());
    form.SetModalResult(mrOk);
  });
  EXPECT_TRUE(about.Execute());
}

// A user's click on the web address with no browser to start: the error
// box, and the About window stays open.
TEST_F(AboutWindowTest, ClickOnTheAddressWithAFailingOpenerShowsTheError) {
  openerWorks = false;
  TAboutDialog about;
  SetProgramAboutTexts(about);
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm& form) {
    // The error box opens during this click, inside the About window's own handler, and takes the
    // second queued answer. ModalResult still at mrNone afterwards shows that the error did not
    // close the window.
    form.Get<TLabel>("URL").ClickAt(5, 5);
    EXPECT_EQ(form.ModalResult(), mrNone);
    form.Get<TBitBtn>("BitBtn1").SendKey(VK_RETURN);
  });
  responder.AnswerMessageBox(IDOK);
  EXPECT_TRUE(about.Execute());
  EXPECT_EQ(opened, std::vector<std::string>{"https://www.varnox.example"});
  // An ASSERT, because index 1 is read next: entry 0 is the About window, entry 1 the error box.
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].kind, TModalKind::MessageBox);
  EXPECT_EQ(responder.Shown()[1].text, "Nie można załadować domyślnej przeglądarki");
}

}  // namespace
