// The reader of the area file of the transfer to objects.
#include <gtest/gtest.h>

#include "topo/store/areafile.h"

namespace areafile_test {

// Calls Next once more after it has returned false, so each table row also checks that a finished
// reader stays finished and does not start on lines behind the end mark.
std::vector<TAreaFileEntry> ReadAreas(const std::string& Text) {
  TTextLineSource lines(Text);
  TAreaFileReader reader(lines);
  std::vector<TAreaFileEntry> areas;
  // One entry serves every call, so Next must empty it first: in "blank lines inside" the second
  // area would otherwise still hold the 1 of the first.
  TAreaFileEntry entry;
  while (reader.Next(entry)) areas.push_back(entry);
  EXPECT_FALSE(reader.Next(entry));
  return areas;
}


TEST(AreaFileReader, AreasOfTheFile) {
  const struct {
    const char* name;
    std::string text;
    // The last member of an entry is true when a "-1" closed the area, false when the file ended
    // first.
    std::vector<TAreaFileEntry> areas;
  } cases[] = {
      {"one area", "A1\r\n10\r\n11\r\n12\r\n-1\r\n-2\r\n", {{"A1", {10, 11, 12}, true}}},
      {"lines after the end", "A\n1\n-1\n-2\nB\n2\n-1\n", {{"A", {1}, true}}},
      {"no end mark", "A\n1\n-1\nB\n2\n-1", {{"A", {1}, true}, {"B", {2}, true}}},
      {"the file ends inside an area", "A\n1\n-1\nB\n2", {{"A", {1}, true}, {"B", {2}, false}}},
      {"an area without elements", "E\n-1\nF\n3\n-1\n-2", {{"E", {}, true}, {"F", {3}, true}}},
      {"element lines that are no numbers", "A\nx\n-5\n+5\n4294967296\n4294967295\n 7 \n1.5\n-1\n",
       {{"A", {4294967295u, 7}, true}}},
      {"blanks around lines", "  A 1 \t\n 2\n\t-1  \n -2 \n", {{"A 1", {2}, true}}},
      {"blank lines at the end", "A\n1\n-1\n\n   \n\t\n", {{"A", {1}, true}}},
      {"blank lines inside", "A\n\n1\n-1\n\nB\n-1\n-2\n", {{"A", {1}, true}, {"", {}, true}}},
      {"nothing", "", {}},
      {"blank lines only", "\r\n\r\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAreas(c.text), c.areas) << c.name;
}

}  // namespace areafile_test
