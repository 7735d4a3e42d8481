// SPDX-License-Identifier: Apache-2.0
// The sheet records as every command meets them when something is wrong in
// the store: each fault is set up for real in a temporary folder and run
// through `xiti records`, `mark` and `generate`, which must use the store
// correctly or say what is wrong with which file, and never wait on a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "cli/command_test_runner.h"
#include "test_support.h"

namespace xiti {
namespace {

using testing::G;
namespace fs = std::filesystem;

constexpr const char* kBank =
    "水的化学式是?//H2O//CO2//O2//NaCl\r\n"
    "中国的首都是?//北京//上海//南京//西安\r\n"
    "一年有几个月?//12//10//11//13\r\n";
constexpr const char* kSheet = "打乱的习题[1].txt";

// What a fault leaves of the store.
enum class StoreUse {
  kRefused,   // nothing can be read or kept: every command stops and says why
  kLeftOut,   // one file is left out, named with the reason; the rest is used
  kUsedAsIs,  // the store works as if nothing were wrong
  kReadOnly,  // read as it is, but generation stops before its first sheet
};

// Whether the marked sheet still finds its record.
enum class SheetRecord { kFound, kLost };

// Who can see the fault: root reads a folder of mode 000, and only root can
// give a folder to another user.
enum class Runner { kAnyone, kNotRoot, kRoot };

struct Fault {
  const char* name;
  Runner runner;
  // Sets the fault up in the case's folder: its data folder is "data", the
  // sheet to mark "打乱的习题[1].txt", its run's tag is given.
  std::function<void(const std::string& folder, const std::string& tag)> make;
  StoreUse use;
  SheetRecord record;
  std::string said;  // in the message of every command that meets it
};

class RecordStoreFaultTest : public testing::TempFolderTest {
 protected:
  testing::CommandRun Xiti(const std::string& folder, const std::string& args) {
    return testing::RunXitiWords(folder, args);
  }
  // A fresh folder with a bank, a sheet and its kept run; gives the tag.
  std::string Prepare(const std::string& folder) {
    fs::create_directory(folder);
    WriteFile(folder + "/bank.txt", G(kBank));
    const auto generated = Xiti(folder, "generate --bank bank.txt --data-dir data");
    EXPECT_EQ(generated.status, 0) << generated.err;
    const auto list = Xiti(folder, "records list --data-dir data");
    EXPECT_EQ(list.status, 0) << list.err;
    return list.out.substr(0, 5);
  }
};

std::string RunFile(const std::string& folder, const std::string& tag) {
  return folder + "/data/records/" + tag + ".run";
}

void MakeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path; }

TEST_F(RecordStoreFaultTest, EveryFaultIsUsedOrSaidAndNothingWaits) {
  const bool root = geteuid() == 0;
  auto write = [this](const std::string& path, const std::string& bytes) {
    WriteFile(path, bytes);
  };
  auto read = [this](const std::string& path) { return ReadFile(path); };
  const Fault faults[] = {
      {"a folder of mode 000", Runner::kNotRoot,
       [](const std::string& f, const std::string&) {
         ASSERT_EQ(chmod((f + "/data/records").c_str(), 0), 0);
       },
       StoreUse::kRefused, SheetRecord::kLost, "data/records: Permission denied"},
      {"a folder of mode 0500", Runner::kNotRoot,
       [](const std::string& f, const std::string&) {
         ASSERT_EQ(chmod((f + "/data/records").c_str(), 0500), 0);
       },
       StoreUse::kReadOnly, SheetRecord::kFound,
       "cannot write in the records folder data/records: Permission denied"},
      {"a folder of mode 000, read by root", Runner::kRoot,
       [](const std::string& f, const std::string&) {
         ASSERT_EQ(chmod((f + "/data/records").c_str(), 0), 0);
       },
       StoreUse::kUsedAsIs, SheetRecord::kFound, ""},
      {"a file instead of the folder", Runner::kAnyone,
       [write](const std::string& f, const std::string&) {
         fs::remove_all(f + "/data/records");
         write(f + "/data/records", "not a folder");
       },
       StoreUse::kRefused, SheetRecord::kLost,
       "data/records is not used: a regular file, not a folder"},
      {"a dangling link for the folder", Runner::kAnyone,
       [](const std::string& f, const std::string&) {
         fs::remove_all(f + "/data/records");
         fs::create_symlink(f + "/nowhere", f + "/data/records");
       },
       StoreUse::kRefused, SheetRecord::kLost,
       "data/records is not used: a symbolic link to nothing"},
      {"another user's folder", Runner::kRoot,
       [](const std::string& f, const std::string&) {
         ASSERT_EQ(chown((f + "/data/records").c_str(), 65534, 65534), 0);
       },
       StoreUse::kRefused, SheetRecord::kLost,
       "data/records is not used: owned by nobody (uid 65534); only a folder owned by root (uid "
       "0)"},
      {"garbage after a run", Runner::kAnyone,
       [write, read](const std::string& f, const std::string& tag) {
         write(RunFile(f, tag), read(RunFile(f, tag)) + "\x01garbage\n");
       },
       StoreUse::kLeftOut, SheetRecord::kLost,
       "{tag}.run: line 7 is not part of a run record; this run is not used"},
      {"a run with CR LF line ends", Runner::kAnyone,
       [write, read](const std::string& f, const std::string& tag) {
         std::string text;
         for (const char c : read(RunFile(f, tag)))
           text += c == '\n' ? std::string("\r\n") : std::string(1, c);
         write(RunFile(f, tag), text);
       },
       StoreUse::kUsedAsIs, SheetRecord::kFound, ""},
      {"a run copied in beside an index", Runner::kAnyone,
       [this](const std::string& f, const std::string&) {
         // The sheet now comes from a run kept on another computer.
         fs::create_directory(f + "/other");
         ASSERT_EQ(Xiti(f, "generate --bank bank.txt --out other --data-dir elsewhere").status, 0);
         const std::string tag = Xiti(f, "records list --data-dir elsewhere").out.substr(0, 5);
         fs::copy_file(f + "/elsewhere/records/" + tag + ".run", RunFile(f, tag));
         fs::rename(f + "/other/" + kSheet, f + "/" + kSheet);
       },
       StoreUse::kUsedAsIs, SheetRecord::kFound, ""},
      {"a FIFO named like a run", Runner::kAnyone,
       [](const std::string& f, const std::string&) { MakeFifo(RunFile(f, "ZZZZZ")); },
       StoreUse::kLeftOut, SheetRecord::kFound, "ZZZZZ.run: a FIFO, not a regular file"},
      {"a FIFO named like the index", Runner::kAnyone,
       [](const std::string& f, const std::string&) {
         fs::remove(f + "/data/records/index");
         MakeFifo(f + "/data/records/index");
       },
       StoreUse::kLeftOut, SheetRecord::kFound, "index: a FIFO, not a regular file"},
  };
  int n = 0;
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    if ((fault.runner == Runner::kNotRoot && root) || (fault.runner == Runner::kRoot && !root)) {
      std::cout << "[ SKIPPED  ] " << fault.name
                << (root ? ": root reads any folder" : ": only as root") << "\n";
      continue;
    }
    const std::string f = Path("case" + std::to_string(++n));
    const std::string tag = Prepare(f);
    ASSERT_EQ(tag.size(), 5u);
    fault.make(f, tag);
    const std::string sheet = ReadFile(f + "/" + kSheet);

    const auto list = Xiti(f, "records list --data-dir data");
    const auto mark = Xiti(f, std::string("mark --bank bank.txt --data-dir data ") + kSheet);
    fs::create_directory(f + "/new");
    const auto generate = Xiti(f, "generate --bank bank.txt --out new --data-dir data");
    const bool new_sheet = Exists(f + "/new/" + kSheet);
    const bool marked = Exists(f + "/已批阅" + kSheet);
    switch (fault.use) {
      case StoreUse::kRefused: {
        EXPECT_EQ(list.status, 1);
        EXPECT_NE(list.err.find(fault.said), std::string::npos) << list.err;
        const auto remove = Xiti(f, "records remove --data-dir data " + tag);
        EXPECT_EQ(remove.status, 1);
        EXPECT_NE(remove.err.find(fault.said), std::string::npos) << remove.err;
        // Nothing marked, nothing written.
        EXPECT_EQ(mark.status, 1);
        EXPECT_NE(mark.err.find(fault.said), std::string::npos) << mark.err;
        EXPECT_NE(mark.err.find("--no-record"), std::string::npos) << mark.err;
        EXPECT_EQ(mark.out, "");
        EXPECT_FALSE(marked);
        EXPECT_EQ(ReadFile(f + "/" + kSheet), sheet);
        EXPECT_EQ(generate.status, 1);
        EXPECT_NE(generate.err.find("no sheet written"), std::string::npos) << generate.err;
        EXPECT_NE(generate.err.find(fault.said), std::string::npos) << generate.err;
        EXPECT_FALSE(new_sheet);
        // Without records both work.
        EXPECT_EQ(Xiti(f, std::string("mark --no-record --bank bank.txt ") + kSheet).status, 0);
        EXPECT_EQ(Xiti(f, "generate --no-record --bank bank.txt --out new").status, 0);
        break;
      }
      case StoreUse::kReadOnly:
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_EQ(mark.status, 0) << mark.err;
        EXPECT_NE(mark.out.find("(sheet "), std::string::npos) << mark.out;
        EXPECT_EQ(generate.status, 1);
        EXPECT_NE(generate.err.find(fault.said), std::string::npos) << generate.err;
        EXPECT_FALSE(new_sheet);
        break;
      case StoreUse::kLeftOut:
      case StoreUse::kUsedAsIs: {
        const bool said = fault.use == StoreUse::kLeftOut;
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_EQ(list.out.find(tag) != std::string::npos, fault.record == SheetRecord::kFound)
            << list.out;
        for (const auto* run : {&list, &mark}) {
          if (said) {
            std::string text = fault.said;
            if (const size_t at = text.find("{tag}"); at != std::string::npos) {
              text.replace(at, 5, tag);
            }
            EXPECT_NE(run->err.find("sheet records: data/records/" + text), std::string::npos)
                << run->err;
          } else {
            EXPECT_EQ(run->err.find("sheet records:"), std::string::npos) << run->err;
          }
        }
        EXPECT_EQ(mark.status, 0) << mark.err;
        EXPECT_TRUE(marked);
        EXPECT_EQ(mark.out.find("(sheet ") != std::string::npos,
                  fault.record == SheetRecord::kFound)
            << mark.out;
        EXPECT_EQ(generate.status, 0) << generate.err;
        EXPECT_TRUE(new_sheet);
        // Generation reads only the index and the runs it does not know.
        if (generate.err.find("sheet records:") != std::string::npos) {
          EXPECT_TRUE(said);
          EXPECT_NE(generate.err.find(fault.said), std::string::npos) << generate.err;
        }
        break;
      }
    }
    // Leave the folder removable.
    chmod((f + "/data/records").c_str(), 0700);
  }
}

// With neither HOME nor a data folder given, nothing goes to
// "/.local/share/xiti": the commands that need records say so.
TEST_F(RecordStoreFaultTest, NoHomeNoDataFolder) {
  WriteFile(Path("bank.txt"), G(kBank));
  auto run = [&](const std::string& args) {
    return testing::RunXitiWith(testing::Words(args), testing::ProgramOptions()
                                                          .In(folder_)
                                                          .Remove("HOME")
                                                          .Remove("XDG_DATA_HOME")
                                                          .Remove("XITI_DATA_DIR"));
  };
  const auto list = run("records list");
  EXPECT_EQ(list.status, 1);
  EXPECT_NE(list.err.find("no data folder for the sheet records: HOME is not set; give --data-dir"),
            std::string::npos)
      << list.err;
  const auto generate = run("generate --bank bank.txt");
  EXPECT_EQ(generate.status, 1);
  EXPECT_NE(generate.err.find("HOME is not set"), std::string::npos) << generate.err;
  EXPECT_NE(generate.err.find("--no-record"), std::string::npos) << generate.err;
  EXPECT_FALSE(Exists(Path(kSheet)));
  ASSERT_EQ(run("generate --no-record --bank bank.txt").status, 0);
  const std::string sheet = ReadFile(Path(kSheet));
  const auto mark = run(std::string("mark --bank bank.txt ") + kSheet);
  EXPECT_EQ(mark.status, 1);
  EXPECT_NE(mark.err.find("HOME is not set"), std::string::npos) << mark.err;
  EXPECT_EQ(ReadFile(Path(kSheet)), sheet);
  EXPECT_EQ(run(std::string("mark --no-record --bank bank.txt ") + kSheet).status, 0);
  // A data folder given works without HOME.
  EXPECT_EQ(run("records list --data-dir data").status, 0);
}

}  // namespace
}  // namespace xiti
