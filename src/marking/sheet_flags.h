// SPDX-License-Identifier: Apache-2.0
// What a teacher should look at twice about a marked sheet or typed row,
// beside its score: a sheet that matches no record as it should (altered,
// or made without a record), a sheet whose question texts were edited
// (judged at their recorded place), a copy of another pupil's sheet, a sheet of
// another run than the class's, a report-like head that no run of ours
// wrote, a file named as marked that was not marked here, and a typed row
// whose code an earlier row used already. Flags never change whether a
// sheet is marked or how it scores.
//
// One table holds every flag's words in Chinese (class files and windows)
// and English (the terminal when the user's language is not Chinese).
// Pure values and functions; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xiti {

enum class SheetFlag {
  kAltered,         // shares questions with a record but not as it was made
  kEditedQuestion,  // marked against its record, some question texts edited
  kUnrecorded,      // from the bank of a record, but made without one
  kCopy,            // another sheet or row of the class uses the same record sheet
  kOtherRun,        // from another run than most sheets of the class
  kForgedReport,    // starts like our report, which no run of ours wrote
  kNamedAsMarked,   // named "已批阅…" but never marked here
  kCodeRepeated,    // a typed row whose code an earlier row used; not counted
};

// A flag and the one thing it names: the closest record's sheet code, the
// edited questions' printed numbers ("3, 5"), the other sheet or row, the
// run's tag (UTF-8); empty where it names nothing.
struct SheetFlagNote {
  SheetFlag flag = SheetFlag::kAltered;
  std::string about;

  bool operator==(const SheetFlagNote&) const = default;
};

enum class Language { kChinese, kEnglish };

// "改动过(最接近的记录:F3PWN1-3)" or "altered (closest record F3PWN1-3)".
std::string FlagText(const SheetFlagNote& note, Language language);

// A flag as the marking log keeps it, "altered=F3PWN1-3", and back;
// nullopt for a text that names no flag.
std::string FlagKeyText(const SheetFlagNote& note);
std::optional<SheetFlagNote> FlagOfKeyText(std::string_view text);

// Every flag of a sheet, joined by "; " (or "；" in Chinese).
std::string FlagsText(const std::vector<SheetFlagNote>& notes, Language language);

}  // namespace xiti
