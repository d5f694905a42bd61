// Runs searches through every scanner and generates cases for them.
#include "testing/scan_tester.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "listing.h"
#include "run.h"
#include "scan_state.h"
#include "testing/fakes.h"

namespace kws::testing {
namespace {

// A stream whose writes land in one transcript shared with the other
// stream, each led by its tag, so the order of listing and pauses shows.
class TranscriptSink final : public ByteSink {
 public:
  // Keeps a reference and a view, not copies, so the transcript and the tag's characters must
  // outlive the sink.
  TranscriptSink(std::string& transcript, std::string_view tag)
      : transcript_(transcript), tag_(tag) {}
  void write(std::string_view bytes) override {
    // The tag is added once for each call, so the way output is split counts too: "ab" in one
    // write gives "<1>ab", in two writes "<1>a<1>b", and the outcomes differ.
    transcript_.append(tag_);
    transcript_.append(bytes);
  }
  void flush() override {}
  int error() const override { return 0; }

 private:
  std::string& transcript_;
  std::string_view tag_;
};

// Slash and quote are left out because make_term places them itself, as separators and as a
// leading mark.
constexpr std::string_view term_bytes = "abcxAB.-_ ";
constexpr std::string_view text_bytes = "abcxyzABCXYZ .-_,0123456789\tabc  xa";
// Large files are mostly made of bytes no term holds: a hit at every other
// byte makes the reference scanner slow where it is quadratic (option a).
constexpr std::string_view sparse_bytes = "yzYZ0123456789,\tqyyzz ";
// The order matters: make_text draws a text's usual line end from the first four entries only.
constexpr std::array<std::string_view, 12> line_ends = {
    "\n",     "\r\n",   "\r",     "\n\r",     "\n\n",   "\r\r",
    "\r\r\n", "\r\n\r", "\n\r\n", "\r\n\r\n", "\n\r\r", "\n\n\r\n"};
// Odd bytes: NUL, bytes that lose bit 7 into a line end or a letter, a
// UTF-8 letter, a control byte that counts towards the binary test.
constexpr std::array<std::string_view, 7> odd_bytes = {
    std::string_view("\0", 1),
    "\x8a",
    "\x8d",
    "\xe1",
    "\xc3\xa9",
    "\x02",
    "\xc1"};
constexpr std::array<std::size_t, 9> long_lines = {97,   98,   99,   100,  101,
                                                   4095, 4096, 4097, 30000};

// The view must not be empty, since below takes a remainder by its size.
char pick(CaseRandom& random, std::string_view from) {
  return from[random.below(from.size())];
}

// Builds one to six alternatives joined by single slashes, at times after a leading quote. The
// random draws decide the shape, so adding or moving one changes the terms a given seed produces.
std::string make_term(CaseRandom& random) {
  std::string term;
  if (random.chance(5)) term.push_back('"');
  const std::size_t alternatives = 1 + random.below(random.chance(10) ? 6 : 3);
  for (std::size_t a = 0; a < alternatives; ++a) {
    if (a > 0) term.push_back('/');
    std::size_t length = 1 + random.below(5);
    if (random.chance(10)) length = 10 + random.below(20);
    // Drawn last, so it overrides the lengths above: 1 to 5 as a rule, 10 to 29 now and then, 30
    // to 33 rarely.
    if (random.chance(2)) length = 30 + random.below(4);
    for (std::size_t i = 0; i < length; ++i) {
      if (random.chance(4)) {
        // A doubled slash counts as one step of the loop, so a term can hold more bytes than
        // length says.
        term += "//";
      } else if (random.chance(3)) {
        term.push_back(pick(random, "\xe1\x8a\xc3"));
      } else {
        term.push_back(pick(random, term_bytes));
      }
    }
  }
  return term;
}

// A piece of a term's text, its case or a byte changed now and then, so
// that the data holds hits and near misses.
std::string near_term(CaseRandom& random,
                      const std::vector<std::string>& terms) {
  const std::string& term = terms[random.below(terms.size())];
  std::string piece;
  for (const char c : term) {
    if (c == '/' || c == '"') {
      // At a separator the piece so far is either kept as the result or thrown away for the next
      // alternative: "ab/cd" yields text from "ab" or from "cd", never from both. A leading quote
      // or a doubled slash can make the result empty, which callers must accept.
      if (random.chance(50)) break;
      piece.clear();
      continue;
    }
    char byte = c;
    if (byte >= 'a' && byte <= 'z' && random.chance(30))
      byte = static_cast<char>(byte - 32);
    if (random.chance(5)) byte = pick(random, text_bytes);
    // Setting bit 7 turns 'a' (0x61) into 0xE1, a byte that equals the letter again only if that
    // bit is dropped.
    if (random.chance(3))
      byte = static_cast<char>(static_cast<unsigned char>(byte) | 0x80U);
    piece.push_back(byte);
  }
  return piece;
}

// Adds one element at a time (a long line, a near term, an odd byte or filler), often with a line
// end after it, until the size is reached. The line length, the shares of hits and odd bytes and
// the usual line end are drawn once, so each text has a character of its own.
std::string make_text(CaseRandom& random, const std::vector<std::string>& terms,
                      std::size_t size) {
  std::string text;
  const std::size_t line_length = random.chance(20)   ? 20
                                  : random.chance(20) ? 200
                                                      : 90;
  const bool large = size > 6000;
  const std::string_view filler = large ? sparse_bytes : text_bytes;
  const unsigned hit_percent =
      static_cast<unsigned>(random.below(large ? 8 : 30));
  const unsigned odd_percent =
      random.chance(50) ? 0 : static_cast<unsigned>(1 + random.below(4));
  const std::string_view usual_end = line_ends[random.below(4)];
  while (text.size() < size) {
    // One roll is split into bands. With hit_percent 10 and odd_percent 3, rolls 0 and 1 give a
    // long line, 2 to 11 a near term, 12 to 14 an odd byte, and the rest filler.
    const std::size_t roll = random.below(100);
    if (roll < 2) {
      const std::size_t length = long_lines[random.below(long_lines.size())];
      const bool blanks = random.chance(50);
      for (std::size_t i = 0; i < length; ++i) {
        text.push_back(blanks && random.chance(8) ? ' '
                                                  : pick(random, "abcxyz"));
      }
    } else if (roll < 2 + hit_percent) {
      text += near_term(random, terms);
    } else if (roll < 2 + hit_percent + odd_percent) {
      text += odd_bytes[random.below(odd_bytes.size())];
    } else {
      const std::size_t length = random.below(line_length);
      for (std::size_t i = 0; i < length; ++i)
        text.push_back(pick(random, filler));
    }
    // Without a line end the next element joins the same line, so lines also grow beyond
    // line_length.
    if (random.chance(60)) {
      text += random.chance(85) ? usual_end
                                : line_ends[random.below(line_ends.size())];
    }
  }
  // The last element may overshoot; the cut gives exactly the size asked for and can fall inside a
  // CR LF pair or a term.
  text.resize(size);
  return text;
}

// Sizes around the first read and every refill, and small ones; with
// option a large files are rarer, as every hit costs a look at the line.
std::size_t make_size(CaseRandom& random, bool all_on_a_line) {
  std::size_t roll = random.below(100);
  // Three of four large draws become small ones here, which brings large files from 6 percent down
  // to about 1.5.
  if (all_on_a_line && roll >= 94 && random.chance(75)) roll = 0;
  // Zero is possible, so empty files are among the cases.
  if (roll < 60) return random.below(600);
  if (roll < 94) return 600 + random.below(3000);
  const std::size_t end = scan_buffer_size + random.below(3) * refill_size;
  // Gives end - 1, end or end + 1; the line below spreads evenly over 1000 bytes to either side
  // instead.
  if (random.chance(40)) return end - 1 + random.below(3);
  return end - 1000 + random.below(2001);
}

// Puts a term's text where the scan's edges are: the pass limits and the
// ends of the buffer.
void plant_at_edges(CaseRandom& random, const std::vector<std::string>& terms,
                    std::string& text) {
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t edges[] = {
        scan_buffer_size - pass_margin + k * refill_size,
        scan_buffer_size + k * refill_size, carry_over_size + k * refill_size};
    for (const std::size_t edge : edges) {
      if (!random.chance(50)) continue;
      const std::string piece = near_term(random, terms);
      // The shift runs from 0 to two more than the piece's length. For a piece of 4 bytes, 0
      // starts it on the edge, 1 to 3 lay it across, 4 ends it just before, and 5 or 6 leave a
      // gap. The min keeps the unsigned subtraction from wrapping.
      const std::size_t at =
          edge - std::min(edge, random.below(piece.size() + 3));
      // Bytes are overwritten, not inserted, so the size chosen by make_size holds and edges
      // beyond a short text change nothing.
      for (std::size_t i = 0; i < piece.size() && at + i < text.size(); ++i) {
        text[at + i] = piece[i];
      }
      // A NUL a little before makes the fast scanner's blocks begin
      // anywhere relative to the edge.
      const std::size_t nul = 64 + random.below(block_size + 64);
      // Testing at > nul first keeps at - nul from wrapping below zero.
      if (random.chance(50) && at > nul && at - nul < text.size()) {
        text[at - nul] = '\0';
      }
    }
  }
}

}  // namespace

// Builds new fakes for each call, so outcomes for different routines and chunk sizes can be
// compared without leftovers from the run before.
ScanOutcome run_scan_case(const ScanCase& scan_case, ScanRoutine routine,
                          std::size_t chunk) {
  ScanOutcome outcome;
  TranscriptSink out(outcome.transcript, "<1>");
  TranscriptSink err(outcome.transcript, "<2>");
  MemoryFile file;
  file.chunk = chunk;
  MemoryDirectory directory;
  for (const auto& [name, content] : scan_case.files) {
    file.files[name] = content;
    directory.directories["."].push_back({name, true});
  }
  ScriptedKeys keys;
  keys.keys.assign(scan_case.keys.begin(), scan_case.keys.end());
  ThrowingEnd run_end;
  Platform platform{
      out,  err, file, directory, keys, run_end, scan_case.stdout_is_file,
      false};
  const std::vector<std::string_view> views(scan_case.arguments.begin(),
                                            scan_case.arguments.end());
  // This flag is shared by the whole process, unlike the fakes; one left set by an earlier run
  // would reach this one.
  interrupt_requested = 0;
  try {
    outcome.exit_code = run(views, platform, routine);
  } catch (const RunEnded& ended) {
    outcome.exit_code = ended.exit_code;
  }
  return outcome;
}

std::vector<ScanRoutine> fast_routines() {
  std::vector<ScanRoutine> routines;
  for (const ScanRoutine routine :
       {ScanRoutine::portable, ScanRoutine::sse2, ScanRoutine::avx2}) {
    // Routines this CPU cannot run are skipped, so the list varies by machine. Neither reference
    // nor best is ever in it.
    if (routine_available(routine)) routines.push_back(routine);
  }
  return routines;
}

const char* routine_name(ScanRoutine routine) {
  switch (routine) {
    case ScanRoutine::reference:
      return "reference";
    case ScanRoutine::portable:
      return "portable";
    case ScanRoutine::sse2:
      return "sse2";
    case ScanRoutine::avx2:
      return "avx2";
    case ScanRoutine::best:
      return "best";
  }
  // Reached only by a value outside the enumeration; with no default case, compilers can warn when
  // a new routine lacks a name.
  return "?";
}

// The state moves by a fixed step, wrapping at 64 bits, and only a copy is mixed into the result.
// A seed of 0 therefore works like any other.
std::uint64_t CaseRandom::next() {
  state_ += 0x9E3779B97F4A7C15U;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9U;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBU;
  return z ^ (z >> 31);
}

// Everything comes from the generator in a fixed order, so a seed is enough to repeat a case. A
// draw added or moved here or in a helper changes all that follows it.
ScanCase generate_case(CaseRandom& random) {
  ScanCase scan_case;
  std::string options = "-";
  for (const char letter : std::string_view("abcdfhluwt")) {
    if (random.chance(letter == 'd' ? 10 : 25)) options.push_back(letter);
  }
  if (random.chance(25)) options += std::to_string(random.below(16));
  // A lone "-" means no option was drawn and is left out.
  if (options.size() > 1) scan_case.arguments.push_back(options);
  std::vector<std::string> terms;
  const std::size_t term_count = 1 + random.below(random.chance(15) ? 6 : 3);
  for (std::size_t i = 0; i < term_count; ++i)
    terms.push_back(make_term(random));
  scan_case.arguments.insert(scan_case.arguments.end(), terms.begin(),
                             terms.end());
  const std::size_t file_count = random.chance(15) ? 2 : 1;
  for (std::size_t i = 0; i < file_count; ++i) {
    const bool all_on_a_line = options.find('a') != std::string::npos;
    std::string text =
        make_text(random, terms, make_size(random, all_on_a_line));
    plant_at_edges(random, terms, text);
    scan_case.files.emplace_back(i == 0 ? "A.TXT" : "B.TXT", text);
  }
  // The file specification must come last; with two files the wildcard is what selects both.
  scan_case.arguments.emplace_back(file_count == 1 ? "A.TXT" : "*.TXT");
  scan_case.stdout_is_file = random.chance(70);
  // Draws none to three keys. A run that pauses more often gets no_terminal from ScriptedKeys.
  for (std::size_t i = random.below(4); i > 0; --i) {
    scan_case.keys.push_back(random.chance(85) ? ' ' : 3);
  }
  return scan_case;
}

// File contents appear only as sizes, since they can be many thousands of bytes long; the seed is
// needed to get them back.
std::string describe(const ScanCase& scan_case) {
  std::string text = "arguments:";
  for (const std::string& argument : scan_case.arguments) {
    text += " [" + visible(argument) + "]";
  }
  for (const auto& [name, content] : scan_case.files) {
    text += "\nfile " + name + ": " + std::to_string(content.size()) + " bytes";
  }
  text += scan_case.stdout_is_file ? "\nto a file" : "\nto the screen";
  return text;
}

}  // namespace kws::testing
