#include "http/url_split.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

struct SplitCase {
  const char* url;
  TUrlParts want;
};

class SplitUrlTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitUrlTable, CutsIntoSixParts) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(SplitUrl(c.url), c.want) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitUrlTable,
    ::testing::Values(
        SplitCase{"", {}},
        SplitCase{"http://joe:secret@example.com:8080/a/b.htm?x=1",
                  {"http", "joe", "secret", "example.com", "8080", "/a/b.htm?x=1"}},
        SplitCase{"/a/b.htm", {"http", "", "", "", "", "/a/b.htm"}},
        SplitCase{"page.htm", {"", "", "", "page.htm", "", ""}},
        SplitCase{"mailto:joe@example.com", {"mailto", "joe", "", "example.com", "", ""}},
        SplitCase{"//h/x", {"http", "", "", "", "", "/h/x"}},
        SplitCase{"http:/x", {"http", "", "", "", "", "/x"}},
        SplitCase{"http:x/y", {"http", "", "", "", "", "/y"}},
        SplitCase{"h:81/p", {"", "", "", "h", "81", "/p"}},
        SplitCase{"http://h", {"http", "", "", "h", "", ""}},
        SplitCase{"ftp://u@h/", {"ftp", "u", "", "h", "", "/"}},
        // A colon before the last "@" belongs to the user part, not the port.
        SplitCase{"http://a:b@h/x", {"http", "a", "b", "h", "", "/x"}},
        SplitCase{"HTTP:/Up", {"http", "", "", "", "", "/Up"}}));

TEST(LastPosOf, FindsRightmostOneBased) {
  EXPECT_EQ(LastPosOf(":", "a:b:c"), 4u);
  EXPECT_EQ(LastPosOf("ab", "abcab"), 4u);
  EXPECT_EQ(LastPosOf("@", "abc"), 0u);
  EXPECT_EQ(LastPosOf("", "abc"), 0u);
  EXPECT_EQ(LastPosOf("abcd", "abc"), 0u);
}

}  // namespace
}  // namespace kestrix
