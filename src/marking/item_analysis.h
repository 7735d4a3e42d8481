// SPDX-License-Identifier: Apache-2.0
// Item analysis of a marked class: what each pupil answered to each bank
// question goes in (ClassResponses), the scores, the figures of every bank
// question and of the test as a whole come out (ClassAnalysis).
//
// The figures follow classical test theory as quiz statistics usually give
// them, with sample variances and covariances (divided by n - 1):
// - facility: the share of pupils asked the question who answered it right
//   (a penalty changes scores, never facility: a wrong answer is not right);
// - discrimination index: 100 x the correlation of the item's score (1 right,
//   minus the penalty wrong, 0 otherwise) with the rest of the test (the
//   pupil's total without this item); a void item's own score is its score
//   as if it counted, and the rest is the whole counted total; undefined when
//   every pupil has the same total;
// - discriminative efficiency: 100 x that covariance over the largest
//   covariance the same two columns could reach, both sorted;
// - upper-lower index: share right in the top 27 % minus share right in the
//   bottom 27 % by score; each group holds exactly 27 % of the pupils, and
//   pupils tied at a group's cut share the places left equally (each counts
//   with a fraction), so the order of the sheets never matters;
// - KR-20 = k / (k - 1) x (1 - sum of item variances / variance of totals),
//   the error ratio sqrt(1 - KR-20), and the standard error of measurement
//   SD x sqrt(1 - KR-20);
// - split-half reliability, which holds when pupils had different questions:
//   each pupil's own counted questions are split at random into halves of
//   floor(n/2) and ceil(n/2) questions, each half scored in percent of its
//   questions; the correlation of the two half scores across pupils is
//   averaged over 1,000 splits drawn from a fixed seed (so the figure is the
//   same in every run and on every system) and stepped up to the whole test
//   with Spearman-Brown, 2r / (1 + r). Where KR-20 is not given, the error
//   ratio and the SEM come from it.
// When every pupil was asked the same questions, totals are points (one per
// right answer, minus the penalty per wrong one). When sheets hold different
// questions (random subsets of a bank), an item's figures use the pupils who
// were asked it, and the rest of the test counts as a percentage of the
// pupil's other questions. Totals are exact fractions (whole points over the
// penalty's denominator), so equal scores are equal whatever the order of
// the questions on the sheets.
//
// AnalyseClass is a pure function of its argument; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/text.h"

namespace xiti {

// How one answer came out.
enum class AnswerKind {
  kRight,
  kWrong,
  kBlank,    // nothing typed but blanks
  kInvalid,  // several codes, or a code that names no option
  kChanged,  // the bank line no longer carries the texts the sheet was made from
};

// One bank question as a pupil's sheet asked it.
struct AskedQuestion {
  int32_t bank_line = 0;       // 1-based line of the bank
  Text question;               // GBK: the question as written in the bank
  int32_t printed_number = 0;  // the number in front of it on the sheet
  Text typed;                  // GBK: the code as typed, blanks and all
  AnswerKind kind = AnswerKind::kBlank;
  // The option chosen, as its position in the bank line (1 = the right
  // option); 0 when no option was chosen (blank, invalid, changed).
  int32_t chosen_option = 0;
  int32_t option_count = 0;  // options of that bank line
  // GBK: the bank line's options in bank order (the right one first), as far
  // as known; empty when not.
  std::vector<Text> options;

  bool operator==(const AskedQuestion&) const = default;
};

// One answered sheet as handed in.
struct PupilSheet {
  std::string sheet_file;  // UTF-8: the file's name as handed in (often the pupil's name)
  std::string sheet;       // UTF-8: the sheet it was made as (e.g. its number); may be empty
  bool record_found = false;
  std::vector<AskedQuestion> questions;  // in sheet order
};

struct ScoringSettings {
  std::vector<int32_t> void_lines;  // bank lines that count for nobody
  double penalty = 0;               // points taken for each wrong answer (not blank or invalid)
};

// The penalty as scores use it: a share of a point from 0 to 1. Anything
// else (not a number, infinite, negative, above 1) counts as no penalty, so
// that no score or figure is ever not a number.
double UsablePenalty(double penalty);

struct ClassResponses {
  std::vector<PupilSheet> pupils;  // in the order handed in
  ScoringSettings scoring;
};

// What a pupil's sheet comes to. Questions that are void or changed are not
// counted; the score is right - penalty x wrong over the counted questions.
struct PupilScore {
  int32_t right = 0;
  int32_t wrong = 0;
  int32_t blank = 0;
  int32_t invalid = 0;
  int32_t changed = 0;
  int32_t counted = 0;
  double points = 0;
  // Percent of the counted questions; nullopt when none was counted.
  std::optional<double> percent;
};

// Warnings on one bank question.
enum ItemFlag : uint32_t {
  kFlagVoid = 1u << 0,                 // voided by the teacher
  kFlagTooHard = 1u << 1,              // facility below 0.20
  kFlagTooEasy = 1u << 2,              // facility above 0.80
  kFlagPoorDiscrimination = 1u << 3,   // discrimination index below 20 (and not below 0)
  kFlagCheckKey = 1u << 4,             // discrimination index below 0, or a likely key (below)
  kFlagUnchosenDistractor = 1u << 5,   // a wrong option nobody chose
  kFlagDistractorOutscores = 1u << 6,  // a wrong option's choosers score above the right one's
};

// A wrong option looks like the key when at least kLikelyKeyChoosers pupils
// and kLikelyKeyShare % of those asked chose it, and its choosers' mean
// score on the rest of the test (in percent of their other questions) is at
// least kLikelyKeyLead points above that of the right option's choosers.
inline constexpr int32_t kLikelyKeyChoosers = 3;
inline constexpr double kLikelyKeyShare = 10;
inline constexpr double kLikelyKeyLead = 10;

// One option of a bank question, across the pupils asked it.
struct OptionFigures {
  int32_t chosen = 0;
  double percent_of_asked = 0;
  std::optional<double> percent_of_answered;  // nullopt when nobody chose an option
  // Mean score (%) of those who chose it; nullopt when nobody did.
  std::optional<double> mean_score_of_choosers;
  // Their mean score (%) on their other counted questions.
  std::optional<double> mean_rest_of_choosers;
};

struct ItemFigures {
  int32_t bank_line = 0;
  Text question;                   // GBK, as written in the bank
  std::vector<Text> option_texts;  // GBK, in bank order, as far as known
  bool counted = true;             // false for a void line
  int32_t asked = 0;               // pupils asked it (changed askings left out)
  int32_t right = 0;
  int32_t wrong = 0;
  int32_t blank = 0;
  int32_t invalid = 0;
  int32_t changed = 0;  // askings whose bank line changed since
  // nullopt where the figure is undefined (too few pupils, no spread).
  std::optional<double> facility;
  std::optional<double> facility_sd;
  std::optional<double> discrimination_index;
  std::optional<double> discriminative_efficiency;
  std::optional<double> upper_lower_index;
  std::vector<OptionFigures> options;  // [0] is the bank line's first (right) option
  uint32_t flags = 0;                  // ItemFlag bits
  // The wrong options (1-based bank positions) behind the distractor flags.
  std::vector<int32_t> unchosen_distractors;
  std::vector<int32_t> outscoring_distractors;
  // The wrong option that looks like the key (0: none), with the mean rest
  // scores (%) of its choosers and of the right option's.
  int32_t likely_key = 0;
  std::optional<double> likely_key_rest;
  std::optional<double> right_rest;
};

// Why KR-20 and the figures derived from it are not given.
enum class ReliabilityGap {
  kNone,
  kDifferentQuestions,  // sheets hold different sets of counted questions
  kTooFewSheets,        // fewer than 3 sheets in the class's figures
  kTooFewQuestions,     // 1 counted question or none
  kNoSpread,            // every total is the same
};

// Which reliability the error ratio and the SEM come from.
enum class ReliabilitySource { kNone, kKr20, kSplitHalf };

inline constexpr int32_t kSplitHalfRounds = 1000;
inline constexpr uint32_t kSplitHalfSeed = 20240917;

// The scale of the test-level mean, median and SD.
enum class ScoreScale {
  kPoints,   // every pupil had the same questions: points
  kPercent,  // sheets differ: score in percent
};

struct TestFigures {
  int32_t pupils = 0;     // sheets with at least one counted question
  int32_t questions = 0;  // counted questions per sheet (kPoints only)
  ScoreScale scale = ScoreScale::kPoints;
  std::optional<double> mean;
  std::optional<double> median;
  std::optional<double> sd;  // needs 2 pupils
  std::optional<double> kr20;
  ReliabilityGap gap = ReliabilityGap::kNone;
  std::optional<double> split_half;  // Spearman-Brown stepped up
  ReliabilityGap split_half_gap = ReliabilityGap::kNone;
  int32_t split_half_pupils = 0;  // pupils with 2 counted questions or more
  std::optional<double> error_ratio;
  std::optional<double> sem;  // on the scale of the SD
  ReliabilitySource sem_from = ReliabilitySource::kNone;
  bool few_pupils = false;  // under 20: the figures are rough
};

struct ClassAnalysis {
  std::vector<PupilScore> scores;  // one per pupil, in input order
  std::vector<ItemFigures> items;  // one per bank line asked, by bank line
  TestFigures test;
};

inline constexpr int32_t kFewPupils = 20;

ClassAnalysis AnalyseClass(const ClassResponses& responses);

// The counted questions that someone missed, answered right least often
// first (ties go to the most asked, then to the lower bank line), at most
// count.
std::vector<const ItemFigures*> MostMissedItems(const ClassAnalysis& analysis, size_t count);

// English and Chinese words for a gap (empty for kNone).
std::string ReliabilityGapText(ReliabilityGap gap);
std::string ReliabilityGapChinese(ReliabilityGap gap);

// How an item names its option at a bank position: its text in quotes when
// known ("“北京”"), otherwise "选项 2".
std::string OptionName(const ItemFigures& item, int32_t position);

// The flags of an item as one line, e.g. "太难 too hard; 请检查答案 check
// the key"; options are named (see OptionName) in the distractor and key
// flags. ItemFlagChinese says the same in Chinese alone.
std::string ItemFlagText(const ItemFigures& item);
std::string ItemFlagChinese(const ItemFigures& item);

}  // namespace xiti
