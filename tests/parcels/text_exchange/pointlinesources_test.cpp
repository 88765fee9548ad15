// Point lines over a real base and a real survey-document base: the number
// alone takes the stored point, a document is looked up, added and written
// back under its reference, and a closed document base gives no document
// without refusing the line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cadbase/operats/operatservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/small_base.h"
#include "common/scratch_folder.h"
#include "parcels/text_exchange/pointlines.h"
#include "parcels/text_exchange/pointlinesources.h"
#include "platform/gui/app/application.h"

namespace pointlinesources_test {

TEST(PointLineSources, StoredPointsAndDocumentsOfTheBases) {
  platform::EnsureApplication();
  ScratchFolder dir;
  auto base = MakeSmallBase(dir.Path(), 7, false);
  ASSERT_EQ(base->Error, 0);
  ASSERT_GT(PutSmallPoint(*base, "1-7", 10.5, 20.25, 3), 0);
  TPointsService service(*base);
  TPointsServiceLookup points(service, base->PointFormat);

  TPointLineOptions existing;
  existing.AllowExisting = true;
  TPointRecord point;
  ASSERT_TRUE(ParsePointLine(points, "1-7", point, existing));
  EXPECT_EQ(point.Number, "1-7");
  EXPECT_EQ(point.X, 10.5);
  EXPECT_EQ(point.Y, 20.25);
  EXPECT_EQ(point.Feature, 3);
  EXPECT_FALSE(ParsePointLine(points, "1-8", point, existing));

  TOperatService operats;
  operats.Open(dir / "operaty");
  ASSERT_TRUE(operats.Opened);
  TOperatServiceRefs documents(operats);
  const std::string line = "1-9 1 2 3 4 5 T N 7 2#Nowy_operat_\xC5\xBC";
  TPointLineOptions check;
  check.Documents = &documents;
  std::int32_t document = 0;
  ASSERT_TRUE(ParsePointLine(points, line, point, check, &document));
  EXPECT_EQ(document, -1);
  EXPECT_EQ(point.Document, 0u);

  TPointLineOptions import = check;
  import.AddDocuments = true;
  ASSERT_TRUE(ParsePointLine(points, line, point, import, &document));
  ASSERT_GT(document, 0);
  EXPECT_EQ(point.Document, static_cast<std::uint32_t>(document));
  TOperatRec stored;
  ASSERT_TRUE(operats.ReadOperat(document, stored));
  EXPECT_EQ(stored.Kind, 2);
  EXPECT_EQ(stored.Base, "Nowy operat \xC5\xBC");

  // Written under its reference and read back to the same document, now
  // without adding.
  std::string written;
  ASSERT_TRUE(FormatPointLine(point, {}, 2, &documents, written));
  EXPECT_TRUE(written.ends_with(" 2#Nowy_operat_\xC5\xBC")) << written;
  std::int32_t again = 0;
  ASSERT_TRUE(ParsePointLine(points, written, point, check, &again));
  EXPECT_EQ(again, document);

  // A closed document base names no document and refuses nothing.
  operats.Close();
  ASSERT_TRUE(ParsePointLine(points, line, point, import, &again));
  EXPECT_EQ(again, 0);
  EXPECT_EQ(point.Document, 0u);
  ASSERT_TRUE(FormatPointLine(point, {}, 2, &documents, written));
  EXPECT_TRUE(written.ends_with(" _")) << written;
}

}  // namespace pointlinesources_test
