// The compile sequence of a search: the byte tables, each term, NUL, the
// masks, the line ends, then the plan over the finished tables.
#include "compiled_search.h"

#include <algorithm>
#include <array>

namespace kws {
namespace {

// Fills `tables` from the terms; stops at the first term that does not fit.
TermResult compile_terms(const SearchSettings& settings,
                         std::span<const std::string_view> terms,
                         Tables& tables) {
  if (settings.word_only) fill_word_chars(settings, tables);
  for (const std::string_view term : terms) {
    const TermResult result = add_term(settings, tables, term);
    if (result != TermResult::ok) return result;
  }
  mark_nul(tables);
  compute_all_mask(tables);
  mark_line_ends(tables);
  return TermResult::ok;
}

// How often a byte stands in ordinary text, in tenths of a per cent, by
// its folded value; digits as often as an average letter, since records
// and tables are full of them.
constexpr std::array<std::uint16_t, 256> byte_shares = [] {
  std::array<std::uint16_t, 256> shares{};
  shares.fill(10);
  constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
  constexpr std::array<std::uint16_t, 26> letter_shares = {
      82, 15, 28, 43, 127, 22, 20, 61, 70, 2,  8, 40, 24,
      67, 75, 19, 1,  60,  63, 91, 28, 10, 24, 2, 20, 1};
  for (std::size_t i = 0; i < letters.size(); ++i) {
    shares[static_cast<std::uint8_t>(letters[i])] = letter_shares[i];
  }
  for (int digit = '0'; digit <= '9'; ++digit) {
    shares[static_cast<std::size_t>(digit)] = 40;
  }
  shares[' '] = 150;
  return shares;
}();

// The chance, in no particular unit, that a string of `slot` begins at a
// given byte of ordinary text.
double string_chance(const Tables& tables, std::size_t slot) {
  double chance = 1.0;
  for (std::size_t i = 0; i < tables.pattern_length[slot]; ++i) {
    const std::uint8_t byte =
        fold_letter(tables.patterns.pattern_text[slot][i]);
    chance *= byte_shares[byte] / 1000.0;
  }
  return chance;
}

// Whether every line holding a string of `slot` for the all-strings test
// has a hit of that string, where the scan stops: the test reads the line
// with its tabs made blanks, and lets periods run past the data's end.
bool found_where_it_stands(const Tables& tables, std::size_t slot) {
  const std::size_t length = tables.pattern_length[slot];
  if (length == 0) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t byte = tables.patterns.pattern_text[slot][i];
    if (byte == '.' || byte == ' ') return false;
  }
  return true;
}

}  // namespace

CompiledSearch::CompiledSearch(const SearchSettings& settings,
                               std::span<const std::string_view> terms,
                               ScanRoutine routine)
    : result_(compile_terms(settings, terms, tables_)),
      plan_(settings, tables_,
            result_ == TermResult::ok ? routine : ScanRoutine::reference) {
  plan_rare_terms(settings);
}

void CompiledSearch::plan_rare_terms(const SearchSettings& settings) {
  // Options h and w make the all-strings test see a line otherwise than
  // the scan sees its bytes; windows and documents read every line's hits.
  if (!settings.and_all || settings.window_search || settings.strip_high_bit ||
      settings.word_only || !plan_.skips()) {
    return;
  }
  const PatternTable& patterns = tables_.patterns;
  if (tables_.active_slots != patterns.pattern_count) return;
  struct Term {
    std::uint16_t group;
    double chance;
  };
  std::array<Term, max_strings> usable{};
  std::size_t usable_count = 0;
  int groups = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(patterns.pattern_count);
       ++k) {
    const std::uint16_t group = patterns.group_mask[k];
    // A term's strings stand together; its first one speaks for it.
    if (k > 0 && patterns.group_mask[k - 1] == group) continue;
    ++groups;
    double chance = 0.0;
    bool found = true;
    for (std::size_t j = k;
         j < static_cast<std::size_t>(patterns.pattern_count) &&
         patterns.group_mask[j] == group;
         ++j) {
      found = found && found_where_it_stands(tables_, j);
      chance += string_chance(tables_, j);
    }
    if (found) usable[usable_count++] = Term{group, chance};
  }
  if (groups < 2 || usable_count == 0) return;
  // Rarest first; of two as rare, the earlier term.
  std::stable_sort(
      usable.begin(),
      usable.begin() + static_cast<std::ptrdiff_t>(usable_count),
      [](const Term& a, const Term& b) { return a.chance < b.chance; });
  const std::size_t count =
      std::min(usable_count, static_cast<std::size_t>(max_rare_terms));
  for (std::size_t r = 0; r < count; ++r) {
    Tables& rare_tables = rare_tables_[r];
    for (std::size_t k = 0;
         k < static_cast<std::size_t>(patterns.pattern_count); ++k) {
      if (patterns.group_mask[k] != usable[r].group) continue;
      compile_string(
          settings, rare_tables,
          std::span<const std::uint8_t>(patterns.pattern_text[k].data(),
                                        tables_.pattern_length[k]));
    }
    mark_nul(rare_tables);
    compute_all_mask(rare_tables);
    mark_line_ends(rare_tables);
    rare_plans_[r].emplace(settings, rare_tables, plan_.routine());
    // The plans skip alike or not at all.
    if (!rare_plans_[r]->skips()) {
      rare_plans_[r].reset();
      return;
    }
    rare_groups_[r] = usable[r].group;
    rare_count_ = static_cast<int>(r) + 1;
  }
}

CompiledSearch compile_search(const SearchSettings& settings,
                              std::span<const std::string_view> terms,
                              ScanRoutine routine) {
  return CompiledSearch(settings, terms, routine);
}

}  // namespace kws
