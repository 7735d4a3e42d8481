// SPDX-License-Identifier: Apache-2.0
#include "update/update.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "test_http_server.h"
#include "test_support.h"
#include "toolkit/locks.h"
#include "update/thread_connection_host.h"

namespace xiti {
namespace {

using testing::G;
using testing::Hold;
using testing::HttpResponse;
using testing::PackageBytes;
using testing::Pause;
using testing::ReleasePage;
using testing::ScriptedServer;
using testing::Send;
using testing::SendRepeated;
using testing::ServerScript;
using testing::Silent;
using testing::ZipResponse;

// Cuts bytes into pieces of n with a pause after each.
ServerScript InPieces(const std::string& bytes, size_t n) {
  // Appends pieces until the whole string is consumed. For example, 20 bytes with n = 7 become
  // sends of 7, 7 and 6 bytes, and each send is followed by Pause(2); the last piece is simply
  // shorter.
  ServerScript script;
  for (size_t i = 0; i < bytes.size(); i += n) {
    script.push_back(Send(bytes.substr(i, n)));
    script.push_back(Pause(2));
  }
  return script;
}

// Each test runs in its own temporary folder. The desktop is a folder "desk" inside it, and the
// release page and the package come from a scripted local server. Updates run on task_, with
// results reported through on_end.
class UpdateTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The page reader follows the environment's proxies, so both spellings are set so that
    // requests to the loopback server are never sent through a proxy.
    setenv("no_proxy", "*", 1);
    setenv("NO_PROXY", "*", 1);
    // The desktop folder must exist, because the package goes to the desktop only when that folder
    // is an existing folder.
    ASSERT_EQ(mkdir(Path("desk").c_str(), 0755), 0);
    desktop_.SetSpecialFolder(Folder::kDesktop, GbkPath("desk") + "/");
    // The path is the one the request checks in ReleasePageOutcomes expect.
    settings_.release_url = server_.Url("/soft/46461.html");
    // These are shorter than the defaults of 30, 15 and 60 seconds, so a stuck step fails sooner.
    settings_.page_timeout_ms = 10000;
    settings_.connect_timeout_ms = 10000;
    settings_.idle_timeout_ms = 10000;
  }

  void TearDown() override {
    // The server is released first so that a script parked on Hold can finish. Then the task is
    // joined, and FinishUpdate frees the update flag in case a failed assertion left it claimed.
    server_.Release();
    if (task_.joinable()) task_.join();
    FinishUpdate();
    TempFolderTest::TearDown();
  }

  // One click's update, from the click to its end. Checks that the update
  // is free again afterwards.
  UpdateResult RunUpdate() {
    // This must succeed: any earlier update in the test has to be free by now.
    EXPECT_TRUE(BeginUpdateClick());
    std::future<UpdateResult> done = StartUpdate();
    return WaitForEnd(done);
  }

  std::future<UpdateResult> StartUpdate() {
    // The promise is shared because on_end is a copyable std::function and a promise cannot be
    // copied. on_end may also run on the connection's thread after the task has returned.
    auto promise = std::make_shared<std::promise<UpdateResult>>();
    std::future<UpdateResult> done = promise->get_future();
    // The thread keeps its own copy, because CheckForUpdate holds only a reference and tests
    // change settings_ between cases.
    UpdateSettings settings = settings_;
    settings.on_end = [promise](const UpdateResult& r) { promise->set_value(r); };
    // This thread stands in for the background task that the click's caller would start.
    task_ = std::thread([this, settings] { CheckForUpdate(fields_, desktop_, host_, settings); });
    return done;
  }

  UpdateResult WaitForEnd(std::future<UpdateResult>& done) {
    // A bound against a hang, not a measure of speed.
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      // The test aborts instead of failing, because the task_.join() that follows would otherwise
      // block forever.
      std::fprintf(stderr, "the update never ended\n");
      std::abort();
    }
    // on_end has already run, so the task has ended or is about to; joining here keeps task_
    // reusable for the next case.
    task_.join();
    const UpdateResult result = done.get();
    // on_end is documented to run only after the update is free, so a fresh click must succeed.
    // Note that this click also creates a new lock object.
    EXPECT_FALSE(UpdateRunning());
    EXPECT_TRUE(BeginUpdateClick());  // free again
    FinishUpdate();
    return result;
  }

  // Queues the page whose download link is link. Tests that download queue the package script
  // right after it, for the second request.
  void ServeReleasePage(const std::string& link) { server_.Serve({Send(ReleasePage(link))}); }

  // The file name carries version 1.3, and LatestVersion reports "1.3" after these downloads.
  std::string PackageUrl() { return server_.Url("/d/pkg_v1.3.zip"); }
  std::string DownloadRequest(const std::string& link) {
    // The link names the server's port, and so does the Referer.
    return "GET " + link + " HTTP/1.0\r\nAccept: *.*, */*\r\n" +
           "User-Agent: Tavrin Software Downloader\r\nReferer: 127.0.0.1:" +
           std::to_string(server_.port()) + "\r\n\r\n";
  }

  // The names are sorted so that comparisons do not depend on directory order.
  std::vector<std::string> DeskFiles() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Path("desk"))) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // What the desktop was asked for since the last Mark.
  void Mark() {
    // Remembers the current counts, so Messages and Opened return only what the current case
    // caused, not earlier loop iterations.
    messages_seen_ = desktop_.messages().size();
    opened_seen_ = desktop_.opened().size();
  }
  std::vector<testing::FakeDesktop::Message> Messages() {
    auto all = desktop_.messages();
    return {all.begin() + static_cast<ptrdiff_t>(messages_seen_), all.end()};
  }
  std::vector<Text> Opened() {
    auto all = desktop_.opened();
    return {all.begin() + static_cast<ptrdiff_t>(opened_seen_), all.end()};
  }

  // Requires exactly one message since Mark. A failing ASSERT returns from this helper only, not
  // from the test.
  void ExpectOneMessage(const char* text, int style, const char* title) {
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, G(text));
    EXPECT_EQ(messages[0].style, style);
    EXPECT_EQ(messages[0].title, G(title));
  }

  // The no-network message: what happened, then what the teacher can do.
  Text NoLinkText() const {
    // This uses release_url as configured. In ReleasePageOutcomes that includes "#top", even
    // though the request itself drops it.
    return G("获得地址连接失败，可能已经被阻止！\n请检查网络连接后再试，或到发布页下载新版本：") +
           settings_.release_url;
  }

  // A failed download's message: "软件升级失败。" and why; reason, when
  // given, is that why.
  void ExpectFailedDownload(const UpdateResult& r, const char* reason = nullptr) {
    // Failed downloads use style 64, while the check's own outcomes use 4160.
    EXPECT_EQ(r.outcome, UpdateOutcome::kDownloadFailed);
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    const Text failed = G("软件升级失败。");
    EXPECT_EQ(messages[0].text.substr(0, failed.size()), failed);
    EXPECT_GT(messages[0].text.size(), failed.size()) << "no reason given";
    if (reason) {
      EXPECT_EQ(messages[0].text, failed + G(reason));
    }
    EXPECT_EQ(messages[0].style, 64);
    EXPECT_EQ(messages[0].title, G("软件升级"));
    // A failure leaves no file on the desktop, opens nothing and leaves the window's title as it
    // was.
    EXPECT_TRUE(DeskFiles().empty());
    EXPECT_TRUE(Opened().empty());
    EXPECT_EQ(fields_.GetFieldText(field::MainWindow), InitialFieldText(field::MainWindow));
  }

  testing::MemoryFields fields_;
  testing::FakeDesktop desktop_;
  ScriptedServer server_;
  UpdateSettings settings_;
  // Delivers the download's data on its own thread; for download endings, on_end runs there.
  ThreadConnectionHost host_;
  std::thread task_;
  size_t messages_seen_ = 0;
  size_t opened_seen_ = 0;
};

// Each case is a complete update whose page either links to no newer version or has no usable
// link, so nothing is downloaded.
TEST_F(UpdateTest, ReleasePageOutcomes) {
  struct Case {
    std::string response;
    UpdateOutcome outcome;
    const char* message;
    const char* title;
  };
  const Case cases[] = {
      {ReleasePage("http://h/pkg_v1.2.zip"), UpdateOutcome::kUpToDate,
       "您现在用的版本已经是最新的！", "软件升级"},
      {ReleasePage("http://h/pkg_v1.1.zip"), UpdateOutcome::kUpToDate,
       "您现在用的版本已经是最新的！", "软件升级"},
      {ReleasePage("http://h/pkg_V1.10.ZIP"), UpdateOutcome::kUpToDate,
       "您现在用的版本已经是最新的！", "软件升级"},
      // The status is not looked at: an error page's body is read like any.
      {"HTTP/1.0 404 Not Found\r\n\r\n" + ReleasePage("http://h/pkg_v1.2.zip").substr(28),
       UpdateOutcome::kUpToDate, "您现在用的版本已经是最新的！", "软件升级"},
      {HttpResponse("200 OK", "<html>moved elsewhere</html>"), UpdateOutcome::kNoLink, nullptr,
       "软件升级"},
      {HttpResponse("200 OK", ""), UpdateOutcome::kNoLink, nullptr, "软件升级"},
  };
  // The "#top" fragment must not reach the server: the request check below expects the bare path.
  settings_.release_url += "#top";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.response);
    Mark();
    // One script is queued per case, since each case makes a single page request.
    server_.Serve({Send(c.response)});
    const UpdateResult r = RunUpdate();
    EXPECT_EQ(r.outcome, c.outcome);
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, c.message ? G(c.message) : NoLinkText());
    // Every outcome of the check itself, including kNoLink, uses style 4160.
    EXPECT_EQ(messages[0].style, 4160);
    EXPECT_EQ(messages[0].title, G(c.title));
  }
  EXPECT_EQ(LatestVersion(), "1.2");  // the last page with a link
  // Every page request: HTTP/1.0, the agent, no cache, the "#" part cut off.
  const auto requests = server_.Requests();
  // Exactly one request per case, so a failed or empty page is never retried.
  ASSERT_EQ(requests.size(), std::size(cases));
  for (const std::string& request : requests) {
    // rfind with position 0 is a starts-with test.
    EXPECT_EQ(request.rfind("GET /soft/46461.html HTTP/1.0\r\n", 0), 0u) << request;
    for (const char* line :
         {"\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n",
          "\r\nAccept: */*\r\n", "\r\nCache-Control: no-cache\r\n", "\r\nPragma: no-cache\r\n"}) {
      EXPECT_NE(request.find(line), std::string::npos) << line << request;
    }
  }
  EXPECT_TRUE(DeskFiles().empty());
}

TEST_F(UpdateTest, NoServerOrASilentOneGivesTheNoLinkMessage) {
  // The silent server sends a status line and nothing more, so the 300 ms page limit expires and
  // the read gives an empty page. The refused port gives nothing to read at all. Both lead to
  // kNoLink.
  for (const bool silent : {true, false}) {
    Mark();
    if (silent) {
      server_.Serve({Send("HTTP/1.0 200 OK\r\n"), Silent()});
      settings_.page_timeout_ms = 300;
    } else {
      settings_.release_url =
          "http://127.0.0.1:" + std::to_string(ScriptedServer::RefusedPort()) + "/soft/46461.html";
    }
    const UpdateResult r = RunUpdate();
    EXPECT_EQ(r.outcome, UpdateOutcome::kNoLink) << silent;
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, NoLinkText());
    EXPECT_EQ(messages[0].style, 4160);
    EXPECT_EQ(messages[0].title, G("软件升级"));
  }
  // The refused port never reaches the scripted server, so only the silent pass is counted.
  EXPECT_EQ(server_.Requests().size(), 1u);  // the silent one
}

TEST_F(UpdateTest, DownloadsSavedByteForByte) {
  const std::string package = PackageBytes(150 * 1024);
  const std::string whole = ZipResponse(package);
  // header_end is the offset of the body's first byte, just past the blank line.
  const size_t header_end = whole.find("\r\n\r\n") + 4;
  // A body that holds what looks like a header.
  const std::string tricky =
      "PK Content-Type: text/html\r\n\r\nnot a header " + package.substr(0, 999);
  const std::string tricky_whole = ZipResponse(tricky);
  const size_t tricky_header_end = tricky_whole.find("\r\n\r\n") + 4;

  struct Case {
    const char* name;
    ServerScript script;
    std::string body;
  };
  std::vector<Case> cases;
  cases.push_back({"one chunk", {Send(whole)}, package});
  // Pieces of 20 and 25 bytes end before the header does, so the blank line arrives in a later
  // chunk than the header's start.
  cases.push_back({"header split across chunks",
                   {Send(whole.substr(0, 20)), Pause(30), Send(whole.substr(20, 25)), Pause(30),
                    Send(whole.substr(45))},
                   package});
  cases.push_back({"chunk ends with the blank line",
                   {Send(whole.substr(0, header_end)), Pause(30), Send(whole.substr(header_end))},
                   package});
  // The 153600-byte package, plus its header, arrives in about 22 sends of 7000 bytes.
  cases.push_back({"body in many chunks", InPieces(whole, 7000), package});
  // The cut falls 3 bytes into the body, so "PK " travels with the header and the rest follows.
  cases.push_back({"body holds Content-Type:",
                   {Send(tricky_whole.substr(0, tricky_header_end + 3)), Pause(30),
                    Send(tricky_whole.substr(tricky_header_end + 3))},
                   tricky});
  cases.push_back({"no length, ends with the close",
                   {Send(HttpResponse("200 OK", package, "content-type: application/zip\r\n"))},
                   package});
  // Here, only the announced length can end the download in time. If it did not, the one-second
  // idle limit below would turn this case into a failure.
  cases.push_back({"silent after the whole announced body", {Send(whole), Silent()}, package});
  settings_.idle_timeout_ms = 1000;

  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mark();
    // A known title before each case proves that the retitle at the end happens in every case.
    fields_.SetFieldText(field::MainWindow, "before");
    ServeReleasePage(PackageUrl());
    server_.Serve(c.script);
    const size_t requests_before = server_.Requests().size();
    const UpdateResult r = RunUpdate();
    ASSERT_EQ(r.outcome, UpdateOutcome::kDownloaded);
    EXPECT_EQ(DeskFiles(), std::vector<std::string>{"pkg_v1.3.zip"});
    EXPECT_EQ(ReadFile(Path("desk/pkg_v1.3.zip")), c.body);
    EXPECT_EQ(r.saved_path, GbkPath("desk/pkg_v1.3.zip"));
    EXPECT_EQ(Opened(), std::vector<Text>{GbkPath("desk/pkg_v1.3.zip")});
    EXPECT_EQ(fields_.GetFieldText(field::MainWindow), G("最新版本1.3压缩包下载完毕！"));
    EXPECT_TRUE(Messages().empty());
    const auto requests = server_.Requests();
    // Two requests per case: the release page, then the package.
    ASSERT_EQ(requests.size(), requests_before + 2);
    EXPECT_EQ(requests.back(), DownloadRequest(PackageUrl()));
    // The file is removed so that the next case saves under the plain name again instead of a
    // numbered one.
    std::filesystem::remove(Path("desk/pkg_v1.3.zip"));
  }
  EXPECT_EQ(LatestVersion(), "1.3");
  // The host is remembered together with its port.
  EXPECT_EQ(DownloadHost(), "127.0.0.1:" + std::to_string(server_.port()));
  EXPECT_EQ(DownloadFileName(), "pkg_v1.3.zip");
}

TEST_F(UpdateTest, FailedDownloadsLeaveNothingAndSaySo) {
  const std::string package = PackageBytes(20000);
  const std::string whole = ZipResponse(package);
  struct Case {
    const char* name;
    ServerScript script;
    const char* reason = nullptr;  // what the message says after the failure
  };
  std::vector<Case> cases;
  // Only these first three cases name their exact reason. The others just need some reason after
  // "软件升级失败。".
  cases.push_back({"not found",
                   {Send(HttpResponse("404 Not Found", "<h1>Not Found</h1>"))},
                   "服务器答复 404，未取得升级包。"});
  // The server closes the connection 100 bytes short of the announced length.
  cases.push_back(
      {"truncated body", {Send(whole.substr(0, whole.size() - 100))}, "下载中断，升级包不完整。"});
  // After 5000 bytes the 300 ms idle limit runs out.
  cases.push_back(
      {"silent part-way", {Send(whole.substr(0, 5000)), Silent()}, "下载超时，升级包不完整。"});
  cases.push_back({"silent, no length",
                   {Send(HttpResponse("200 OK", "PK partial", "Content-Type: application/zip\r\n")),
                    Silent()}});
  // The server closes without sending anything.
  cases.push_back({"closed before any header", {}});
  cases.push_back({"not HTTP", {Send("SSH-2.0-OpenSSH\r\n\r\nPK")}});
  cases.push_back(
      {"header without its blank line", {Send("HTTP/1.0 200 OK\r\nContent-Type: x\r\n")}});
  // Not a plain body: never saved raw.
  cases.push_back({"chunked",
                   {Send(HttpResponse("200 OK", "5\r\nPK..!\r\n0\r\n\r\n",
                                      "Content-Type: application/zip\r\n"
                                      "Transfer-Encoding: chunked\r\n"))}});
  // "2e4" is refused even though it reads as 20000.
  cases.push_back(
      {"length that is no number",
       {Send(HttpResponse("200 OK", package,
                          "Content-Type: application/zip\r\nContent-Length: 2e4\r\n"))}});
  cases.push_back({"two lengths that differ",
                   {Send(HttpResponse("200 OK", package,
                                      "Content-Type: application/zip\r\nContent-Length: 20000\r\n"
                                      "Content-Length: 19999\r\n"))}});
  // Beyond the size limit, announced or not; the endless one would fill
  // the disk, so it is stopped as soon as it passes the limit.
  cases.push_back({"announced beyond the limit",
                   {Send(ZipResponse(package + package + package))},
                   "升级包超过允许的大小。"});
  // This would be 20000 × 1000000 bytes; the download has to stop soon after 50000.
  cases.push_back({"endless body without a length",
                   {Send(HttpResponse("200 OK", "", "Content-Type: application/zip\r\n")),
                    SendRepeated(package, 1000000)}});
  // A byte now and then keeps the idle limit away but not the whole limit.
  ServerScript trickle = {Send(HttpResponse("200 OK", "PK", "Content-Type: application/zip\r\n"))};
  for (int i = 0; i < 40; ++i) {
    trickle.push_back(Pause(100));
    trickle.push_back(Send("x"));
  }
  cases.push_back({"trickle past the whole limit", trickle});
  settings_.idle_timeout_ms = 300;
  settings_.download_time_limit_ms = 1500;
  settings_.max_package_bytes = 50000;

  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mark();
    ServeReleasePage(PackageUrl());
    server_.Serve(c.script);
    const size_t requests_before = server_.Requests().size();
    bool lock_left = true;
    const UpdateResult r = [&] {
      EXPECT_TRUE(BeginUpdateClick());
      // The lock of this click, checked after the download ends.
      Lock* lock = CurrentUpdateLock();
      auto done = StartUpdate();
      // Asked before WaitForEnd clicks again: the new click's lock may take
      // the freed one's address.
      done.wait_for(std::chrono::seconds(60));
      lock_left = IsRegisteredLock(lock);
      return WaitForEnd(done);
    }();
    ExpectFailedDownload(r, c.reason);
    EXPECT_FALSE(lock_left);  // the download's end deleted it
    // Every failure here happened after the package request was sent.
    EXPECT_EQ(server_.Requests().size(), requests_before + 2);
  }
}

TEST_F(UpdateTest, LinksThatAreRefusedBeforeConnecting) {
  const std::string base = server_.Url("");
  // Only a plain "name.ext" is saved: no hidden file (with the desktop
  // folder at $HOME, ".profile" would be one), no blanks, query or
  // escapes, and nothing without an extension.
  for (const std::string& link :
       {base + "/v1.3.zip/", base + "/v1.3.zip/..", base + "/d/pkg_v1.3.zip\r\nX-Extra: 1",
        base + "/d/pkg_v1.3.zip/.profile", base + "/d/.pkg_v1.3.zip", base + "/d/pkg v1.3.zip",
        base + "/d/pkg_v1.3.zip?mirror=2", base + "/d/pkg_v1.3.zip ", base + "/d/pkg%2ev1.3.zip",
        base + "/d/pkg_v1.3.zip/pkg", base + "/d/pkg_v1.3.zip/pkg.", base + "/pkg_v1.3.zip/p\t.zip",
        base + "/d/" + std::string(200, 'a') + "_v1.3.zip"}) {
    // The page offers link as the package. The update must fail before any connection to it, and
    // no file may appear.
    SCOPED_TRACE(link);
    Mark();
    ServeReleasePage(link);
    const size_t requests_before = server_.Requests().size();
    ExpectFailedDownload(RunUpdate(), "发布页上的下载地址无法使用。");
    EXPECT_EQ(server_.Requests().size(), requests_before + 1);  // the page only
  }
}

TEST_F(UpdateTest, RefusedConnectionForThePackage) {
  // A port where connecting fails, so the download cannot start.
  const std::string host = "127.0.0.1:" + std::to_string(ScriptedServer::RefusedPort());
  const std::string link = "http://" + host + "/d/pkg_v1.3.zip";
  ServeReleasePage(link);
  EXPECT_EQ(RunUpdate().outcome, UpdateOutcome::kConnectFailed);
  // The message names the host with its port and points to the release page.
  ExpectOneMessage(("连接服务器失败，软件升级失败。无法连接 " + host +
                    "。\n请检查网络连接后再试，或到发布页下载新版本：" + settings_.release_url)
                       .c_str(),
                   64, "软件升级");
  EXPECT_TRUE(DeskFiles().empty());
}

TEST_F(UpdateTest, ConnectingGivesUpAfterItsLimit) {
  // A listener that accepts nobody, its queue filled: the next connection
  // attempt is never answered.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // A backlog of 0 plus the four connections below fill the queue, so the download's connect is
  // left unanswered until the 300 ms limit.
  ASSERT_EQ(listen(listener, 0), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    // The filler sockets are non-blocking, so these connects never stall the test; their results
    // do not matter.
    const int f = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(f);
  }
  ServeReleasePage("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/d/pkg_v1.3.zip");
  settings_.connect_timeout_ms = 300;
  EXPECT_EQ(RunUpdate().outcome, UpdateOutcome::kConnectFailed);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  // Only the prefix is compared, because the port differs from run to run.
  EXPECT_EQ(messages[0].text.rfind(G("连接服务器失败，软件升级失败。无法连接 127.0.0.1:"), 0), 0u);
  // The filler sockets and the listener are closed only after the update has ended.
  for (int f : fillers) close(f);
  close(listener);
}

TEST_F(UpdateTest, AnExistingFileIsNeverOverwrittenOrFollowed) {
  WriteFile(Path("desk/pkg_v1.3.zip"), "the old package");
  // "(1)" already exists as a link pointing outside the folder. It must be neither written through
  // nor replaced, so the package lands in "(2)".
  ASSERT_EQ(symlink(Path("outside.zip").c_str(), Path("desk/pkg_v1.3(1).zip").c_str()), 0);
  const std::string package = PackageBytes(5000);
  ServeReleasePage(PackageUrl());
  server_.Serve({Send(ZipResponse(package))});
  const UpdateResult r = RunUpdate();
  ASSERT_EQ(r.outcome, UpdateOutcome::kDownloaded);
  EXPECT_EQ(ReadFile(Path("desk/pkg_v1.3.zip")), "the old package");
  // The link's target was never created.
  EXPECT_FALSE(Exists(Path("outside.zip")));
  EXPECT_EQ(ReadFile(Path("desk/pkg_v1.3(2).zip")), package);
  EXPECT_EQ(Opened(), std::vector<Text>{GbkPath("desk/pkg_v1.3(2).zip")});
}

TEST_F(UpdateTest, OnlyZipPackagesAreOpenedAndPortsAreKept) {
  const std::string link = server_.Url(G("/v1.3.zip/习题_v1.3-(x64).exe"));
  // The blanks in front of the link on the page do not stop the download.
  ServeReleasePage("  " + link);
  server_.Serve({Send(ZipResponse("PK"))});
  ASSERT_EQ(RunUpdate().outcome, UpdateOutcome::kDownloaded);
  EXPECT_EQ(ReadFile(Path("desk/习题_v1.3-(x64).exe")), "PK");
  // Only a zip is opened after saving, so this .exe stays closed. The window is still retitled
  // with version 1.3.
  EXPECT_TRUE(Opened().empty());
  EXPECT_EQ(fields_.GetFieldText(field::MainWindow), G("最新版本1.3压缩包下载完毕！"));
  // The request line keeps the link's port, and the Referer names it as well.
  EXPECT_EQ(server_.Requests().back(), DownloadRequest(link));
}

TEST_F(UpdateTest, WithoutADesktopFolderTheDocumentsFolderThenTheCurrentOne) {
  ASSERT_EQ(mkdir(Path("docs").c_str(), 0755), 0);
  // This folder does not exist, so the documents folder is used.
  desktop_.SetSpecialFolder(Folder::kDesktop, GbkPath("no-desktop") + "/");
  desktop_.SetSpecialFolder(Folder::kDocuments, GbkPath("docs") + "/");
  ServeReleasePage(PackageUrl());
  server_.Serve({Send(ZipResponse("PK in docs"))});
  UpdateResult r = RunUpdate();
  ASSERT_EQ(r.outcome, UpdateOutcome::kDownloaded);
  EXPECT_EQ(r.saved_path, GbkPath("docs/pkg_v1.3.zip"));
  EXPECT_EQ(ReadFile(Path("docs/pkg_v1.3.zip")), "PK in docs");

  // Neither folder: the current directory (the test's folder).
  desktop_.SetSpecialFolder(Folder::kDocuments, Text());
  ServeReleasePage(PackageUrl());
  server_.Serve({Send(ZipResponse("PK here"))});
  r = RunUpdate();
  ASSERT_EQ(r.outcome, UpdateOutcome::kDownloaded);
  EXPECT_EQ(r.saved_path, "pkg_v1.3.zip");
  EXPECT_EQ(ReadFile(Path("pkg_v1.3.zip")), "PK here");
  // The desktop path was never created as a fallback.
  EXPECT_FALSE(Exists(Path("no-desktop")));
}

TEST_F(UpdateTest, TheAnnouncedLengthEndsTheDownloadAtOnce) {
  // No time limits: only the whole announced body can end this download,
  // while the server keeps the connection open.
  settings_.idle_timeout_ms = 0;
  settings_.download_time_limit_ms = 0;
  const std::string package = PackageBytes(70000);
  ServeReleasePage(PackageUrl());
  server_.Serve({Send(ZipResponse(package) + "and bytes beyond the length"), Hold()});
  const UpdateResult r = RunUpdate();
  ASSERT_EQ(r.outcome, UpdateOutcome::kDownloaded);
  EXPECT_EQ(ReadFile(Path("desk/pkg_v1.3.zip")), package);
}

TEST_F(UpdateTest, NoPartialPackageUnderItsName) {
  const std::string package = PackageBytes(100000);
  const std::string whole = ZipResponse(package);
  ServeReleasePage(PackageUrl());
  server_.Serve(
      {Send(whole.substr(0, whole.size() / 2)), Hold(), Send(whole.substr(whole.size() / 2))});
  ASSERT_TRUE(BeginUpdateClick());
  auto done = StartUpdate();
  // Two requests means the download's connection is now receiving.
  ASSERT_TRUE(server_.WaitForRequests(2));
  // Waits (with a bound against a hang) until the first half is on disk.
  const auto bytes_in_desk = [&] {
    uintmax_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(Path("desk"))) n += e.file_size();
    return n;
  };
  // Polls every 10 ms, for at most 30 s, until about a third of the package (33333 bytes) is on
  // disk.
  for (int i = 0; i < 3000 && bytes_in_desk() < package.size() / 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(bytes_in_desk(), package.size() / 3);
  // Nothing has the package's name and nothing visible is in the folder.
  for (const std::string& name : DeskFiles()) EXPECT_EQ(name[0], '.') << name;
  EXPECT_FALSE(Exists(Path("desk/pkg_v1.3.zip")));
  // Lets the second half through, which completes the download.
  server_.Release();
  const UpdateResult r = WaitForEnd(done);
  ASSERT_EQ(r.outcome, UpdateOutcome::kDownloaded);
  // Only the finished package is left; the hidden partial file is gone.
  EXPECT_EQ(DeskFiles(), std::vector<std::string>{"pkg_v1.3.zip"});
  EXPECT_EQ(ReadFile(Path("desk/pkg_v1.3.zip")), package);
}

TEST_F(UpdateTest, OneUpdateAtATime) {
  ServeReleasePage(PackageUrl());
  server_.Serve(
      {Send(ZipResponse("PK").substr(0, 30)), Hold(), Send(ZipResponse("PK").substr(30))});
  ASSERT_TRUE(BeginUpdateClick());
  Lock* first = CurrentUpdateLock();
  EXPECT_TRUE(IsRegisteredLock(first));
  auto done = StartUpdate();
  ASSERT_TRUE(server_.WaitForRequests(2));  // the download is under way
  // A click meanwhile is ignored; it still makes its lock object.
  EXPECT_TRUE(UpdateRunning());
  // Ignored because the first update still holds the running flag.
  EXPECT_FALSE(BeginUpdateClick());
  Lock* second = CurrentUpdateLock();
  EXPECT_NE(second, first);
  EXPECT_TRUE(IsRegisteredLock(second));
  server_.Release();
  const UpdateResult r = WaitForEnd(done);
  EXPECT_EQ(r.outcome, UpdateOutcome::kDownloaded);
  EXPECT_EQ(ReadFile(Path("desk/pkg_v1.3.zip")), "PK");
  // The end deletes the lock of the latest click; older ones stay.
  EXPECT_FALSE(IsRegisteredLock(second));
  EXPECT_TRUE(IsRegisteredLock(first));
  // The ignored click made no request of its own.
  EXPECT_EQ(server_.Requests().size(), 2u);
}

}  // namespace
}  // namespace xiti
