// Checks the bundled records file as a whole: the fixed layout of each kind
// of record, CR LF line ends, the codes against the help browser's keyword
// catalogue, the years and game numbers, the order of the file, one winner's
// and one loser's record per game, and that no name or team carries a code
// that a lookup would then find by mistake.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screens/screen_texts.h"

namespace {

// The kinds of record, in the order the file holds them.
enum class Kind : std::uint8_t {
  afl_game,
  heisman,
  nfl_game,
  super_bowl,
  super_bowl_mvp
};

// What a field of a record holds.
enum class Role : std::uint8_t {
  code,
  number,
  year,
  text,
  points_for,
  points_against
};

// The column of a field that has none of its own: it follows the one
// before it directly.
constexpr std::size_t follows = std::string::npos;

struct Field {
  Role role;
  // Where the field starts, counted from 0.
  std::size_t column;
};

struct Layout {
  Kind kind;
  std::string_view name;
  // One group per field, in the order of `fields`.
  std::regex pattern;
  std::vector<Field> fields;
};

// Words of a team (city and name), of a player's first and last name and
// of a college. A text field that another one follows ends in at least two
// blanks, so that the two can be told apart.
const std::string team_words =
    "([A-Z0-9][A-Za-z0-9]*(?: [A-Z0-9][A-Za-z0-9]*)*)";
const std::string name_words = "([A-Z][A-Za-z']*\\.?(?: [A-Z][A-Za-z']*\\.?)+)";
const std::string college_words =
    "(\\(?[A-Z][A-Za-z&]*\\)?(?: \\(?[A-Z][A-Za-z&]*\\)?)*)";
const std::string score_points = "([0-9]{1,2})-([0-9]{1,2})";
const std::string gap = "  +";

const std::vector<Layout>& layouts() {
  static const std::vector<Layout> table = {
      {Kind::afl_game,
       "AFL championship game",
       std::regex("^(AF) +([0-9]{4}) +(EC|WC) +(W|L) +" + team_words + gap +
                  score_points + "$"),
       {{Role::code, 0},
        {Role::year, 5},
        {Role::code, 11},
        {Role::code, 15},
        {Role::text, 18},
        {Role::points_for, 40},
        {Role::points_against, follows}}},
      {Kind::heisman,
       "Heisman Trophy winner",
       std::regex("^(CHT) +([0-9]{4}) +" + name_words + gap + college_words +
                  "$"),
       {{Role::code, 0}, {Role::year, 5}, {Role::text, 11}, {Role::text, 31}}},
      {Kind::nfl_game,
       "NFL championship game",
       std::regex("^(NLC) +([0-9]{4}) +(EC|WC) +(W|L) +" + team_words + gap +
                  score_points + "$"),
       {{Role::code, 0},
        {Role::year, 5},
        {Role::code, 11},
        {Role::code, 15},
        {Role::text, 18},
        {Role::points_for, 40},
        {Role::points_against, follows}}},
      {Kind::super_bowl,
       "Super Bowl game",
       std::regex("^(S) +\\(([IVX]+)\\) +([0-9]{4}) +(SW|SL) +" + team_words +
                  gap + score_points + "$"),
       {{Role::code, 0},
        {Role::number, 4},
        {Role::year, 12},
        {Role::code, 18},
        {Role::text, 22},
        {Role::points_for, 44},
        {Role::points_against, follows}}},
      {Kind::super_bowl_mvp,
       "Super Bowl MVP",
       std::regex("^(S) +\\(([IVX]+)\\) +([0-9]{4}) +(SMVP) +" + name_words +
                  gap + team_words + "$"),
       {{Role::code, 0},
        {Role::number, 4},
        {Role::year, 12},
        {Role::code, 18},
        {Role::text, 24},
        {Role::text, 44}}},
  };
  return table;
}

std::string kind_name(Kind kind) {
  for (const Layout& layout : layouts()) {
    if (layout.kind == kind) return std::string(layout.name);
  }
  return "?";
}

// The Roman numeral of 1 to 39.
std::string roman(int number) {
  static constexpr std::string_view ones[] = {"",  "I",  "II",  "III",  "IV",
                                              "V", "VI", "VII", "VIII", "IX"};
  std::string text(static_cast<std::size_t>(number / 10), 'X');
  text += ones[number % 10];
  return text;
}

// The number 1 to 39 that `text` writes in Roman numerals, or 0.
int from_roman(std::string_view text) {
  for (int number = 1; number < 40; ++number) {
    if (roman(number) == text) return number;
  }
  return 0;
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

struct Record {
  Kind kind{};
  std::string line;
  int year = 0;
  // The Super Bowl's number; 0 for the other kinds.
  int game = 0;
  std::vector<std::string> codes;
  std::vector<std::string> texts;
  int points_for = -1;
  int points_against = -1;
  // The line with its code fields blanked out: what may hold no code.
  std::string free_text;

  bool winner() const {
    return std::ranges::any_of(codes, [](const std::string& code) {
      return code == "W" || code == "SW";
    });
  }
};

// The record that `line` holds, if it has the layout of one kind exactly.
std::optional<Record> parse_record(const std::string& line) {
  for (const Layout& layout : layouts()) {
    std::smatch match;
    if (!std::regex_match(line, match, layout.pattern)) continue;
    Record record;
    record.kind = layout.kind;
    record.line = line;
    record.free_text = line;
    bool in_place = true;
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
      const Field& field = layout.fields[i];
      const auto& group = match[i + 1];
      const auto start = static_cast<std::size_t>(match.position(i + 1));
      if (field.column != follows && start != field.column) in_place = false;
      const std::string text = group.str();
      switch (field.role) {
        case Role::code:
          record.codes.push_back(text);
          record.free_text.replace(start, text.size(), text.size(), ' ');
          break;
        case Role::number:
          record.game = from_roman(text);
          break;
        case Role::year:
          record.year = std::stoi(text);
          break;
        case Role::text:
          record.texts.push_back(text);
          break;
        case Role::points_for:
          record.points_for = std::stoi(text);
          break;
        case Role::points_against:
          record.points_against = std::stoi(text);
          break;
      }
    }
    if (in_place) return record;
  }
  return std::nullopt;
}

// Every code that the help browser's keyword pages list.
std::set<std::string> catalogue_codes() {
  std::set<std::string> codes;
  for (const helpview::KeywordPageText& page : helpview::keyword_page_texts) {
    for (const helpview::CatalogueLine& line : page.lines) {
      if (line.kind == helpview::LineKind::entry ||
          line.kind == helpview::LineKind::two_entry) {
        codes.emplace(line.code);
      }
      if (line.kind == helpview::LineKind::two_entry) {
        codes.emplace(line.right_code);
      }
    }
  }
  return codes;
}

// The two groups of the first catalogue line of `kind` whose text (or,
// for a field entry, whose code) matches `pattern`; empty if none does.
std::pair<std::string, std::string> catalogue_range(const std::regex& pattern,
                                                    helpview::LineKind kind) {
  for (const helpview::KeywordPageText& page : helpview::keyword_page_texts) {
    for (const helpview::CatalogueLine& line : page.lines) {
      if (line.kind != kind) continue;
      const std::string text(kind == helpview::LineKind::text ? line.text
                                                              : line.code);
      std::smatch match;
      if (std::regex_match(text, match, pattern)) {
        return {match[1].str(), match[2].str()};
      }
    }
  }
  return {};
}

// The years the help says the records cover ("1933 through 1987").
std::pair<int, int> catalogue_years() {
  const auto [first, last] = catalogue_range(
      std::regex("([0-9]{4}) through ([0-9]{4})"), helpview::LineKind::text);
  if (first.empty()) return {0, 0};
  return {std::stoi(first), std::stoi(last)};
}

// The Super Bowl numbers the help lists ("(I) - (XXI)").
std::pair<int, int> catalogue_games() {
  const auto [first, last] =
      catalogue_range(std::regex("\\(([IVX]+)\\) - \\(([IVX]+)\\)"),
                      helpview::LineKind::field_entry);
  return {from_roman(first), from_roman(last)};
}

// A code that may stand in a record's free text: a name is what it is.
struct Allowed {
  std::string_view text;
  std::string_view code;
};

// "A" is a word of the college's name; "SW" and "EC" are inside players'
// names. A lookup of "sw" or "ec" alone lists those records too.
constexpr Allowed allowed_codes[] = {
    {"Texas A&M", "A"},
    {"Lynn Swann", "SW"},
    {"Alan Ameche", "EC"},
};

bool is_allowed(const Record& record, std::string_view code) {
  return std::ranges::any_of(allowed_codes, [&](const Allowed& allowed) {
    return allowed.code == code &&
           record.line.find(allowed.text) != std::string::npos;
  });
}

// The words of the record's free text (runs of letters and digits, as a
// whole-word search takes them) that are codes of `codes`.
std::vector<std::string> code_words(const Record& record,
                                    const std::set<std::string>& codes) {
  std::vector<std::string> found;
  const std::string text = upper(record.free_text);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start =
        text.find_first_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", at);
    if (start == std::string::npos) break;
    std::size_t end =
        text.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (codes.contains(word)) found.push_back(word);
    at = end;
  }
  return found;
}

// The codes of `codes`, of two letters or more, that the record's free
// text holds anywhere, case ignored, as a lookup finds them. (One letter
// is inside nearly every word, so a lookup of it alone finds everything.)
std::vector<std::string> code_substrings(const Record& record,
                                         const std::set<std::string>& codes) {
  std::vector<std::string> found;
  const std::string text = upper(record.free_text);
  for (const std::string& code : codes) {
    if (code.size() >= 2 && text.find(code) != std::string::npos) {
      found.push_back(code);
    }
  }
  return found;
}

class BundledRecords : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(GSQ_RECORDS_FILE, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in),
                  std::istreambuf_iterator<char>());
    std::size_t at = 0;
    while (at < bytes_.size()) {
      std::size_t end = bytes_.find("\r\n", at);
      if (end == std::string::npos) end = bytes_.size();
      lines_.push_back(bytes_.substr(at, end - at));
      at = end + 2;
    }
    for (const std::string& line : lines_) {
      if (auto record = parse_record(line)) records_.push_back(*record);
    }
  }

  // The codes that the file's records carry in their code fields.
  static std::set<std::string> file_codes() {
    std::set<std::string> codes;
    for (const Record& record : records_) {
      codes.insert(record.codes.begin(), record.codes.end());
    }
    return codes;
  }

  static std::vector<const Record*> of_kind(Kind kind) {
    std::vector<const Record*> found;
    for (const Record& record : records_) {
      if (record.kind == kind) found.push_back(&record);
    }
    return found;
  }

  static inline std::string bytes_;
  static inline std::vector<std::string> lines_;
  static inline std::vector<Record> records_;
};

TEST_F(BundledRecords, EveryLineEndsInCrLfAndHoldsAtMost79PlainCharacters) {
  ASSERT_FALSE(bytes_.empty()) << "cannot read " << GSQ_RECORDS_FILE;
  EXPECT_TRUE(bytes_.ends_with("\r\n")) << "the last line has no CR LF";
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + line);
    EXPECT_FALSE(line.empty());
    EXPECT_LE(line.size(), 79u);
    EXPECT_TRUE(std::ranges::all_of(line, [](char c) {
      return c >= ' ' && c <= '~';
    })) << "a CR or LF alone, a tab or a byte that is no printable ASCII";
    EXPECT_FALSE(line.ends_with(" ")) << "blanks at the end";
  }
}

TEST_F(BundledRecords, EveryLineHasTheLayoutOfItsKind) {
  for (const std::string& line : lines_) {
    EXPECT_TRUE(parse_record(line).has_value())
        << "no record of any kind: " << line;
  }
  EXPECT_EQ(records_.size(), lines_.size());
}

TEST_F(BundledRecords, EveryCodeIsOneTheHelpCatalogueLists) {
  const std::set<std::string> catalogue = catalogue_codes();
  ASSERT_FALSE(catalogue.empty());
  for (const std::string& code : file_codes()) {
    EXPECT_TRUE(catalogue.contains(code)) << code;
  }
}

TEST_F(BundledRecords, YearsAreThoseTheHelpNames) {
  const auto [first, last] = catalogue_years();
  ASSERT_NE(first, 0) << "no \"YYYY through YYYY\" in the catalogue";
  for (const Record& record : records_) {
    SCOPED_TRACE(record.line);
    EXPECT_GE(record.year, first);
    EXPECT_LE(record.year, last);
  }
}

// Game I was played in 1967, and one game in each year after it.
TEST_F(BundledRecords, SuperBowlNumbersAreThoseTheHelpNamesWithTheirYears) {
  const auto [first, last] = catalogue_games();
  ASSERT_EQ(first, 1);
  ASSERT_GT(last, first);
  for (const Kind kind : {Kind::super_bowl, Kind::super_bowl_mvp}) {
    int previous = 0;
    std::set<int> games;
    for (const Record* record : of_kind(kind)) {
      SCOPED_TRACE(record->line);
      EXPECT_GE(record->game, first);
      EXPECT_LE(record->game, last);
      EXPECT_GE(record->game, previous) << "games in order";
      EXPECT_EQ(record->year, 1966 + record->game);
      previous = record->game;
      games.insert(record->game);
    }
    EXPECT_EQ(games.size(), static_cast<std::size_t>(last - first + 1))
        << "every game from " << roman(first) << " to " << roman(last);
  }
}

TEST_F(BundledRecords, KindsFollowEachOtherAndYearsRiseWithinEachKind) {
  for (std::size_t i = 1; i < records_.size(); ++i) {
    const Record& before = records_[i - 1];
    const Record& record = records_[i];
    SCOPED_TRACE(before.line + " | " + record.line);
    EXPECT_LE(before.kind, record.kind);
    if (before.kind == record.kind) {
      EXPECT_LE(before.year, record.year);
    }
  }
}

// How many records each kind has: one per season or game, two per game for
// the games, and game XII had two most valuable players.
TEST_F(BundledRecords, EverySeasonOfEachKindIsThere) {
  struct Case {
    Kind kind;
    int first_year;
    int last_year;
    std::map<int, int> per_year_other_than_usual;
    int usual;
  };
  const Case cases[] = {
      {Kind::afl_game, 1960, 1969, {}, 2},
      {Kind::heisman, 1935, 1987, {}, 1},
      {Kind::nfl_game, 1933, 1967, {}, 2},
      {Kind::super_bowl, 1967, 1987, {}, 2},
      {Kind::super_bowl_mvp, 1967, 1987, {{1978, 2}}, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(kind_name(test.kind));
    std::map<int, int> per_year;
    for (const Record* record : of_kind(test.kind)) ++per_year[record->year];
    std::map<int, int> expected;
    for (int year = test.first_year; year <= test.last_year; ++year) {
      const auto other = test.per_year_other_than_usual.find(year);
      expected[year] = other == test.per_year_other_than_usual.end()
                           ? test.usual
                           : other->second;
    }
    EXPECT_EQ(per_year, expected);
  }
}

TEST_F(BundledRecords, EveryGameHasAWinnersThenALosersRecordMirrored) {
  for (const Kind kind : {Kind::afl_game, Kind::nfl_game, Kind::super_bowl}) {
    const std::vector<const Record*> records = of_kind(kind);
    ASSERT_EQ(records.size() % 2, 0u);
    for (std::size_t i = 0; i + 1 < records.size(); i += 2) {
      const Record& won = *records[i];
      const Record& lost = *records[i + 1];
      SCOPED_TRACE(won.line + " | " + lost.line);
      EXPECT_TRUE(won.winner());
      EXPECT_FALSE(lost.winner());
      EXPECT_EQ(won.year, lost.year);
      EXPECT_EQ(won.game, lost.game);
      EXPECT_GT(won.points_for, won.points_against);
      EXPECT_EQ(won.points_for, lost.points_against);
      EXPECT_EQ(won.points_against, lost.points_for);
      EXPECT_NE(won.texts, lost.texts);
      // The NFL's title game was always played between its two
      // conferences; in the AFL's last season both came from the West.
      if (kind == Kind::nfl_game) {
        EXPECT_NE(won.codes[1], lost.codes[1]);
      }
    }
  }
}

TEST_F(BundledRecords, NoNameTeamOrCollegeHoldsACodeAsAWord) {
  const std::set<std::string> catalogue = catalogue_codes();
  for (const Record& record : records_) {
    for (const std::string& code : code_words(record, catalogue)) {
      EXPECT_TRUE(is_allowed(record, code))
          << "the word " << code << " in " << record.line;
    }
  }
}

TEST_F(BundledRecords, NoNameTeamOrCollegeHoldsACodeOfTheFileInsideAWord) {
  const std::set<std::string> codes = file_codes();
  for (const Record& record : records_) {
    for (const std::string& code : code_substrings(record, codes)) {
      EXPECT_TRUE(is_allowed(record, code))
          << code << " inside a word of " << record.line;
    }
  }
}

TEST_F(BundledRecords, EveryAllowedCodeInANameIsStillThere) {
  const std::set<std::string> catalogue = catalogue_codes();
  for (const Allowed& allowed : allowed_codes) {
    SCOPED_TRACE(std::string(allowed.text));
    const bool used = std::ranges::any_of(records_, [&](const Record& r) {
      std::vector<std::string> found = code_words(r, catalogue);
      const std::vector<std::string> inside = code_substrings(r, catalogue);
      found.insert(found.end(), inside.begin(), inside.end());
      return r.line.find(allowed.text) != std::string::npos &&
             std::ranges::find(found, allowed.code) != found.end();
    });
    EXPECT_TRUE(used);
  }
}

// One record of each kind, read field by field.
TEST(RecordLayout, ReadsTheFieldsOfEachKind) {
  struct Case {
    std::string line;
    Kind kind;
    int year;
    int game;
    std::vector<std::string> codes;
    std::vector<std::string> texts;
    int points_for;
    int points_against;
  };
  // clang-format off
  const Case cases[] = {
      {"AF   1969  WC  L  Oakland Raiders       7-17", Kind::afl_game, 1969, 0,
       {"AF", "WC", "L"}, {"Oakland Raiders"}, 7, 17},
      {"CHT  1986  Vinny Testaverde    Miami (Florida)", Kind::heisman, 1986, 0,
       {"CHT"}, {"Vinny Testaverde", "Miami (Florida)"}, -1, -1},
      {"CHT  1968  O. J. Simpson       Southern California", Kind::heisman, 1968, 0,
       {"CHT"}, {"O. J. Simpson", "Southern California"}, -1, -1},
      {"NLC  1940  WC  W  Chicago Bears         73-0", Kind::nfl_game, 1940, 0,
       {"NLC", "WC", "W"}, {"Chicago Bears"}, 73, 0},
      {"S  (XVIII)  1984  SW  Los Angeles Raiders   38-9", Kind::super_bowl, 1984, 18,
       {"S", "SW"}, {"Los Angeles Raiders"}, 38, 9},
      {"S  (XII)    1978  SMVP  Randy White         Dallas Cowboys", Kind::super_bowl_mvp, 1978, 12,
       {"S", "SMVP"}, {"Randy White", "Dallas Cowboys"}, -1, -1},
  };
  // clang-format on
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    const std::optional<Record> record = parse_record(test.line);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->kind, test.kind);
    EXPECT_EQ(record->year, test.year);
    EXPECT_EQ(record->game, test.game);
    EXPECT_EQ(record->codes, test.codes);
    EXPECT_EQ(record->texts, test.texts);
    EXPECT_EQ(record->points_for, test.points_for);
    EXPECT_EQ(record->points_against, test.points_against);
  }
}

// Lines that are no record: each is refused.
TEST(RecordLayout, RefusesLinesOutOfLayout) {
  struct Case {
    const char* why;
    std::string line;
  };
  const Case cases[] = {
      {"score a column early", "NLC  1933  WC  W  Chicago Bears        23-21"},
      {"year a column late", "NLC   1933 WC  W  Chicago Bears         23-21"},
      {"a code the kind does not use",
       "NLC  1933  NE  W  Chicago Bears         23-21"},
      {"code in lower case", "nlc  1933  WC  W  Chicago Bears         23-21"},
      {"a tab", "NLC  1933  WC  W  Chicago Bears\t        23-21"},
      {"no score", "AF   1960  EC  W  Houston Oilers"},
      {"last name only", "CHT  1935  Berwanger           Chicago"},
      {"no college", "CHT  1935  Jay Berwanger"},
      {"one blank before the college", "CHT  1935  Jay Berwanger Chicago"},
      {"game number without parentheses",
       "S  XIII     1979  SW  Pittsburgh Steelers   35-31"},
      {"MVP's team in the score's place",
       "S  (XIII)   1979  SMVP  Terry Bradshaw    Pittsburgh Steelers"},
      {"a trailing blank",
       "S  (XXI)    1987  SMVP  Phil Simms          "
       "New York Giants "},
      {"empty", ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.why);
    EXPECT_FALSE(parse_record(test.line).has_value()) << test.line;
  }
}

// The checks for codes in names find what a lookup would find.
TEST(RecordLayout, FindsCodesInNamesTeamsAndColleges) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
    std::vector<std::string> inside;
  };
  const std::set<std::string> codes = {"A",  "AF", "EC", "NE", "S",
                                       "SL", "SW", "W",  "WC"};
  const Case cases[] = {
      {"NLC  1950  EC  W  SW Rangers            30-28", {"SW"}, {"SW"}},
      {"S  (X)      1976  SMVP  Lynn Swann          Pittsburgh Steelers",
       {},
       {"SW"}},
      {"CHT  1957  John David Crow     Texas A&M", {"A"}, {}},
      {"AF   1960  EC  W  Houston Oilers        24-16", {}, {}},
      {"NLC  1934  EC  W  New York Giants       30-13", {}, {"NE"}},
      {"CHT  1954  Alan Ameche         Wisconsin", {}, {"EC"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    const std::optional<Record> record = parse_record(test.line);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(code_words(*record, codes), test.words);
    EXPECT_EQ(code_substrings(*record, codes), test.inside);
  }
}

}  // namespace
