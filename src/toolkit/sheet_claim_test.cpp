// SPDX-License-Identifier: Apache-2.0
#include "toolkit/sheet_claim.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"
#include "toolkit/files.h"

namespace xiti {
namespace {

// Fixture giving each test a temporary folder; the tests write files through Path and claim the
// same files by their bare names.
class SheetClaimTest : public testing::TempFolderTest {};

TEST_F(SheetClaimTest, OneClaimAtATimeAndReleasedWithTheProcess) {
  WriteFile(Path("s.txt"), "sheet");
  SheetClaim first, second;
  // A second SheetClaim in the same process is also refused with kBusy, so a claim shuts out other
  // claims inside one process, not only across processes.
  ASSERT_EQ(SheetClaim::Take("s.txt", first), ClaimStatus::kClaimed);
  EXPECT_EQ(SheetClaim::Take("s.txt", second), ClaimStatus::kBusy);
  // Release frees the file for the next Take; without it the Take below would still get kBusy.
  first.Release();
  EXPECT_EQ(SheetClaim::Take("s.txt", second), ClaimStatus::kClaimed);
  second.Release();

  // Another process holds it, then is killed: the claim dies with it.
  int ready[2];
  // The pipe lets the parent wait until the child really holds the claim; checking for kBusy
  // before that byte arrives would race with the child's Take.
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SheetClaim held;
    // The child sends its result through the pipe instead of asserting, so the check is made in
    // the parent where the test's outcome is kept.
    const char ok = SheetClaim::Take("s.txt", held) == ClaimStatus::kClaimed ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    // The child keeps the claim and never returns into the test body; only the parent's kill ends
    // it.
    for (;;) pause();
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  EXPECT_EQ(SheetClaim::Take("s.txt", second), ClaimStatus::kBusy);
  // SIGKILL lets the child run nothing on the way out, and waitpid waits until it is gone, so the
  // later kClaimed shows the claim ends with the process itself.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(SheetClaim::Take("s.txt", second), ClaimStatus::kClaimed);
  close(ready[0]);
  close(ready[1]);

  SheetClaim none;
  // A name with no file gives kMissing, while an existing folder gives kRefused.
  EXPECT_EQ(SheetClaim::Take("missing.txt", none), ClaimStatus::kMissing);
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  EXPECT_EQ(SheetClaim::Take("folder", none), ClaimStatus::kRefused);
}

TEST_F(SheetClaimTest, TellsWhetherTheNameStillLeadsToTheClaimedFile) {
  struct Case {
    const char* name;
    std::function<void()> change;
    bool same;
  };
  // Only the untouched case expects true; every change, even writing the same file again, must
  // make StillNamedBy false.
  const Case cases[] = {
      {"untouched", [] {}, true},
      {"written again in place", [this] { WriteFile(Path("s.txt"), "sheet, saved again"); }, false},
      {"replaced by another file",
       [this] {
         WriteFile(Path("other.txt"), "sheet");
         ASSERT_EQ(rename(Path("other.txt").c_str(), Path("s.txt").c_str()), 0);
       },
       false},
      {"replaced by a link to another file",
       [this] {
         WriteFile(Path("other.txt"), "sheet");
         ASSERT_EQ(symlink("other.txt", Path("link").c_str()), 0);
         // The link points to a file with the same content, so only what the name leads to, not
         // the bytes, can make this case false.
         ASSERT_EQ(rename(Path("link").c_str(), Path("s.txt").c_str()), 0);
       },
       false},
      {"deleted", [this] { ASSERT_EQ(unlink(Path("s.txt").c_str()), 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path("s.txt"), "sheet");
    SheetClaim claim;
    ASSERT_EQ(SheetClaim::Take("s.txt", claim), ClaimStatus::kClaimed);
    EXPECT_EQ(claim.ReadAll(), std::optional<ByteBuffer>("sheet"));
    c.change();
    EXPECT_EQ(claim.StillNamedBy("s.txt"), c.same);
    claim.Release();
    // Errors are ignored here: some cases have already removed these files, and each case must
    // start with neither present.
    unlink(Path("s.txt").c_str());
    unlink(Path("other.txt").c_str());
  }
}

TEST_F(SheetClaimTest, ReplaceLeavesTheNameWhenTheLastCheckSaysNo) {
  WriteFile(Path("s.txt"), "old");
  ReplaceOptions options;
  options.still_same = [] { return false; };
  // When still_same says no, the old file and its content stay and kChanged is reported.
  EXPECT_EQ(ReplaceFileGuarded("s.txt", {"new"}, options).status, ReplaceStatus::kChanged);
  EXPECT_EQ(ReadFile(Path("s.txt")), "old");
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"s.txt"});  // no temporary left

  // The new file is claimed before it takes the name.
  options.still_same = [] { return true; };
  options.claim_new_file = true;
  // The result's claim holds the new file: another Take gets kBusy until r.claim is released.
  ReplaceResult r = ReplaceFileGuarded("s.txt", {"new"}, options);
  ASSERT_EQ(r.status, ReplaceStatus::kReplaced);
  EXPECT_EQ(ReadFile(Path("s.txt")), "new");
  SheetClaim other;
  EXPECT_EQ(SheetClaim::Take("s.txt", other), ClaimStatus::kBusy);
  r.claim.Release();
  EXPECT_EQ(SheetClaim::Take("s.txt", other), ClaimStatus::kClaimed);
}

TEST_F(SheetClaimTest, NamesNearTheLengthLimitCanBeReplaced) {
  // 83 three-byte characters and ".txt": 253 bytes of the 255 a name may have.
  std::string name;
  for (int i = 0; i < 83; ++i) name += "题";
  name += ".txt";
  ASSERT_EQ(name.size(), 253u);
  WriteFile(Path(name), "old");
  const Text gbk = testing::G(name);
  EXPECT_TRUE(ReplaceFileContents(gbk, {"new"}));
  EXPECT_EQ(ReadFile(Path(name)), "new");
  // The folder still holds only the name written above in UTF-8, so the name handed over through
  // testing::G reached the same file and no temporary file was left beside it.
  EXPECT_EQ(ListFolder(), std::vector<std::string>{name});
}

}  // namespace
}  // namespace xiti
