// The client against our scripted fault server: replies without header,
// overlong or endless headers, bad numbers, resets, relocation
// chains and refused relocations, and what reaches a proxy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "http/http_client.h"
#include "http/socket_errors.h"
#include "tests/http/client_recorder.h"
#include "tests/support/child_process.h"
#include "tests/support/event_wait.h"
#include "tests/support/fault_server.h"
#include "tests/support/scratch_dir.h"

namespace kestrix {
namespace {

using test::TClientRecorder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Its routes, in tests/fixtures/scenarios/http_faults.json.
std::string Scenario() {
  return test::ReadWholeFile(KESTRIX_SOURCE_DIR "/tests/fixtures/scenarios/http_faults.json");
}

class HttpFault : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<test::TFaultServer>(Scenario());
    if (!server_->Start()) FAIL() << server_->Error();
  }
  static void TearDownTestSuite() { server_.reset(); }
  std::string Url(const std::string& path) const { return server_->BaseUrl() + path; }
  // The requests the server received during this test.
  std::vector<test::TRecordedRequest> NewRequests() const {
    auto all = server_->Requests();
    return {all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end()};
  }
  void SetUp() override { seen_ = server_->Requests().size(); }

  inline static std::unique_ptr<test::TFaultServer> server_;
  std::size_t seen_ = 0;
  THttpCli client;
  TClientRecorder rec{client};
};

TEST_F(HttpFault, ReplyWithoutHeaderIsTakenAsHtmlBody) {
  ASSERT_TRUE(rec.Get(Url("/nohdr")));
  EXPECT_EQ(client.ContentType(), "text/html");
  EXPECT_EQ(rec.Body, "<html>\r\n<body>no header</body>\n</HTML>\r\n");
  EXPECT_THAT(rec.Events, ElementsAre("HeaderEnd", "DocBegin", "DocData", "DocEnd", "RequestDone"));
  EXPECT_EQ(rec.DoneError, 0);
}

TEST_F(HttpFault, OverlongOrEndlessHeadersEndTheRequest) {
  for (const char* path : {"/longline", "/manylines", "/badlen", "/badstatus"}) {
    TClientRecorder r(client);
    ASSERT_TRUE(r.Get(Url(path))) << path;
    EXPECT_THAT(r.Events, ElementsAre("RequestDone")) << path;
    EXPECT_EQ(r.DoneError, 0) << path;
    EXPECT_EQ(r.StateAtDone, httpReady);
    EXPECT_LE(client.ReceivedHeader().size(), 1001u);
  }
  EXPECT_EQ(client.StatusCode(), 0);  // "/badstatus" never yields a number
}

TEST_F(HttpFault, ResetInMidBodyIsLeftInTheSocketError) {
  ASSERT_TRUE(rec.Get(Url("/reset")));
  EXPECT_EQ(rec.DoneError, 0);
  EXPECT_EQ(client.SocketLastError(), WSAECONNRESET);
  EXPECT_LT(client.ReceivedCount(), client.ContentLength());
}

TEST_F(HttpFault, RelocationChainIsFollowedThroughEveryForm) {
  ASSERT_TRUE(rec.Get(Url("/chain1")));
  EXPECT_EQ(rec.Body, "final");
  EXPECT_EQ(client.StatusCode(), 200);
  EXPECT_THAT(rec.Locations, ElementsAre("http://127.0.0.1/chain2", "http://127.0.0.1/chain3.htm",
                                         "http://127.0.0.1/final"));
  EXPECT_EQ(client.ReceivedHeader().front(), "HTTP/1.0 301 Moved");  // lines accumulate
  auto requests = NewRequests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[3].RequestLine, "GET /final HTTP/1.0");
  EXPECT_THAT(rec.Events, ElementsAre("HeaderEnd", "LocationChange", "HeaderEnd", "LocationChange",
                                      "HeaderEnd", "LocationChange", "HeaderEnd", "DocBegin",
                                      "DocData", "DocEnd", "RequestDone"));
}

TEST_F(HttpFault, AbortFromLocationChangeEndsTheRequestOnce) {
  // What a worker does when a request relocates once too often.
  client.OnLocationChange = [&](THttpCli& c) {
    rec.Events.push_back("LocationChange");
    c.Abort();
  };
  ASSERT_TRUE(rec.Get(Url("/chain1")));
  test::RunFor(200);
  EXPECT_THAT(rec.Events, ElementsAre("HeaderEnd", "LocationChange", "RequestDone"));
  EXPECT_EQ(rec.DoneError, 3);
  EXPECT_EQ(client.State(), httpReady);
  EXPECT_EQ(NewRequests().size(), 1u);
}

TEST_F(HttpFault, CredentialsStayWithTheirHost) {
  std::string port = std::to_string(server_->Port());
  ASSERT_TRUE(rec.Get("http://joe:secret@127.0.0.1:" + port + "/auth"));
  ASSERT_TRUE(rec.Get("http://127.0.0.1:" + port + "/sameauth"));
  auto r = NewRequests();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].Header("Authorization"), "Basic am9lOnNlY3JldA==");
  // A port other than 80 goes into the Host header, so that relocations a
  // server builds from it keep the port.
  EXPECT_EQ(r[1].Header("Host"), "localhost:" + port);
  EXPECT_EQ(r[0].Header("Host"), "127.0.0.1:" + port);
  EXPECT_FALSE(r[1].HasHeader("Authorization"));
  // Later requests to the URL's own host keep them, also after a relocation.
  EXPECT_EQ(r[2].Header("Authorization"), "Basic am9lOnNlY3JldA==");
  EXPECT_EQ(r[3].Header("Authorization"), "Basic am9lOnNlY3JldA==");
  EXPECT_EQ(client.Username, "joe");
}

TEST_F(HttpFault, RelocationToOtherSchemesIsNotFollowed) {
  for (const char* path : {"/js", "/ftp"}) {
    TClientRecorder r(client);
    ASSERT_TRUE(r.Get(Url(path)));
    EXPECT_THAT(r.Events, ElementsAre("RequestDone")) << path;
    EXPECT_THAT(client.ReasonPhrase(), HasSubstr("Relocation not followed: ")) << path;
    EXPECT_EQ(r.DoneError, 0);
  }
  EXPECT_EQ(NewRequests().size(), 2u);
}

TEST_F(HttpFault, NothingFromAReplyCanSplitTheNextRequest) {
  ASSERT_TRUE(rec.Get(Url("/crloc")));
  auto r = NewRequests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].RequestLine, "GET /a%0DX-Injected:%201 HTTP/1.0");
  EXPECT_FALSE(r[1].HasHeader("X-Injected"));

  TClientRecorder bad(client);
  ASSERT_TRUE(bad.Get(Url("/badhostloc")));
  EXPECT_EQ(bad.DoneError, WSAHOST_NOT_FOUND);
  EXPECT_EQ(client.StatusCode(), 404);
  EXPECT_THAT(client.ReasonPhrase(), HasSubstr("invalid host name"));
  EXPECT_EQ(NewRequests().size(), 3u);  // the bad host itself is never asked
}

TEST_F(HttpFault, ProxyGetsAbsoluteTargetsAndItsOwnCredentials) {
  client.Proxy = "127.0.0.1";
  client.ProxyPort = std::to_string(server_->Port());
  client.ProxyUsername = "px";
  client.ProxyPassword = "pw";
  ASSERT_TRUE(rec.Get("http://target.example:81/x"));
  EXPECT_EQ(rec.Body, "via proxy");
  client.Proxy = "127.0.0.1:" + std::to_string(server_->Port());
  client.ProxyPort = "1";
  ASSERT_TRUE(rec.Get("http://target.example/r"));
  EXPECT_EQ(rec.Locations.back(), "http://target.example/x2");
  auto r = NewRequests();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].RequestLine, "GET http://target.example:81/x HTTP/1.0");
  EXPECT_EQ(r[0].Header("Host"), "target.example:81");
  EXPECT_EQ(r[2].Header("Host"), "target.example");
  EXPECT_EQ(r[0].Header("Proxy-Authorization"), "Basic cHg6cHc=");
  EXPECT_FALSE(r[0].HasHeader("Authorization"));
  EXPECT_EQ(r[2].RequestLine, "GET http://target.example/x2 HTTP/1.0");
  EXPECT_EQ(r[2].Header("Proxy-Authorization"), "Basic cHg6cHc=");
}

TEST_F(HttpFault, RequestHeaderOrderAndOneShotRange) {
  client.Sender = "me@here";
  client.Reference = "http://ref/";
  client.NoCache = true;
  client.ModifiedSince = 38691 + (13 * 3600 + 22 * 60 + 3) / 86400.0;
  client.Cookie = "a=b";
  client.Username = "u";
  client.Password = "p";
  client.ContentRangeBegin = "100";
  client.OnCommand = [](THttpCli&, std::string& cmd) {
    if (cmd.rfind("Cookie:", 0) == 0) cmd += "; c=d";
  };
  ASSERT_TRUE(rec.Get(Url("/page")));
  EXPECT_EQ(client.ContentRangeBegin, "");
  ASSERT_TRUE(rec.Get(Url("/page")));
  auto r = NewRequests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].RequestLine, "GET /page HTTP/1.0");
  std::vector<std::string> names;
  for (const auto& h : r[0].Headers) names.push_back(h.first);
  EXPECT_THAT(names, ElementsAre("From", "Accept", "Referer", "User-Agent", "Host", "Pragma",
                                 "If-Modified-Since", "Authorization", "Cookie", "Range"));
  EXPECT_EQ(r[0].Header("If-Modified-Since"), "Mon, 05 Dec 2005 13:22:03 GMT");
  EXPECT_EQ(r[0].Header("Range"), "bytes=100-");
  EXPECT_EQ(r[0].Header("Cookie"), "a=b; c=d");
  EXPECT_EQ(r[0].Header("User-Agent"), "Mozilla/3.0 (compatible)");
  EXPECT_FALSE(r[1].HasHeader("Range"));
}

TEST_F(HttpFault, PostSendsTheWholeStreamInPiecesAndItsTypeAgainWhenRelocated) {
  std::string body(20000, 'q');
  TMemoryInStream stream(body);
  client.SendStream = &stream;
  int pieces = 0;
  client.OnSendData = [&](THttpCli&, const char*, int) { ++pieces; };
  client.ContentTypePost = "multipart/form-data; boundary=z";
  client.URL = Url("/postmove");
  client.PostAsync();
  ASSERT_TRUE(rec.WaitDone());
  EXPECT_EQ(rec.Body, "posted");
  EXPECT_EQ(pieces, 6);  // 8193 + 8193 + 3614 to each
  auto r = NewRequests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].RequestLine, "POST /postmove HTTP/1.0");
  EXPECT_EQ(r[1].RequestLine, "POST /post HTTP/1.0");
  for (const auto& request : r) {
    EXPECT_EQ(request.Header("Content-Type"), "multipart/form-data; boundary=z");
    EXPECT_EQ(request.Header("Content-Length"), "20000");
    EXPECT_TRUE(request.Body == body);
  }
}

}  // namespace
}  // namespace kestrix
