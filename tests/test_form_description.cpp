/*
 * Checks that a textual form description is parsed and then applied to a real TForm1, and that
 * faulty descriptions are refused with a useful message. Parsing yields a tree of objects and
 * properties; applying it sets the form's properties, fills its component fields and connects
 * events to handlers by name. The embedded description is tested as a whole, while the error tests
 * each make one edit to a small valid text. Both stages report faults as FormDescriptionError, so
 * the tests run them together in one expression.
 */
#include "platform/form_description.h"

#include <gtest/gtest.h>

#include <string>

#include "app/Unit1.h"

namespace {

using platform::ApplyFormDescription;
using platform::FormDescriptionError;
using platform::ParseFormDescription;

TEST(FormDescription, EmbeddedDescriptionBuildsTheMainWindow) {
  // The lookup goes by class name and gives a pointer, which must be checked before it is
  // dereferenced below.
  const std::string* text = platform::FindEmbeddedFormDescription("TForm1");
  ASSERT_NE(text, nullptr);
  TForm1 form;
  ApplyFormDescription(form, "TForm1", ParseFormDescription(*text));

  EXPECT_EQ(form.Name(), "Form1");
  EXPECT_EQ(form.Caption(), "Form1");
  EXPECT_EQ(form.BorderStyle(), bsNone);
  EXPECT_EQ(form.WindowState(), wsMaximized);
  EXPECT_EQ(form.Cursor(), crNone);
  EXPECT_EQ(form.ClientWidth(), 400);
  EXPECT_EQ(form.ClientHeight(), 420);
  EXPECT_EQ(form.Left(), 192);
  EXPECT_EQ(form.Top(), 107);

  ASSERT_NE(form.Timer1, nullptr);
  ASSERT_NE(form.Timer2, nullptr);
  ASSERT_NE(form.StatusBar1, nullptr);
  EXPECT_EQ(form.Timer1->Interval(), 50u);
  EXPECT_TRUE(form.Timer1->Enabled());
  EXPECT_EQ(form.Timer2->Interval(), 12u);
  EXPECT_TRUE(form.Timer2->Enabled());
  // A set event shows that the handler name in the description was found and connected; the
  // handler itself is not run here.
  EXPECT_TRUE(form.Timer1->OnTimer);
  EXPECT_TRUE(form.Timer2->OnTimer);

  EXPECT_FALSE(form.StatusBar1->Visible());
  EXPECT_FALSE(form.StatusBar1->SimplePanel());
  EXPECT_EQ(form.StatusBar1->Height(), 19);
  // Stops the test on a wrong count, since the panels are then read by index.
  ASSERT_EQ(form.StatusBar1->PanelCount(), 4);
  const int widths[] = {130, 125, 50, 50};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(form.StatusBar1->Panel(i).Width(), widths[i]);
  EXPECT_EQ(form.StatusBar1->Panel(2).Text(), " F1 - run help");
  EXPECT_EQ(form.StatusBar1->Panel(0).Text(), "");

  EXPECT_TRUE(form.OnCreate && form.OnDestroy && form.OnResize && form.OnPaint && form.OnKeyDown);
  EXPECT_TRUE(form.OnMouseDown && form.OnMouseUp && form.OnMouseMove);
  EXPECT_TRUE(form.OnMouseWheelDown && form.OnMouseWheelUp);
}

// A minimal valid description to break in one place at a time.
const char kValid[] = R"(object Form1: TForm1
  OnCreate = FormCreate
  object Timer1: TTimer
    Interval = 50
  end
  object StatusBar1: TStatusBar
    item
      Width = 130
    end
  end
  object Timer2: TTimer
    OnTimer = Timer2Timer
  end
end
)";

struct BrokenCase {
  const char* name;
  const char* find;     // text in kValid to replace
  const char* replace;  // with this
  const char* message;  // part of the expected error
};

class BrokenDescription : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenDescription, IsRejectedWithAClearMessage) {
  const BrokenCase& c = GetParam();
  std::string text = kValid;
  const auto at = text.find(c.find);
  // Guards against a case going stale: if kValid no longer holds the text to replace, the case
  // fails here instead of testing an unbroken description.
  ASSERT_NE(at, std::string::npos);
  // Only the first occurrence is replaced, so `find` must be long enough to pick out the intended
  // place.
  text.replace(at, std::string(c.find).size(), c.replace);
  TForm1 form;
  try {
    ApplyFormDescription(form, "TForm1", ParseFormDescription(text));
    // Reached only if nothing was thrown. An exception of another type is not caught below and
    // fails the test too.
    FAIL() << "accepted: " << text;
  } catch (const FormDescriptionError& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

// Some edits have side effects that the expected message settles. Renaming Timer2 to Timer3 also
// leaves the field Timer2 undescribed, yet the unknown component must be what is reported. The
// missingEnd case leaves four ends for five openings. 4294967296 is 2^32, one more than a 32-bit
// interval can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenDescription,
    ::testing::Values(
        BrokenCase{
            "unknownHandler", "OnCreate = FormCreate", "OnCreate = FormCreated",
            "line 2: Form1.OnCreate names handler 'FormCreated', which the form does not have"},
        BrokenCase{"timerHandler", "OnTimer = Timer2Timer", "OnTimer = Timer3Timer",
                   "line 12: Timer2.OnTimer names handler 'Timer3Timer'"},
        BrokenCase{"wrongSignature", "OnCreate = FormCreate", "OnKeyDown = FormCreate",
                   "does not fit event Form1.OnKeyDown"},
        BrokenCase{"unknownProperty", "Interval = 50", "Intervall = 50", "no property 'Intervall'"},
        BrokenCase{"badNumber", "Interval = 50", "Interval = -5",
                   "line 4: 'Interval' needs a whole number"},
        BrokenCase{"hugeNumber", "Interval = 50", "Interval = 4294967296", "needs a whole number"},
        BrokenCase{"unterminatedString", "OnCreate = FormCreate", "Caption = \"Form1",
                   "unterminated"},
        BrokenCase{"missingEnd", "    end\n  end\n  object Timer2", "    end\n  object Timer2",
                   "not closed by 'end'"},
        BrokenCase{"noField", "object Timer2: TTimer", "object Timer3: TTimer",
                   "component 'Timer3' has no field"},
        BrokenCase{"wrongClass", "object Timer2: TTimer", "object Timer2: TStatusBar",
                   "holds a TTimer, not a TStatusBar"},
        BrokenCase{"wrongFormClass", "Form1: TForm1", "Form1: TForm2", "not 'TForm1'"},
        BrokenCase{"trailingText", "end\nend\n", "end\nend\nend\n",
                   "after the form's closing 'end'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormDescription, EveryPublishedFieldMustBeDescribed) {
  std::string text = kValid;
  const auto at = text.find("  object Timer2");
  // Cuts the whole Timer2 block, from its `object` line through its own `end` line; 6 is the
  // length of "  end\n". The form's closing `end` stays, so the text still parses and only the
  // field is missing.
  text.erase(at, text.find("  end\n", at) + 6 - at);
  TForm1 form;
  EXPECT_THROW(
      {
        try {
          ApplyFormDescription(form, "TForm1", ParseFormDescription(text));
        } catch (const FormDescriptionError& e) {
          EXPECT_NE(std::string(e.what()).find("field 'Timer2' is not described"),
                    std::string::npos)
              << e.what();
          // EXPECT_THROW checks just the exception's type, so the message is checked here first
          // and the exception passed on.
          throw;
        }
      },
      FormDescriptionError);
}

TEST(FormDescription, StringsKeepSpacesAndEscapes) {
  const auto root = ParseFormDescription("object F: C\n  Caption = \" a \\\"b\\\" \\\\ \"\nend\n");
  ASSERT_EQ(root.properties.size(), 1u);
  EXPECT_EQ(root.properties[0].value, " a \"b\" \\ ");
  EXPECT_TRUE(root.properties[0].quoted);
}

}  // namespace
