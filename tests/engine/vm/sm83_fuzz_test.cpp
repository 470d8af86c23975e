// Bounded random-input tests of the assembler, which reads routine sources
// from disk when no baked copy exists: whatever the text, it must either
// assemble or refuse with an SM83 assembler error naming a line of that
// text, and never crash, hang or read out of bounds (the sanitiser build
// checks the last).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/vm/sm83_assembler.hpp"
#include "support/test_data.hpp"

namespace travune::vm {
namespace {

constexpr std::string_view kPrefix = "SM83 assembler, line ";

// Lines are newlines plus one, so an empty source has 1 line and "nop\n" has 2.
std::uint64_t lineCount(const std::string& source) {
  return 1 + static_cast<std::uint64_t>(std::count(source.begin(), source.end(), '\n'));
}

// Checks one input: success, or a well-formed refusal that names a line of
// the source. Returns the byte count on success.
std::optional<std::size_t> checkInput(const std::string& source,
                                      std::optional<std::uint32_t> origin) {
  try {
    // Success yields the byte count so checkSource can compare the two placements.
    return Sm83Assembler::assemble(source, Sm83Assembler::predefinedSymbols(), origin).bytes.size();
  } catch (const std::runtime_error& error) {
    const std::string message = error.what();
    EXPECT_TRUE(message.starts_with(kPrefix)) << message;
    // The search starts after the prefix because a message may itself hold ": ", as in "org:
    // expected 1 operand(s)"; the first one after the prefix ends the number.
    const std::size_t colon = message.find(": ", kPrefix.size());
    EXPECT_NE(colon, std::string::npos) << message;
    if (colon != std::string::npos) {
      const std::string digits = message.substr(kPrefix.size(), colon - kPrefix.size());
      EXPECT_FALSE(digits.empty()) << message;
      EXPECT_TRUE(std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) << message;
      // More than 18 digits could overflow stoull, and empty digits have already failed; both map
      // to 0, which the next check rejects.
      const std::uint64_t line = digits.empty() || digits.size() > 18 ? 0 : std::stoull(digits);
      EXPECT_GE(line, 1u) << message;
      EXPECT_LE(line, lineCount(source)) << message;
      // At least one character of message must follow the colon and space.
      EXPECT_GT(message.size(), colon + 2) << "empty message: " << message;
    }
  } catch (const std::exception& error) {
    ADD_FAILURE() << "not an assembler error: " << error.what();
  }
  // A refusal, like any failure, gives no length.
  return std::nullopt;
}

// Each input is assembled twice, with no address and at $0160, then parsed alone to check its
// statement records.
void checkSource(const std::string& source) {
  SCOPED_TRACE(::testing::PrintToString(source));
  const std::optional<std::size_t> withoutAddress = checkInput(source, std::nullopt);
  const std::optional<std::size_t> atArena = checkInput(source, 0x0160);
  // Lengths never depend on values, so where both succeed they agree.
  if (withoutAddress && atArena) {
    EXPECT_EQ(*withoutAddress, *atArena);
  }
  // Each parsed statement must carry a line inside the source, a mnemonic with no capital letters
  // and operands stripped of whitespace and commas.
  for (const Sm83Statement& statement : Sm83Assembler::parseSource(source)) {
    EXPECT_GE(statement.line, 1u);
    EXPECT_LE(statement.line, lineCount(source));
    EXPECT_TRUE(std::none_of(statement.mnemonic.begin(), statement.mnemonic.end(),
                             [](char c) { return c >= 'A' && c <= 'Z'; }));
    for (const std::string& operand : statement.operands) {
      EXPECT_EQ(operand.find_first_of(" \t\n\v\f\r,"), std::string::npos) << operand;
    }
  }
}

// Reads a routine from src/vm under the source tree byte for byte, so \r\n is kept; a file that
// cannot be read gives an empty string, which MutatedValidSources stops on.
std::string readRoutine(const std::string& name) {
  std::ifstream file(vastrel::test::sourceDirectory() / "src/vm" / name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class Sm83FuzzTest : public ::testing::Test {
 protected:
  // The fixed seed makes every run draw the same inputs, so a failure repeats.
  std::mt19937_64 random_{20240611};

  // Uniform over 0..bound-1; bound must be at least 1, since 0 would make the upper limit wrap.
  // Each call here passes a positive constant or a size known to be non-zero.
  std::size_t below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
  }
  // Any of the 256 byte values, NUL and bytes above $7F included.
  char anyByte() { return static_cast<char>(below(256)); }
  // Bytes that the syntax gives a meaning, more often than chance would.
  char syntaxByte() {
    // Newline is listed twice to make line breaks more common; below(3) == 0 picks a raw byte one
    // time in three, the list otherwise.
    static constexpr std::string_view kSyntax = "\n\n\r\t ;:,[]+-$%.0123456789abcfhlrzAF_";
    return below(3) == 0 ? anyByte() : kSyntax[below(kSyntax.size())];
  }
};

TEST_F(Sm83FuzzTest, RandomBytes) {
  // 1500 sources of 0 to 159 bytes, alternating between syntax-weighted and raw bytes.
  for (int i = 0; i < 1500; ++i) {
    std::string source(below(160), '\0');
    const bool syntaxHeavy = i % 2 == 0;
    for (char& c : source) c = syntaxHeavy ? syntaxByte() : anyByte();
    checkSource(source);
  }
}

TEST_F(Sm83FuzzTest, TokenSoup) {
  // Mnemonics, registers, conditions, boundary and overflowing numbers, good and bad label
  // spellings, punctuation, line endings, NUL and non-ASCII bytes; repeated entries such as ","
  // and "\n" are drawn more often.
  static const std::vector<std::string> kTokens = {"nop",
                                                   "ld",
                                                   "ldh",
                                                   "add",
                                                   "adc",
                                                   "sub",
                                                   "sbc",
                                                   "and",
                                                   "xor",
                                                   "or",
                                                   "cp",
                                                   "inc",
                                                   "dec",
                                                   "jp",
                                                   "jr",
                                                   "call",
                                                   "ret",
                                                   "reti",
                                                   "rst",
                                                   "push",
                                                   "pop",
                                                   "rlc",
                                                   "swap",
                                                   "bit",
                                                   "res",
                                                   "set",
                                                   "stop",
                                                   "halt",
                                                   "org",
                                                   "ORG",
                                                   "frob",
                                                   "a",
                                                   "b",
                                                   "c",
                                                   "[hl]",
                                                   "hl",
                                                   "sp",
                                                   "af",
                                                   "bc",
                                                   "de",
                                                   "[c]",
                                                   "[hl+]",
                                                   "[hld]",
                                                   "[$ff00+c]",
                                                   "sp+",
                                                   "sp-2",
                                                   "nz",
                                                   "z",
                                                   "nc",
                                                   "0",
                                                   "7",
                                                   "8",
                                                   "255",
                                                   "256",
                                                   "-129",
                                                   "$",
                                                   "%",
                                                   "$ff44",
                                                   "$FFFF",
                                                   "$10000",
                                                   "%102",
                                                   "0x10",
                                                   "99999999999999999999",
                                                   "$ffffffffffffffffff",
                                                   "rly",
                                                   "rie",
                                                   "rdiv",
                                                   "label",
                                                   "label:",
                                                   "loop:",
                                                   ".x:",
                                                   "_y:",
                                                   "1abc:",
                                                   "loop",
                                                   "label+1",
                                                   "-",
                                                   "+",
                                                   "--",
                                                   ",",
                                                   ",",
                                                   ",",
                                                   "[",
                                                   "]",
                                                   ":",
                                                   ";",
                                                   ";;",
                                                   "\n",
                                                   "\n",
                                                   "\n",
                                                   "\r\n",
                                                   " ",
                                                   " ",
                                                   "\t",
                                                   "\xFF",
                                                   std::string(1, '\0'),
                                                   "\xC3\xA9"};
  for (int i = 0; i < 1500; ++i) {
    std::string source;
    // Up to 39 tokens; a space follows only half of them, so others fuse, as ld then a gives lda.
    const std::size_t count = below(40);
    for (std::size_t t = 0; t < count; ++t) {
      source += kTokens[below(kTokens.size())];
      if (below(2) == 0) source += ' ';
    }
    checkSource(source);
  }
}

TEST_F(Sm83FuzzTest, MutatedValidSources) {
  // Three routine files from the source tree plus two inline seeds covering ORG, labels, high-page
  // names, sp forms, CB operations and rst.
  std::vector<std::string> seeds = {readRoutine("random.asm"), readRoutine("garbage.asm"),
                                    readRoutine("audio_boot.asm")};
  // ASSERT stops the test at once, since mutating an empty seed would exercise nothing.
  for (const std::string& seed : seeds) ASSERT_FALSE(seed.empty());
  seeds.push_back(
      "org $c000\nstart: ld hl,table\n ld a,[hl+]\n ldh [rNR52],a\n call nz,start\n"
      " jp start\ntable: rst $38\n bit 7,[hl]\n add sp,-2\n ld hl,sp+4\n push af\n ret\n");
  seeds.push_back("top:\n jr nz,top\n ld [$c000],sp\n xor a,a\n cp 255\n ret z\n");

  for (int i = 0; i < 1500; ++i) {
    std::string source = seeds[below(seeds.size())];
    const std::size_t mutations = 1 + below(4);
    // One to four mutations; the loop stops early once the source is empty, because below(0) is
    // not allowed.
    for (std::size_t m = 0; m < mutations && !source.empty(); ++m) {
      const std::size_t at = below(source.size());
      // Six kinds of mutation, each equally likely.
      switch (below(6)) {
        case 0:  // drop a few bytes
          // erase clips a count that runs past the end, so fewer bytes than asked may go.
          source.erase(at, 1 + below(6));
          break;
        case 1:  // insert a byte
          source.insert(source.begin() + static_cast<std::ptrdiff_t>(at), syntaxByte());
          break;
        case 2:  // replace a byte
          source[at] = syntaxByte();
          break;
        case 3:  // duplicate a line, so labels repeat
          // end is the newline closing the line that holds at, and that whole line, newline
          // included, is copied right after it. A last line with no newline is left alone, and
          // when at is itself a newline rfind finds that same one, so the copy is empty.
          if (const std::size_t end = source.find('\n', at); end != std::string::npos) {
            const std::size_t begin = source.rfind('\n', at);
            const std::size_t from = begin == std::string::npos ? 0 : begin + 1;
            source.insert(end + 1, source.substr(from, end + 1 - from));
          }
          break;
        case 4:  // change the case of a byte
          // Flipping bit 5 swaps the case of ASCII letters and changes other bytes too: a space
          // becomes NUL and '0' becomes $10.
          source[at] = static_cast<char>(source[at] ^ 0x20);
          break;
        default:  // cut the source short
          // at is below the size, so this always shortens the source, to nothing when at is 0.
          source.resize(at);
          break;
      }
    }
    checkSource(source);
  }
}

}  // namespace
}  // namespace travune::vm
