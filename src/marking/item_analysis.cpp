// SPDX-License-Identifier: Apache-2.0
#include "marking/item_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "toolkit/codec.h"
#include "toolkit/random.h"

namespace xiti {
namespace {

using Wide = __int128;

// Divides by the size, so an empty vector gives 0/0, which is NaN.
double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

// Sample covariance (n - 1); the caller makes sure there are 2 values or more.
double Covariance(const std::vector<double>& a, const std::vector<double>& b) {
  const double ma = Mean(a);
  const double mb = Mean(b);
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (a[i] - ma) * (b[i] - mb);
  // a and b must have the same length, because only a's size bounds the loop.
  return sum / static_cast<double>(a.size() - 1);
}

// The correlation of two columns; nullopt when either has no spread.
std::optional<double> Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() < 2) return std::nullopt;
  const double va = Covariance(a, a);
  const double vb = Covariance(b, b);
  // `!(va > 0)` also rejects a NaN variance, not only a zero one.
  if (!(va > 0) || !(vb > 0)) return std::nullopt;
  return Covariance(a, b) / std::sqrt(va * vb);
}

// Sorts its own copy and averages the two middle values for an even count, so {4, 1, 3, 2} gives
// 2.5. TestLevel, its only caller, passes a non-empty vector.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Only a changed answer is left out of the item counts; blank and invalid answers still count as
// asked.
bool IsCounted(AnswerKind kind) { return kind != AnswerKind::kChanged; }

// A score as an exact fraction: num / den, den > 0.
struct Exact {
  int64_t num = 0;
  int64_t den = 1;

  double Value() const { return static_cast<double>(num) / static_cast<double>(den); }
  friend bool operator==(const Exact& a, const Exact& b) {
    return static_cast<Wide>(a.num) * b.den == static_cast<Wide>(b.num) * a.den;
  }
  friend bool operator<(const Exact& a, const Exact& b) {
    return static_cast<Wide>(a.num) * b.den < static_cast<Wide>(b.num) * a.den;
  }
};

// Points are counted in units of 1 / den: a right answer is den units, a
// wrong one costs the penalty's numerator. The penalty is the fraction the
// teacher typed (1/3, 0.25) found again from its value.
struct PointUnits {
  int64_t den = 1;
  int64_t penalty = 0;

  // Searches for the smallest d up to a million for which round(share × d) / d gives back the very
  // same double. For 0.25 that is d = 4 with penalty 1; for 1.0/3 it is d = 3 with penalty 1.
  explicit PointUnits(double share) {
    // A zero penalty keeps den at 1, so a right answer is worth 1 unit.
    if (share == 0) return;
    constexpr int64_t kLargest = 1000000;
    for (int64_t d = 1; d <= kLargest; ++d) {
      const double n = std::round(share * static_cast<double>(d));
      if (n / static_cast<double>(d) == share) {
        den = d;
        penalty = static_cast<int64_t>(n);
        return;
      }
    }
    // When no denominator fits, the penalty is rounded to millionths.
    den = kLargest;
    penalty = std::llround(share * static_cast<double>(kLargest));
  }

  // What an answer adds to the pupil's points.
  int64_t Of(AnswerKind kind) const {
    // With penalty 0.25 (den 4), a right answer adds 4 units and a wrong one takes 1 off. Blank,
    // invalid and changed answers add nothing.
    switch (kind) {
      case AnswerKind::kRight:
        return den;
      case AnswerKind::kWrong:
        return -penalty;
      default:
        return 0;
    }
  }
  double Points(int64_t units) const {
    return static_cast<double>(units) / static_cast<double>(den);
  }
  // units in percent of count questions.
  double Percent(int64_t units, int64_t count) const {
    // count must be positive. Example: 11 units over 4 questions at den 4 give 100 × 11 / 16 =
    // 68.75.
    return 100.0 * static_cast<double>(units) / static_cast<double>(den * count);
  }
};

// Share right in the top 27 % minus share right in the bottom 27 % by score.
// The groups hold exactly 27 % of the pupils: pupils tied at a group's cut
// share the places left equally (each counts with a fraction), so the result
// never depends on the order the sheets were handed in.
std::optional<double> UpperLowerIndex(std::vector<std::pair<Exact, bool>> score_right) {
  const size_t n = score_right.size();
  if (n < 2) return std::nullopt;
  // The group may be a fraction of a pupil: 10 pupils give 2.7 places.
  const double group = 0.27 * static_cast<double>(n);
  auto share_right = [&]() {
    double places = group;
    double right = 0;
    size_t i = 0;
    // Walks from the front. Each run of tied scores is taken whole while the places last, and in
    // part once they run short.
    while (i < n && places > 0) {
      // Each step takes at least the pupil at i, whatever the scores hold.
      size_t j = i + 1;
      int32_t tied_right = score_right[i].second ? 1 : 0;
      while (j < n && score_right[j].first == score_right[i].first) {
        if (score_right[j].second) ++tied_right;
        ++j;
      }
      const double tied = static_cast<double>(j - i);
      // Example with group 2.7: a lone top score takes weight 1, leaving 1.7 places. The next
      // three tied pupils each weigh 1.7 / 3 ≈ 0.567, which uses the places up.
      const double weight = std::min(1.0, places / tied);
      right += weight * tied_right;
      places -= weight * tied;
      i = j;
    }
    // Because 0.27 × n is below n, the weights always add up to group, so this is the weighted
    // share right.
    return right / group;
  };
  // Sorting highest first gives the top group; reversing then puts the lowest first for the bottom
  // group. Tied runs stay together either way, so the hand-in order does not matter.
  std::sort(score_right.begin(), score_right.end(),
            [](const auto& a, const auto& b) { return b.first < a.first; });
  const double top = share_right();
  std::reverse(score_right.begin(), score_right.end());
  return top - share_right();
}

// One pupil's answer to one bank question, with what the figures need.
struct Asking {
  // Index into responses.pupils and analysis.scores alike.
  size_t pupil;
  // Points into the ClassResponses passed to AnalyseClass, which must outlive the Scoring.
  const AskedQuestion* answer;
};

// What the phases of the analysis share.
struct Scoring {
  std::set<int32_t> void_lines;
  // A zero penalty until AnalyseClass sets the real one before scoring.
  PointUnits units{0};
  // A map, so items later come out in ascending bank line order.
  std::map<int32_t, std::vector<Asking>> askings;   // by bank line
  std::vector<std::vector<int32_t>> counted_lines;  // per pupil, in sheet order
  // What each counted question added, so SplitHalf can split them without rescoring.
  std::vector<std::vector<int64_t>> counted_units;  // per pupil, at the same place
  std::vector<int64_t> pupil_units;                 // per pupil: the total
  // Pupils with at least one counted question, that is, with a percent.
  std::vector<size_t> scored;                       // pupils with a score
  bool same_questions = false;
  std::vector<int32_t> first_lines;  // the counted lines of the first scored pupil, sorted
  bool one_total = false;            // every scored pupil has the same total
};

// Each pupil's counts and points, and each bank line's askings (the first
// on a sheet, should a sheet ask a line twice).
void ScorePupils(const ClassResponses& responses, Scoring& s, ClassAnalysis& analysis) {
  const size_t pupil_count = responses.pupils.size();
  s.counted_lines.resize(pupil_count);
  s.counted_units.resize(pupil_count);
  s.pupil_units.resize(pupil_count);
  analysis.scores.resize(pupil_count);
  for (size_t p = 0; p < pupil_count; ++p) {
    PupilScore& score = analysis.scores[p];
    std::set<int32_t> seen;
    int64_t units = 0;
    for (const AskedQuestion& q : responses.pupils[p].questions) {
      // `seen` keeps only a sheet's first asking of a line. A changed answer is still recorded as
      // an asking, so its item can count it as changed.
      if (seen.insert(q.bank_line).second) s.askings[q.bank_line].push_back({p, &q});
      // Changed answers are caught before void lines, so a changed answer on a void line still
      // counts as changed.
      if (q.kind == AnswerKind::kChanged) {
        ++score.changed;
        continue;
      }
      // A void line stays among the askings but adds nothing to the pupil's counts, points or
      // percent.
      if (s.void_lines.count(q.bank_line)) continue;
      ++score.counted;
      s.counted_lines[p].push_back(q.bank_line);
      s.counted_units[p].push_back(s.units.Of(q.kind));
      switch (q.kind) {
        case AnswerKind::kRight:
          ++score.right;
          break;
        case AnswerKind::kWrong:
          ++score.wrong;
          break;
        case AnswerKind::kBlank:
          ++score.blank;
          break;
        default:
          ++score.invalid;
          break;
      }
      units += s.units.Of(q.kind);
    }
    s.pupil_units[p] = units;
    score.points = s.units.Points(units);
    // With nothing counted, percent stays empty; such a pupil is not in `scored` and never gets a
    // total.
    if (score.counted > 0) score.percent = s.units.Percent(units, score.counted);
    if (score.percent) s.scored.push_back(p);
  }
}

// The total a pupil is ranked by: points when every pupil had the same
// questions, otherwise the share of the pupil's counted questions.
Exact TotalOf(const Scoring& s, const ClassAnalysis& analysis, size_t pupil) {
  // Called only for pupils with a percent, so `counted` and `den` are positive. Example: 11 units,
  // den 4 and 5 counted give 1100 / 20 = 55 %.
  if (s.same_questions) return {s.pupil_units[pupil], s.units.den};
  return {100 * s.pupil_units[pupil], s.units.den * analysis.scores[pupil].counted};
}

void TestLevel(Scoring& s, ClassAnalysis& analysis) {
  TestFigures& test = analysis.test;
  test.pupils = static_cast<int32_t>(s.scored.size());
  test.few_pupils = test.pupils < kFewPupils;
  // Starts true only when some pupil is scored. It turns false as soon as a scored pupil's sorted
  // counted lines differ from the first scored pupil's.
  s.same_questions = !s.scored.empty();
  if (!s.scored.empty()) {
    s.first_lines = s.counted_lines[s.scored.front()];
    std::sort(s.first_lines.begin(), s.first_lines.end());
  }
  for (size_t p : s.scored) {
    std::vector<int32_t> lines = s.counted_lines[p];
    std::sort(lines.begin(), lines.end());
    if (lines != s.first_lines) s.same_questions = false;
  }
  test.scale = s.same_questions ? ScoreScale::kPoints : ScoreScale::kPercent;
  test.questions = s.same_questions ? static_cast<int32_t>(s.first_lines.size()) : 0;
  std::vector<double> totals;
  s.one_total = true;
  for (size_t p : s.scored) {
    totals.push_back(s.same_questions ? analysis.scores[p].points : *analysis.scores[p].percent);
    // Compares exact fractions rather than doubles, so rounding cannot tell equal totals apart.
    if (!(TotalOf(s, analysis, p) == TotalOf(s, analysis, s.scored.front()))) s.one_total = false;
  }
  if (!totals.empty()) {
    test.mean = Mean(totals);
    test.median = Median(totals);
  }
  // Sample standard deviation (n − 1), given only for two totals or more.
  if (totals.size() >= 2) test.sd = std::sqrt(Covariance(totals, totals));
}

// Anything other than right, wrong or blank counts as invalid. FiguresOfItem skips changed answers
// before calling this.
void CountAnswer(ItemFigures& item, AnswerKind kind) {
  switch (kind) {
    case AnswerKind::kRight:
      ++item.right;
      break;
    case AnswerKind::kWrong:
      ++item.wrong;
      break;
    case AnswerKind::kBlank:
      ++item.blank;
      break;
    default:
      ++item.invalid;
      break;
  }
}

// The wrong option whose choosers lead the right option's choosers most on
// the rest of the test, when it looks like the key (see kLikelyKeyLead).
void FindLikelyKey(ItemFigures& item) {
  // options[0] is taken as the right option. Without a rest-of-test mean for its choosers there is
  // nothing to compare against.
  if (item.options.empty() || !item.options[0].mean_rest_of_choosers) return;
  const double right_rest = *item.options[0].mean_rest_of_choosers;
  double best_lead = 0;
  for (size_t o = 1; o < item.options.size(); ++o) {
    const OptionFigures& option = item.options[o];
    if (option.chosen < kLikelyKeyChoosers || option.percent_of_asked < kLikelyKeyShare ||
        !option.mean_rest_of_choosers) {
      continue;
    }
    const double lead = *option.mean_rest_of_choosers - right_rest;
    // Only the wrong option with the largest lead of at least kLikelyKeyLead is kept. Its position
    // is stored 1-based.
    if (lead >= kLikelyKeyLead && lead > best_lead) {
      best_lead = lead;
      item.likely_key = static_cast<int32_t>(o + 1);
      item.likely_key_rest = option.mean_rest_of_choosers;
      item.right_rest = right_rest;
    }
  }
}

void FlagItem(ItemFigures& item) {
  if (!item.counted) item.flags |= kFlagVoid;
  if (item.facility && *item.facility < 0.20) item.flags |= kFlagTooHard;
  if (item.facility && *item.facility > 0.80) item.flags |= kFlagTooEasy;
  if (item.discrimination_index) {
    // The index is a correlation times 100. Below 0 it asks for the key to be checked; from 0 to
    // below 20 it flags poor discrimination.
    if (*item.discrimination_index < 0) {
      item.flags |= kFlagCheckKey;
    } else if (*item.discrimination_index < 20) {
      item.flags |= kFlagPoorDiscrimination;
    }
  }
  if (item.likely_key) item.flags |= kFlagCheckKey;
  if (item.asked > 0) {
    // If no scored pupil chose the right option, there is no mean to beat, and no distractor is
    // listed as outscoring it.
    const bool right_chosen = !item.options.empty() && item.options[0].mean_score_of_choosers;
    const double right_mean = right_chosen ? item.options[0].mean_score_of_choosers.value() : 0;
    for (size_t o = 1; o < item.options.size(); ++o) {
      const OptionFigures& option = item.options[o];
      const int32_t position = static_cast<int32_t>(o + 1);
      // Positions are 1-based, so the first distractor is position 2.
      if (option.chosen == 0) item.unchosen_distractors.push_back(position);
      if (right_chosen && option.mean_score_of_choosers &&
          *option.mean_score_of_choosers > right_mean) {
        item.outscoring_distractors.push_back(position);
      }
    }
    if (!item.unchosen_distractors.empty()) item.flags |= kFlagUnchosenDistractor;
    if (!item.outscoring_distractors.empty()) item.flags |= kFlagDistractorOutscores;
  }
}

ItemFigures FiguresOfItem(const Scoring& s, const ClassAnalysis& analysis, int32_t line,
                          const std::vector<Asking>& list) {
  ItemFigures item;
  item.bank_line = line;
  // `list` is never empty, because each askings entry was created by a push_back. The text comes
  // from its first asking.
  item.question = list.front().answer->question;
  item.counted = !s.void_lines.count(line);
  int32_t option_count = 0;
  for (const Asking& a : list) {
    // Takes the largest option count seen, raised to any chosen option beyond it, so
    // options[chosen] below stays in range.
    option_count = std::max({option_count, a.answer->option_count, a.answer->chosen_option});
    // Keeps the longest list of option texts any sheet carried.
    if (a.answer->options.size() > item.option_texts.size()) item.option_texts = a.answer->options;
  }
  item.options.resize(static_cast<size_t>(option_count));

  std::vector<double> right_indicator;
  std::vector<double> x;     // item score
  std::vector<double> rest;  // the rest of the test
  std::vector<std::pair<Exact, bool>> score_right;
  std::vector<double> option_score_sum(item.options.size(), 0);
  std::vector<int32_t> option_scored(item.options.size(), 0);
  std::vector<double> option_rest_sum(item.options.size(), 0);
  std::vector<int32_t> option_rested(item.options.size(), 0);
  int32_t answered = 0;
  for (const Asking& a : list) {
    const AskedQuestion& q = *a.answer;
    if (!IsCounted(q.kind)) {
      ++item.changed;
      continue;
    }
    ++item.asked;
    CountAnswer(item, q.kind);
    const bool right = q.kind == AnswerKind::kRight;
    right_indicator.push_back(right ? 1 : 0);
    const PupilScore& score = analysis.scores[a.pupil];
    // On a void item the answer adds nothing to the total, so the whole total is the rest. On a
    // counted item its own units and one question come off.
    const int64_t own = item.counted ? s.units.Of(q.kind) : 0;
    const int32_t others = score.counted - (item.counted ? 1 : 0);
    const int64_t rest_units = s.pupil_units[a.pupil] - own;
    const size_t chosen = static_cast<size_t>(q.chosen_option - 1);
    // Only right and wrong answers with a chosen option enter the option counts and `answered`.
    // The guard also stops an unset choice from wrapping `chosen` to a huge index.
    if ((q.kind == AnswerKind::kRight || q.kind == AnswerKind::kWrong) && q.chosen_option >= 1) {
      ++answered;
      ++item.options[chosen].chosen;
      if (score.percent) {
        option_score_sum[chosen] += *score.percent;
        ++option_scored[chosen];
      }
      if (others > 0) {
        // Example: 8 rest units over 3 other questions at den 4 give 100 × 8 / 12 ≈ 66.7.
        option_rest_sum[chosen] += s.units.Percent(rest_units, others);
        ++option_rested[chosen];
      }
    }
    // A pupil with no counted question still counts toward the options but has no total for the
    // discrimination figures.
    if (!score.percent) continue;
    score_right.push_back({TotalOf(s, analysis, a.pupil), right});
    // With the same questions, the rest is in points. Otherwise it is a percent over the other
    // counted questions, which needs at least one.
    if (s.same_questions) {
      x.push_back(s.units.Points(s.units.Of(q.kind)));
      rest.push_back(s.units.Points(rest_units));
    } else if (others > 0) {
      x.push_back(s.units.Points(s.units.Of(q.kind)));
      rest.push_back(s.units.Percent(rest_units, others));
    }
  }

  for (size_t o = 0; o < item.options.size(); ++o) {
    OptionFigures& option = item.options[o];
    if (item.asked > 0) option.percent_of_asked = 100.0 * option.chosen / item.asked;
    if (answered > 0) option.percent_of_answered = 100.0 * option.chosen / answered;
    if (option_scored[o] > 0) {
      option.mean_score_of_choosers = option_score_sum[o] / option_scored[o];
    }
    if (option_rested[o] > 0) option.mean_rest_of_choosers = option_rest_sum[o] / option_rested[o];
  }
  if (item.asked > 0) item.facility = static_cast<double>(item.right) / item.asked;
  // The sample spread of the 0/1 right indicator.
  if (item.asked >= 2) item.facility_sd = std::sqrt(Covariance(right_indicator, right_indicator));
  // With one total for all, the rest of the test only mirrors the item.
  if (x.size() >= 2 && !s.one_total) {
    const double cov = Covariance(x, rest);
    if (const std::optional<double> r = Correlation(x, rest)) item.discrimination_index = 100 * *r;
    std::vector<double> sorted_x = x;
    std::vector<double> sorted_rest = rest;
    std::sort(sorted_x.begin(), sorted_x.end());
    std::sort(sorted_rest.begin(), sorted_rest.end());
    // Sorting both columns pairs smallest with smallest, which gives the largest covariance these
    // values allow. Efficiency is the actual covariance as a percent of it.
    const double max_cov = Covariance(sorted_x, sorted_rest);
    if (max_cov > 0) item.discriminative_efficiency = 100.0 * cov / max_cov;
  }
  // score_right holds only pupils with a total; UpperLowerIndex gives nothing for fewer than two.
  item.upper_lower_index = UpperLowerIndex(std::move(score_right));
  FindLikelyKey(item);
  FlagItem(item);
  return item;
}

void Kr20(const Scoring& s, ClassAnalysis& analysis) {
  TestFigures& test = analysis.test;
  // The counted lines of the first scored pupil; when same_questions holds, every scored pupil has
  // the same ones.
  const size_t k = s.first_lines.size();
  if (s.scored.size() <= 2) {
    test.gap = ReliabilityGap::kTooFewSheets;
  } else if (!s.same_questions) {
    test.gap = ReliabilityGap::kDifferentQuestions;
  } else if (k <= 1) {
    test.gap = ReliabilityGap::kTooFewQuestions;
  } else if (!test.sd || *test.sd == 0) {
    test.gap = ReliabilityGap::kNoSpread;
  } else {
    double item_variances = 0;
    for (int32_t line : std::set<int32_t>(s.first_lines.begin(), s.first_lines.end())) {
      std::vector<double> x;
      for (const Asking& a : s.askings.at(line)) {
        if (analysis.scores[a.pupil].percent) {
          // Item scores in points, on the scale of test.sd, which is in points whenever this
          // branch runs.
          x.push_back(s.units.Points(s.units.Of(a.answer->kind)));
        }
      }
      item_variances += Covariance(x, x);
    }
    const double kd = static_cast<double>(k);
    // KR-20 = k / (k − 1) × (1 − sum of item variances / total variance). Example: k = 4,
    // variances summing to 0.8 and sd 1.2 give 4/3 × (1 − 0.8 / 1.44) ≈ 0.593.
    test.kr20 = kd / (kd - 1) * (1 - item_variances / (*test.sd * *test.sd));
  }
}

// Split-half reliability over the pupils with two counted questions or more.
void SplitHalf(const Scoring& s, ClassAnalysis& analysis) {
  TestFigures& test = analysis.test;
  std::vector<size_t> pupils;
  for (size_t p : s.scored) {
    if (s.counted_units[p].size() >= 2) pupils.push_back(p);
  }
  test.split_half_pupils = static_cast<int32_t>(pupils.size());
  // The sheet count is checked first, so a class that is too small reports that even when pupils
  // also lack questions.
  if (s.scored.size() <= 2) {
    test.split_half_gap = ReliabilityGap::kTooFewSheets;
    return;
  }
  if (pupils.size() <= 2) {
    test.split_half_gap = ReliabilityGap::kTooFewQuestions;
    return;
  }
  // When every total is the same, the halves have no spread to correlate.
  if (s.one_total) {
    test.split_half_gap = ReliabilityGap::kNoSpread;
    return;
  }
  SeededDraws draws(kSplitHalfSeed);
  std::vector<double> first(pupils.size());
  std::vector<double> second(pupils.size());
  // Each pupil's question scores, reordered in place from split to split.
  std::vector<std::vector<int64_t>> order;
  std::vector<int64_t> total(pupils.size(), 0);
  for (size_t i = 0; i < pupils.size(); ++i) {
    order.push_back(s.counted_units[pupils[i]]);
    // A pupil's total never changes, so the second half is just the total minus the first.
    for (const int64_t units : order.back()) total[i] += units;
  }
  double sum = 0;
  int32_t rounds = 0;
  for (int32_t round = 0; round < kSplitHalfRounds; ++round) {
    for (size_t i = 0; i < pupils.size(); ++i) {
      // The first half is drawn at random from all the pupil's questions
      // (the first steps of a Fisher-Yates shuffle); the rest is the other.
      std::vector<int64_t>& units = order[i];
      const size_t n = units.size();
      // For an odd count the second half takes the extra question: 5 questions split into 2 and 3.
      const size_t half = n / 2;
      int64_t a = 0;
      for (size_t j = 0; j < half; ++j) {
        // Picks among positions j to n − 1, so only questions not yet in the first half are
        // picked. Each round continues from the order the last round left.
        const int32_t pick = draws.InRange(static_cast<int32_t>(j), static_cast<int32_t>(n - 1));
        std::swap(units[j], units[static_cast<size_t>(pick)]);
        a += units[j];
      }
      // Each half is a percent of its own question count, so halves of unequal size can be
      // compared.
      first[i] = s.units.Percent(a, static_cast<int64_t>(half));
      second[i] = s.units.Percent(total[i] - a, static_cast<int64_t>(n - half));
    }
    // A round in which either half has no spread gives no correlation and is skipped.
    if (const std::optional<double> r = Correlation(first, second)) {
      sum += *r;
      ++rounds;
    }
  }
  const double r = rounds > 0 ? sum / rounds : -1;
  // The Spearman-Brown step 2r / (1 + r) would divide by zero at r = −1.
  if (rounds == 0 || r <= -1) {
    test.split_half_gap = ReliabilityGap::kNoSpread;
    return;
  }
  // Example: an average r of 0.6 gives 1.2 / 1.6 = 0.75.
  test.split_half = 2 * r / (1 + r);
}

// The error ratio and SEM, from KR-20 where it is given.
void StandardError(TestFigures& test) {
  // KR-20 is used when present; split-half only stands in when KR-20 is absent.
  std::optional<double> reliability = test.kr20;
  test.sem_from = ReliabilitySource::kKr20;
  if (!reliability) {
    reliability = test.split_half;
    test.sem_from = ReliabilitySource::kSplitHalf;
  }
  // A reliability above 1 would put a negative under the square root. Example: reliability 0.75
  // and sd 8 give an error ratio of 0.5 and an SEM of 4.
  if (!reliability || *reliability > 1 || !test.sd) {
    test.sem_from = ReliabilitySource::kNone;
    return;
  }
  test.error_ratio = std::sqrt(1 - *reliability);
  test.sem = *test.sd * *test.error_ratio;
}

}  // namespace

double UsablePenalty(double penalty) {
  // NaN, infinities and values outside 0 to 1 all become 0, that is, no penalty.
  return std::isfinite(penalty) && penalty >= 0 && penalty <= 1 ? penalty : 0;
}

// The order of phases matters. TestLevel needs the scores, item figures and KR-20 need
// same_questions and one_total, and StandardError needs kr20, split_half and sd.
ClassAnalysis AnalyseClass(const ClassResponses& responses) {
  ClassAnalysis analysis;
  Scoring s;
  s.void_lines =
      std::set<int32_t>(responses.scoring.void_lines.begin(), responses.scoring.void_lines.end());
  s.units = PointUnits(UsablePenalty(responses.scoring.penalty));
  ScorePupils(responses, s, analysis);
  TestLevel(s, analysis);
  for (const auto& [line, list] : s.askings) {
    analysis.items.push_back(FiguresOfItem(s, analysis, line, list));
  }
  Kr20(s, analysis);
  SplitHalf(s, analysis);
  StandardError(analysis.test);
  return analysis;
}

std::vector<const ItemFigures*> MostMissedItems(const ClassAnalysis& analysis, size_t count) {
  std::vector<const ItemFigures*> items;
  for (const ItemFigures& item : analysis.items) {
    // Only counted items with a facility and at least one miss qualify. Lowest facility comes
    // first, then the most asked, and the stable sort keeps bank line order among the rest.
    if (item.counted && item.facility && item.right < item.asked) items.push_back(&item);
  }
  std::stable_sort(items.begin(), items.end(), [](const ItemFigures* a, const ItemFigures* b) {
    if (*a->facility != *b->facility) return *a->facility < *b->facility;
    return a->asked > b->asked;
  });
  if (items.size() > count) items.resize(count);
  return items;
}

std::string ReliabilityGapText(ReliabilityGap gap) {
  switch (gap) {
    case ReliabilityGap::kNone:
      return "";
    case ReliabilityGap::kDifferentQuestions:
      return "the sheets do not all hold the same questions";
    case ReliabilityGap::kTooFewSheets:
      return "fewer than 3 sheets count in the class's figures";
    case ReliabilityGap::kTooFewQuestions:
      return "it needs more than 1 counted question";
    case ReliabilityGap::kNoSpread:
      return "every sheet has the same total";
  }
  // Reached only for a value outside the listed enumerators.
  return "";
}

std::string ReliabilityGapChinese(ReliabilityGap gap) {
  switch (gap) {
    case ReliabilityGap::kNone:
      return "";
    case ReliabilityGap::kDifferentQuestions:
      return "各份习题的题目不同";
    case ReliabilityGap::kTooFewSheets:
      return "计入全班统计的习题不到 3 份";
    case ReliabilityGap::kTooFewQuestions:
      return "需要 2 道以上计分的题目";
    case ReliabilityGap::kNoSpread:
      return "所有习题总分相同";
  }
  return "";
}

std::string OptionName(const ItemFigures& item, int32_t position) {
  // position is 1-based. An out-of-range position or an empty text falls back to the number; a
  // text is converted from GBK to UTF-8 and quoted.
  const size_t at = static_cast<size_t>(position - 1);
  if (position >= 1 && at < item.option_texts.size() && !item.option_texts[at].empty()) {
    return "“" + GbkToUtf8(item.option_texts[at]) + "”";
  }
  return "选项 " + std::to_string(position);
}

namespace {

// Two decimal places, so 66.666 becomes "66.67".
std::string Mean2(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

// The flags in Chinese, and with English words after each when bilingual.
std::string FlagLine(const ItemFigures& item, bool bilingual) {
  std::string text;
  auto add = [&text, bilingual](const std::string& chinese, const std::string& english) {
    // Bilingual text uses an ASCII separator, and Chinese-only text a full-width one.
    if (!text.empty()) text += bilingual ? "; " : "；";
    text += chinese;
    if (bilingual) text += " " + english;
  };
  // Options by their texts, or by their numbers where no text is known.
  auto names = [&item](const std::vector<int32_t>& positions, const std::string& apart) {
    std::string list;
    for (int32_t p : positions) {
      list += (list.empty() ? "" : apart) +
              (item.option_texts.empty() ? std::to_string(p) : OptionName(item, p));
    }
    // Without option texts, the numbers share a single prefix; with texts, each option is named on
    // its own.
    return item.option_texts.empty() ? "选项 " + list : list;
  };
  auto numbers = [](const std::vector<int32_t>& positions) {
    std::string list;
    for (int32_t p : positions) list += (list.empty() ? "" : ",") + std::to_string(p);
    return list;
  };
  if (item.flags & kFlagVoid) add("作废", "void");
  if (item.flags & kFlagCheckKey) {
    // FindLikelyKey sets both means together with likely_key. Without a likely key, the flag came
    // from negative discrimination alone, and the short message is used.
    if (item.likely_key) {
      add("请检查答案:" + OptionName(item, item.likely_key) + " 的选择者其余题目平均 " +
              Mean2(*item.likely_key_rest) + "%,正确项 " + OptionName(item, 1) + " 的选择者 " +
              Mean2(*item.right_rest) + "%",
          "check the key: option " + std::to_string(item.likely_key) + "'s choosers score " +
              Mean2(*item.likely_key_rest) + "% on the other questions, the right option's " +
              Mean2(*item.right_rest) + "%");
    } else {
      add("区分度为负 请检查答案", "check the key");
    }
  }
  if (item.flags & kFlagPoorDiscrimination) add("区分度低", "poor discrimination");
  if (item.flags & kFlagTooHard) add("太难", "too hard");
  if (item.flags & kFlagTooEasy) add("太易", "too easy");
  if (item.flags & kFlagDistractorOutscores) {
    // The English part always names options by number.
    add(names(item.outscoring_distractors, ",") + " 选择者得分高于正确项",
        "option " + numbers(item.outscoring_distractors) +
            " chosen by higher scorers than the right one");
  }
  if (item.flags & kFlagUnchosenDistractor) {
    add(names(item.unchosen_distractors, ",") + " 无人选择",
        "option " + numbers(item.unchosen_distractors) + " chosen by nobody");
  }
  return text;
}

}  // namespace

// Each Chinese flag is followed by its English words, with ASCII separators.
std::string ItemFlagText(const ItemFigures& item) { return FlagLine(item, true); }

std::string ItemFlagChinese(const ItemFigures& item) { return FlagLine(item, false); }

}  // namespace xiti
