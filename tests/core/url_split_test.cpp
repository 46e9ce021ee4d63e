#include "core/url_split.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

TEST(SplitUrl, CutsIntoSixParts) {
  const struct {
    const char* url;
    TUrlParts want;
  } cases[] = {
      {"", {}},
      {"http://joe:secret@example.com:8080/a/b.htm?x=1",
       {"http", "joe", "secret", "example.com", "8080", "/a/b.htm?x=1"}},
      {"/a/b.htm", {"http", "", "", "", "", "/a/b.htm"}},
      {"page.htm", {"", "", "", "page.htm", "", ""}},
      {"mailto:joe@example.com", {"mailto", "joe", "", "example.com", "", ""}},
      {"//h/x", {"http", "", "", "", "", "/h/x"}},
      {"http:/x", {"http", "", "", "", "", "/x"}},
      {"http:x/y", {"http", "", "", "", "", "/y"}},
      {"h:81/p", {"", "", "", "h", "81", "/p"}},
      {"http://h", {"http", "", "", "h", "", ""}},
      {"ftp://u@h/", {"ftp", "u", "", "h", "", "/"}},
      // A colon before the last "@" belongs to the user part, not the port.
      {"http://a:b@h/x", {"http", "a", "b", "h", "", "/x"}},
      {"HTTP:/Up", {"http", "", "", "", "", "/Up"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitUrl(c.url), c.want) << c.url;
}

TEST(LastPosOf, FindsRightmostOneBased) {
  EXPECT_EQ(LastPosOf(":", "a:b:c"), 4u);
  EXPECT_EQ(LastPosOf("ab", "abcab"), 4u);
  EXPECT_EQ(LastPosOf("@", "abc"), 0u);
  EXPECT_EQ(LastPosOf("", "abc"), 0u);
  EXPECT_EQ(LastPosOf("abcd", "abc"), 0u);
}

}  // namespace
}  // namespace kestrix
