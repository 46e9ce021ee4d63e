#include "core/url_split.h"

#include <gtest/gtest.h>

#include "core/job_url.h"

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

// The stored form (empty without a host) and the form a job starts from.
TEST(JobUrl, StoredAndStartingForms) {
  const struct {
    const char* in;
    const char* stored;
    const char* starting;
  } cases[] = {
      {"example.org", "http://example.org/", "http://example.org/"},
      {"http://user:pw@example.org:8080/a b.html?x=1", "http://example.org:8080/a b.html?x=1",
       "http://example.org:8080/a%20b.html?x=1"},
      {"ftp://files.example.org/pub/", "ftp://files.example.org/pub/",
       "ftp://files.example.org/pub/"},
      {"", "", "http:///"},
      {"http:///nohost", "", "http:///nohost"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormaliseJobUrl(c.in), c.stored) << c.in;
    EXPECT_EQ(StartingUrl(c.in), c.starting) << c.in;
  }
}

}  // namespace
}  // namespace kestrix
