// The client against our scripted fault server: broken replies, relocations,
// proxies, request headers; HTTP/1.1 framing and codings, and the tap.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "http/http_client.h"
#include "http/socket_errors.h"
#include "tests/http/client_recorder.h"
#include "tests/http/coded_bodies.h"
#include "tests/support/event_wait.h"
#include "tests/support/scratch_dir.h"

namespace kestrix {
namespace {

using test::TClientRecorder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::string& Page() {
  static const std::string page = test::SampleText(3000);
  return page;
}

std::string WithLength(const std::string& head, const std::string& body) {
  return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Every reply exactly as the server sends it; those without a close keep
// the connection.
const std::map<std::string, std::pair<std::string, bool>>& Replies() {
  static const auto replies = [] {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunked = ok + "Transfer-Encoding: chunked\r\n";
    const std::string gzip = test::Deflated(Page(), 31);
    std::string corrupt = gzip;
    std::fill(corrupt.begin() + 20, corrupt.begin() + 220, 'x');
    return std::map<std::string, std::pair<std::string, bool>>{
        {"/chunked", {chunked + "\r\n" + test::Chunked(Page(), 1000), true}},
        {"/gzip", {WithLength(ok + "Content-Encoding: gzip\r\n", gzip), true}},
        {"/deflate",
         {chunked + "Content-Encoding: deflate\r\n\r\n" +
              test::Chunked(test::Deflated(Page(), 15), 777),
          true}},
        {"/br", {WithLength(ok + "Content-Encoding: br\r\n", test::Brotli(Page())), true}},
        {"/interim",
         {"HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n" + WithLength(ok, "ok"), true}},
        {"/missing", {WithLength("HTTP/1.1 404 Not Found\r\n", "not found"), true}},
        {"/busy",
         {"HTTP/1.1 503 Service Unavailable\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
          "Retry-After: Sun, 06 Nov 1994 08:50:07 GMT\r\nTransfer-Encoding: chunked\r\n\r\n"
          "4\r\nbusy\r\n0\r\n\r\n",
          true}},
        {"/same",
         {"HTTP/1.1 304 Not Modified\r\nETag: W/\"v1\"\r\n"
          "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n",
          true}},
        {"/moved", {WithLength("HTTP/1.1 302 Found\r\nLocation: /gzip\r\n", ""), true}},
        {"/head", {ok + "Content-Length: 1234\r\n\r\n", true}},  // an answer to HEAD
        {"/badsize", {chunked + "\r\nzz\r\nabc\r\n0\r\n\r\n", false}},
        {"/corrupt", {WithLength(ok + "Content-Encoding: gzip\r\n", corrupt), false}},
        {"/cutchunks", {chunked + "\r\n" + test::Chunked(Page(), 1000).substr(0, 5000), false}},
        {"/cutlength", {ok + "Content-Length: 100\r\n\r\npartial", false}},
    };
  }();
  return replies;
}

// Its routes: tests/fixtures/scenarios/http_faults.json, then Replies().
struct HttpFault : test::TScriptedSuite<HttpFault> {
  static std::string Scenario() {
    std::string routes =
        test::ReadWholeFile(KESTRIX_SOURCE_DIR "/tests/fixtures/scenarios/http_faults.json");
    routes.erase(routes.rfind("}}"));
    for (const auto& [path, reply] : Replies()) {
      routes += ",\n\"" + path + "\": [" + test::SendStep(reply.first) +
                (reply.second ? R"(, {"keep": true}])" : "]");
    }
    return routes + "}}";
  }
  TClientRecorder rec{client};
};

TEST_F(HttpFault, ReplyWithoutHeaderIsTakenAsHtmlBody) {
  ASSERT_TRUE(rec.Get(Url("/nohdr")));
  EXPECT_EQ(client.ContentType(), "text/html");
  EXPECT_EQ(rec.Body, "<html>\r\n<body>no header</body>\n</HTML>\r\n");
  EXPECT_THAT(rec.Events, ElementsAre("HeaderEnd", "DocBegin", "DocData", "DocEnd", "RequestDone"));
  EXPECT_EQ(rec.DoneError, 0);
}

// Headers too long or endless, and relocations to other schemes.
TEST_F(HttpFault, RepliesThatEndTheRequestBeforeItsBody) {
  for (const std::string path :
       {"/longline", "/manylines", "/badlen", "/badstatus", "/js", "/ftp"}) {
    SCOPED_TRACE(path);
    TClientRecorder r(client);
    ASSERT_TRUE(r.Get(Url(path)));
    EXPECT_THAT(r.Events, ElementsAre("RequestDone"));
    EXPECT_EQ(r.DoneError, 0);
    EXPECT_EQ(r.StateAtDone, httpReady);
    EXPECT_LE(client.ReceivedHeader().size(), 1001u);
    if (path == "/badstatus") {
      EXPECT_EQ(client.StatusCode(), 0);  // never a number
    } else if (path == "/js" || path == "/ftp") {
      EXPECT_THAT(client.ReasonPhrase(), HasSubstr("Relocation not followed: "));
    }
  }
  EXPECT_EQ(NewRequests().size(), 6u);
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
  // A port other than 80 goes into Host, for relocations built from it.
  EXPECT_EQ(r[1].Header("Host"), "localhost:" + port);
  EXPECT_EQ(r[0].Header("Host"), "127.0.0.1:" + port);
  EXPECT_FALSE(r[1].HasHeader("Authorization"));
  // Later requests to the URL's own host keep them, also after a relocation.
  EXPECT_EQ(r[2].Header("Authorization"), "Basic am9lOnNlY3JldA==");
  EXPECT_EQ(r[3].Header("Authorization"), "Basic am9lOnNlY3JldA==");
  EXPECT_EQ(client.Username, "joe");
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

TEST_F(HttpFault, KeptConnectionCarriesFramedAndCodedReplies) {
  client.HttpVersion = http11;
  client.KeepAlive = true;
  client.AcceptCompression = true;
  const struct {
    const char* path;
    int status;
    std::string body;
  } steps[] = {
      {"/chunked", 200, Page()}, {"/gzip", 200, Page()},  {"/deflate", 200, Page()},
      {"/br", 200, Page()},      {"/interim", 200, "ok"}, {"/missing", 404, ""},
      {"/busy", 503, ""},        {"/same", 304, ""},      {"/gzip", 200, Page()},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.path);
    TClientRecorder r(client);
    ASSERT_TRUE(r.Get(Url(step.path)));
    EXPECT_EQ(r.DoneError, 0) << client.ReasonPhrase();
    EXPECT_EQ(client.StatusCode(), step.status);
    EXPECT_TRUE(r.Body == step.body) << r.Body.size();
    EXPECT_EQ(client.DecodedCount(), static_cast<std::int64_t>(step.body.size()));
    if (step.status >= 400) {
      EXPECT_THAT(r.Events, ElementsAre("RequestDone"));
    } else if (step.status == 304) {
      EXPECT_THAT(r.Events, ElementsAre("HeaderEnd", "RequestDone"));
      EXPECT_EQ(client.ETag(), "W/\"v1\"");
      EXPECT_DOUBLE_EQ(client.LastModified(), 34644 + (8 * 3600 + 49 * 60 + 37) / 86400.0);
    }
    if (step.status == 503) {
      EXPECT_EQ(client.RetryAfter(), 30);  // its date against the reply's own clock
    }
  }
  // The two counts of the last body.
  EXPECT_EQ(client.ContentEncoding(), "gzip");
  EXPECT_EQ(client.ReceivedCount(), static_cast<std::int64_t>(test::Deflated(Page(), 31).size()));

  const auto requests = NewRequests();
  ASSERT_EQ(requests.size(), std::size(steps));
  for (const auto& request : requests) {
    SCOPED_TRACE(request.RequestLine);
    EXPECT_THAT(request.RequestLine, ::testing::EndsWith(" HTTP/1.1"));
    EXPECT_FALSE(request.HasHeader("Connection"));  // kept is what HTTP/1.1 means
    EXPECT_EQ(request.Header("Accept-Encoding"), "gzip, deflate, br");
    EXPECT_EQ(request.Connection, requests.front().Connection);
  }
}

TEST_F(HttpFault, RepliesThatCannotBeFramedOrDecodedFailWithTheirReason) {
  client.DecodeBody = true;  // an HTTP/1.0 request: what comes is decoded all the same
  const struct {
    const char* path;
    int code;
    const char* why;
  } cases[] = {
      {"/badsize", kErrUnframedReply, "a chunk size is not a hexadecimal number"},
      {"/corrupt", kErrUndecodableBody, "the compressed body is corrupt"},
      {"/cutchunks", kErrShortBody, "the chunked body ended before its last chunk"},
      {"/cutlength", kErrShortBody, "7 of 100 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TClientRecorder r(client);
    ASSERT_TRUE(r.Get(Url(c.path)));
    EXPECT_EQ(r.DoneError, c.code);
    EXPECT_EQ(client.ReasonPhrase(), WSocketErrorText(c.code) + ": " + c.why);
    EXPECT_EQ(r.StateAtDone, httpReady);
  }
  TClientRecorder good(client);
  ASSERT_TRUE(good.Get(Url("/gzip")));
  EXPECT_EQ(good.DoneError, 0);
  EXPECT_TRUE(good.Body == Page());
  const auto requests = NewRequests();
  ASSERT_EQ(requests.size(), std::size(cases) + 1);
  EXPECT_FALSE(requests.back().HasHeader("Accept-Encoding"));  // decoded, not asked for
}

TEST_F(HttpFault, RequestsAskForWhatTheSettingsSay) {
  client.HttpVersion = http11;
  client.AcceptCompression = true;
  client.IfNoneMatch = "\"v1\"";
  client.ContentRangeBegin = "5";
  ASSERT_TRUE(rec.Get(Url("/same")));
  client.IfNoneMatch = "\"v1\"\rX-Injected: 1";
  ASSERT_TRUE(rec.Get(Url("/gzip")));
  EXPECT_TRUE(rec.Body == Page());

  client.KeepAlive = true;  // HEAD, then a GET on the connection it kept
  client.URL = Url("/head");
  client.HeadAsync();
  ASSERT_TRUE(rec.WaitDone());
  EXPECT_EQ(client.StatusCode(), 200);
  EXPECT_EQ(client.ContentLength(), 1234);
  EXPECT_EQ(client.DecodedCount(), 0);
  ASSERT_TRUE(rec.Get(Url("/chunked")));

  ASSERT_TRUE(rec.Get(Url("/moved")));
  EXPECT_EQ(client.TargetUrl(), Url("/gzip"));  // the port kept, unlike Location
  EXPECT_EQ(client.Location(), "http://127.0.0.1/gzip");

  const auto q = NewRequests();
  ASSERT_EQ(q.size(), 6u);
  EXPECT_EQ(q[0].Header("Range"), "bytes=5-");
  EXPECT_FALSE(q[0].HasHeader("Accept-Encoding"));  // a part of a coded body is no use
  EXPECT_EQ(q[0].Header("If-None-Match"), "\"v1\"");
  EXPECT_EQ(q[1].Header("Accept-Encoding"), "gzip, deflate, br");
  EXPECT_FALSE(q[1].HasHeader("If-None-Match"));
  EXPECT_FALSE(q[1].HasHeader("X-Injected"));
  for (std::size_t i : {0u, 1u}) EXPECT_EQ(q[i].Header("Connection"), "close") << i;
  EXPECT_EQ(q[2].RequestLine, "HEAD /head HTTP/1.1");
  EXPECT_EQ(q[2].Connection, q[3].Connection);
  EXPECT_EQ(q[5].RequestLine, "GET /gzip HTTP/1.1");
}

struct TTapRecorder : TExchangeTap {
  struct TExchange {
    std::string Url, Peer, Request, Reply, Why;
    TExchangeEnd End = TExchangeEnd::CutOther;
    int Ends = 0;
  };
  void ExchangeBegin(const std::string& url, const std::string& peer) override {
    Exchanges.push_back({url, peer, {}, {}, {}});
  }
  void RequestData(const char* data, std::size_t size) override {
    Exchanges.back().Request.append(data, size);
  }
  void ReplyData(const char* data, std::size_t size) override {
    Exchanges.back().Reply.append(data, size);
  }
  void ExchangeEnd(TExchangeEnd end, const std::string& why) override {
    Exchanges.back().End = end;
    Exchanges.back().Why = why;
    ++Exchanges.back().Ends;
  }
  std::vector<TExchange> Exchanges;
};

TEST_F(HttpFault, TapSeesEveryExchangeAsItWentOverTheWire) {
  TTapRecorder tap;
  client.Tap = &tap;
  client.HttpVersion = http11;
  client.KeepAlive = true;
  client.AcceptCompression = true;
  for (const char* path : {"/deflate", "/moved", "/cutlength"}) ASSERT_TRUE(rec.Get(Url(path)));
  TMemoryInStream form("a=1");
  client.SendStream = &form;
  client.URL = Url("/gzip");
  client.PostAsync();
  ASSERT_TRUE(rec.WaitDone());

  const struct {
    const char* path;
    TExchangeEnd end;
    const char* why;
  } expected[] = {
      {"/deflate", TExchangeEnd::Complete, ""},
      {"/moved", TExchangeEnd::Complete, ""},
      {"/gzip", TExchangeEnd::Complete, ""},
      {"/cutlength", TExchangeEnd::CutDisconnect,
       "Connection closed before the body ended: 7 of 100 bytes"},
      {"/gzip", TExchangeEnd::Complete, ""},
  };
  const auto requests = NewRequests();
  ASSERT_EQ(tap.Exchanges.size(), std::size(expected));
  ASSERT_EQ(requests.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].path);
    const auto& x = tap.Exchanges[i];
    EXPECT_EQ(x.Url, Url(expected[i].path));
    EXPECT_EQ(x.Peer, "127.0.0.1");
    EXPECT_TRUE(x.Reply == Replies().at(expected[i].path).first) << x.Reply.size();
    EXPECT_EQ(x.End, expected[i].end);
    EXPECT_EQ(x.Why, expected[i].why);
    EXPECT_EQ(x.Ends, 1);
    // The request as the server read it, byte for byte.
    std::string sent = requests[i].RequestLine + "\r\n";
    for (const auto& [name, value] : requests[i].Headers) sent += name + ": " + value + "\r\n";
    EXPECT_EQ(x.Request, sent + "\r\n" + requests[i].Body);
  }
  EXPECT_EQ(requests.back().Body, "a=1");
}

}  // namespace
}  // namespace kestrix
