// SPDX-License-Identifier: Apache-2.0
#include "marking/item_analysis.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace xiti {
namespace {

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
  return sum / static_cast<double>(a.size() - 1);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool IsCounted(AnswerKind kind) { return kind != AnswerKind::kChanged; }

// What an answer adds to the pupil's points.
double ItemScore(AnswerKind kind, double penalty) {
  switch (kind) {
    case AnswerKind::kRight:
      return 1;
    case AnswerKind::kWrong:
      return -penalty;
    default:
      return 0;
  }
}

// Share right in the top 27 % minus share right in the bottom 27 % by score.
// The groups hold exactly 27 % of the pupils: pupils tied at a group's cut
// share the places left equally (each counts with a fraction), so the result
// never depends on the order the sheets were handed in.
std::optional<double> UpperLowerIndex(std::vector<std::pair<double, bool>> score_right) {
  const size_t n = score_right.size();
  if (n < 2) return std::nullopt;
  const double group = 0.27 * static_cast<double>(n);
  auto share_right = [&]() {
    double places = group;
    double right = 0;
    size_t i = 0;
    while (i < n && places > 0) {
      // Each step takes at least the pupil at i, whatever the scores hold.
      size_t j = i + 1;
      int32_t tied_right = score_right[i].second ? 1 : 0;
      while (j < n && score_right[j].first == score_right[i].first) {
        if (score_right[j].second) ++tied_right;
        ++j;
      }
      const double tied = static_cast<double>(j - i);
      const double weight = std::min(1.0, places / tied);
      right += weight * tied_right;
      places -= weight * tied;
      i = j;
    }
    return right / group;
  };
  std::sort(score_right.begin(), score_right.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  const double top = share_right();
  std::reverse(score_right.begin(), score_right.end());
  return top - share_right();
}

// One pupil's answer to one bank question, with what the figures need.
struct Asking {
  size_t pupil;
  const AskedQuestion* answer;
};

}  // namespace

double UsablePenalty(double penalty) {
  return std::isfinite(penalty) && penalty >= 0 && penalty <= 1 ? penalty : 0;
}

ClassAnalysis AnalyseClass(const ClassResponses& responses) {
  ClassAnalysis analysis;
  const std::set<int32_t> void_lines(responses.scoring.void_lines.begin(),
                                     responses.scoring.void_lines.end());
  const double penalty = UsablePenalty(responses.scoring.penalty);
  const size_t pupil_count = responses.pupils.size();

  // Scores, and each bank line's askings (the first on a sheet, should a
  // sheet ask a line twice).
  std::map<int32_t, std::vector<Asking>> askings;
  std::vector<std::vector<int32_t>> counted_lines(pupil_count);
  analysis.scores.resize(pupil_count);
  for (size_t p = 0; p < pupil_count; ++p) {
    PupilScore& score = analysis.scores[p];
    std::set<int32_t> seen;
    for (const AskedQuestion& q : responses.pupils[p].questions) {
      if (seen.insert(q.bank_line).second) askings[q.bank_line].push_back({p, &q});
      if (q.kind == AnswerKind::kChanged) {
        ++score.changed;
        continue;
      }
      if (void_lines.count(q.bank_line)) continue;
      ++score.counted;
      counted_lines[p].push_back(q.bank_line);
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
      score.points += ItemScore(q.kind, penalty);
    }
    if (score.counted > 0) score.percent = 100.0 * score.points / score.counted;
  }

  // Test level.
  TestFigures& test = analysis.test;
  std::vector<size_t> scored;  // pupils with a score
  for (size_t p = 0; p < pupil_count; ++p) {
    if (analysis.scores[p].percent) scored.push_back(p);
  }
  test.pupils = static_cast<int32_t>(scored.size());
  test.few_pupils = test.pupils < kFewPupils;
  bool same_questions = !scored.empty();
  std::vector<int32_t> first_lines;
  if (!scored.empty()) {
    first_lines = counted_lines[scored.front()];
    std::sort(first_lines.begin(), first_lines.end());
  }
  for (size_t p : scored) {
    std::vector<int32_t> lines = counted_lines[p];
    std::sort(lines.begin(), lines.end());
    if (lines != first_lines) same_questions = false;
  }
  test.scale = same_questions ? ScoreScale::kPoints : ScoreScale::kPercent;
  test.questions = same_questions ? static_cast<int32_t>(first_lines.size()) : 0;
  std::vector<double> totals;
  for (size_t p : scored) {
    totals.push_back(same_questions ? analysis.scores[p].points : *analysis.scores[p].percent);
  }
  if (!totals.empty()) {
    test.mean = Mean(totals);
    test.median = Median(totals);
  }
  if (totals.size() >= 2) test.sd = std::sqrt(Covariance(totals, totals));

  // Items.
  for (const auto& [line, list] : askings) {
    ItemFigures item;
    item.bank_line = line;
    item.question = list.front().answer->question;
    item.counted = !void_lines.count(line);
    int32_t option_count = 0;
    for (const Asking& a : list) {
      option_count = std::max({option_count, a.answer->option_count, a.answer->chosen_option});
    }
    item.options.resize(static_cast<size_t>(option_count));

    std::vector<double> right_indicator;
    std::vector<double> x;     // item score
    std::vector<double> rest;  // the rest of the test
    std::vector<std::pair<double, bool>> score_right;
    std::vector<double> option_score_sum(item.options.size(), 0);
    std::vector<int32_t> option_scored(item.options.size(), 0);
    int32_t answered = 0;
    for (const Asking& a : list) {
      const AskedQuestion& q = *a.answer;
      if (!IsCounted(q.kind)) {
        ++item.changed;
        continue;
      }
      ++item.asked;
      switch (q.kind) {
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
      const bool right = q.kind == AnswerKind::kRight;
      right_indicator.push_back(right ? 1 : 0);
      const PupilScore& score = analysis.scores[a.pupil];
      if ((q.kind == AnswerKind::kRight || q.kind == AnswerKind::kWrong) && q.chosen_option >= 1) {
        ++answered;
        OptionFigures& option = item.options[static_cast<size_t>(q.chosen_option - 1)];
        ++option.chosen;
        if (score.percent) {
          option_score_sum[static_cast<size_t>(q.chosen_option - 1)] += *score.percent;
          ++option_scored[static_cast<size_t>(q.chosen_option - 1)];
        }
      }
      if (!score.percent) continue;
      score_right.push_back({*score.percent, right});
      const double own = item.counted ? ItemScore(q.kind, penalty) : 0;
      if (same_questions) {
        x.push_back(ItemScore(q.kind, penalty));
        rest.push_back(score.points - own);
      } else {
        const int32_t others = score.counted - (item.counted ? 1 : 0);
        if (others <= 0) continue;
        x.push_back(ItemScore(q.kind, penalty));
        rest.push_back(100.0 * (score.points - own) / others);
      }
    }

    for (size_t o = 0; o < item.options.size(); ++o) {
      OptionFigures& option = item.options[o];
      if (item.asked > 0) option.percent_of_asked = 100.0 * option.chosen / item.asked;
      if (answered > 0) option.percent_of_answered = 100.0 * option.chosen / answered;
      if (option_scored[o] > 0)
        option.mean_score_of_choosers = option_score_sum[o] / option_scored[o];
    }
    if (item.asked > 0) item.facility = static_cast<double>(item.right) / item.asked;
    if (item.asked >= 2) item.facility_sd = std::sqrt(Covariance(right_indicator, right_indicator));
    if (x.size() >= 2) {
      const double cov = Covariance(x, rest);
      const double var_x = Covariance(x, x);
      const double var_rest = Covariance(rest, rest);
      if (var_x > 0 && var_rest > 0) {
        item.discrimination_index = 100.0 * cov / std::sqrt(var_x * var_rest);
      }
      std::vector<double> sorted_x = x;
      std::vector<double> sorted_rest = rest;
      std::sort(sorted_x.begin(), sorted_x.end());
      std::sort(sorted_rest.begin(), sorted_rest.end());
      const double max_cov = Covariance(sorted_x, sorted_rest);
      if (max_cov > 0) item.discriminative_efficiency = 100.0 * cov / max_cov;
    }
    item.upper_lower_index = UpperLowerIndex(std::move(score_right));

    // Flags.
    if (!item.counted) item.flags |= kFlagVoid;
    if (item.facility && *item.facility < 0.20) item.flags |= kFlagTooHard;
    if (item.facility && *item.facility > 0.80) item.flags |= kFlagTooEasy;
    if (item.discrimination_index) {
      if (*item.discrimination_index < 0) {
        item.flags |= kFlagCheckKey;
      } else if (*item.discrimination_index < 20) {
        item.flags |= kFlagPoorDiscrimination;
      }
    }
    if (item.asked > 0) {
      const std::optional<double> right_mean =
          item.options.empty() ? std::nullopt : item.options[0].mean_score_of_choosers;
      for (size_t o = 1; o < item.options.size(); ++o) {
        const OptionFigures& option = item.options[o];
        const int32_t position = static_cast<int32_t>(o + 1);
        if (option.chosen == 0) item.unchosen_distractors.push_back(position);
        if (right_mean && option.mean_score_of_choosers &&
            *option.mean_score_of_choosers > *right_mean) {
          item.outscoring_distractors.push_back(position);
        }
      }
      if (!item.unchosen_distractors.empty()) item.flags |= kFlagUnchosenDistractor;
      if (!item.outscoring_distractors.empty()) item.flags |= kFlagDistractorOutscores;
    }
    analysis.items.push_back(std::move(item));
  }

  // Reliability.
  const size_t k = first_lines.size();
  if (scored.size() <= 2) {
    test.gap = ReliabilityGap::kTooFewSheets;
  } else if (!same_questions) {
    test.gap = ReliabilityGap::kDifferentQuestions;
  } else if (k <= 1) {
    test.gap = ReliabilityGap::kTooFewQuestions;
  } else if (!test.sd || *test.sd == 0) {
    test.gap = ReliabilityGap::kNoSpread;
  } else {
    double item_variances = 0;
    for (int32_t line : std::set<int32_t>(first_lines.begin(), first_lines.end())) {
      std::vector<double> x;
      for (const Asking& a : askings[line]) {
        if (analysis.scores[a.pupil].percent) x.push_back(ItemScore(a.answer->kind, penalty));
      }
      item_variances += Covariance(x, x);
    }
    const double kd = static_cast<double>(k);
    const double kr20 = kd / (kd - 1) * (1 - item_variances / (*test.sd * *test.sd));
    test.kr20 = kr20;
    if (kr20 <= 1) {
      test.error_ratio = std::sqrt(1 - kr20);
      test.sem = *test.sd * *test.error_ratio;
    }
  }
  return analysis;
}

std::vector<const ItemFigures*> MostMissedItems(const ClassAnalysis& analysis, size_t count) {
  std::vector<const ItemFigures*> items;
  for (const ItemFigures& item : analysis.items) {
    if (item.counted && item.facility) items.push_back(&item);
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
      return "it needs more than 2 marked sheets";
    case ReliabilityGap::kTooFewQuestions:
      return "it needs more than 1 counted question";
    case ReliabilityGap::kNoSpread:
      return "every sheet has the same total";
  }
  return "";
}

std::string ReliabilityGapChinese(ReliabilityGap gap) {
  switch (gap) {
    case ReliabilityGap::kNone:
      return "";
    case ReliabilityGap::kDifferentQuestions:
      return "各份习题的题目不同";
    case ReliabilityGap::kTooFewSheets:
      return "需要 3 份以上已批阅的习题";
    case ReliabilityGap::kTooFewQuestions:
      return "需要 2 道以上计分的题目";
    case ReliabilityGap::kNoSpread:
      return "所有习题总分相同";
  }
  return "";
}

std::string ItemFlagText(const ItemFigures& item) {
  std::string text;
  auto add = [&text](const std::string& part) {
    if (!text.empty()) text += "; ";
    text += part;
  };
  auto options = [](const std::vector<int32_t>& positions) {
    std::string list;
    for (int32_t p : positions) list += (list.empty() ? "" : ",") + std::to_string(p);
    return list;
  };
  if (item.flags & kFlagVoid) add("作废 void");
  if (item.flags & kFlagCheckKey) add("区分度为负 请检查答案 check the key");
  if (item.flags & kFlagPoorDiscrimination) add("区分度低 poor discrimination");
  if (item.flags & kFlagTooHard) add("太难 too hard");
  if (item.flags & kFlagTooEasy) add("太易 too easy");
  if (item.flags & kFlagDistractorOutscores) {
    const std::string list = options(item.outscoring_distractors);
    add("选项 " + list + " 选择者得分高于正确项 option " + list +
        " chosen by higher scorers than the right one");
  }
  if (item.flags & kFlagUnchosenDistractor) {
    const std::string list = options(item.unchosen_distractors);
    add("选项 " + list + " 无人选择 option " + list + " chosen by nobody");
  }
  return text;
}

}  // namespace xiti
