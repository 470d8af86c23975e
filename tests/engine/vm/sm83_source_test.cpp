/*
 * Checks how the SM83 assembler cuts source text into statements, keeps its symbol table and
 * evaluates operand expressions. Most tests hold their cases as rows of input and expected result
 * and run them in a loop, so a new case needs only a new row. Errors are checked as whole
 * messages: errorOf's result for a call is compared with lineError's text for a line number.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/vm/sm83_assembler.hpp"
#include "sm83_test_helpers.hpp"

namespace travune::vm {
namespace {

using test::errorOf;
using test::lineError;

// One parsing row: the source text and the statements it must yield, each written as line number,
// labels, mnemonic and operands.
struct ParseCase {
  std::string source;
  std::vector<Sm83Statement> expected;
};

TEST(Sm83SourceTest, CutsLinesIntoStatements) {
  const std::vector<ParseCase> cases = {
      {"LD A, [HL]", {{1, {}, "ld", {"a", "[hl]"}}}},
      {"ld [ hl + ], a ; store; and more", {{1, {}, "ld", {"[hl+]", "a"}}}},
      {"start: .next: nop", {{1, {"start", ".next"}, "nop", {}}}},
      {"Loop:", {{1, {"loop"}, "", {}}}},
      {"label:   ; nothing else", {{1, {"label"}, "", {}}}},
      {"_x:Y: ret", {{1, {"_x", "y"}, "ret", {}}}},
      // Only the first character of a label is examined.
      {"next piece: nop", {{1, {"next piece"}, "nop", {}}}},
      {"1abc: nop", {{1, {}, "1abc:", {"nop"}}}},
      {"x::nop", {{1, {"x"}, ":nop", {}}}},
      {"nop\n\nfoo", {{1, {}, "nop", {}}, {3, {}, "foo", {}}}},
      {"nop\r\nhalt\r\n", {{1, {}, "nop", {}}, {2, {}, "halt", {}}}},
      {"", {}},
      {"; only a comment\n \t \v\f\r\n", {}},
      {"cp a,", {{1, {}, "cp", {"a", ""}}}},
      {"cp ,a", {{1, {}, "cp", {"", "a"}}}},
      {"cp  ,  ,  ", {{1, {}, "cp", {"", "", ""}}}},
      {"LD\tA,\vB", {{1, {}, "ld", {"a", "b"}}}},
      {"ld hl , sp + 2", {{1, {}, "ld", {"hl", "sp+2"}}}},
      // Bytes above 0x7F are ordinary characters: neither whitespace nor letters.
      {"ld\xA0"
       "a",
       {{1,
         {},
         "ld\xA0"
         "a",
         {}}}},
      {"\xC3\xA9t\xC3\xA9: nop", {{1, {}, "\xC3\xA9t\xC3\xA9:", {"nop"}}}},
      {"JP Z, Far_Away", {{1, {}, "jp", {"z", "far_away"}}}},
  };
  // Streaming the source into the failure message shows which row failed.
  for (const ParseCase& c : cases) {
    EXPECT_EQ(Sm83Assembler::parseSource(c.source), c.expected) << "source: " << c.source;
  }
}

TEST(Sm83SourceTest, TrimRemovesOnlyTheSixWhitespaceCharacters) {
  // NUL and the 0xA0 byte are not among the six characters, so they survive at both ends.
  EXPECT_EQ(Sm83Assembler::trim("\t\n\v\f\r x y \r\n"), "x y");
  EXPECT_EQ(Sm83Assembler::trim(std::string("\0x\0", 3)), std::string("\0x\0", 3));
  EXPECT_EQ(Sm83Assembler::trim("\xA0x\xA0"), "\xA0x\xA0");
  EXPECT_EQ(Sm83Assembler::trim("   "), "");
}

// Index and value are both checked, so reordering the table fails this test just as changing an
// address does.
TEST(Sm83SourceTest, PredefinedSymbolsAreTheHardwareRegistersInOrder) {
  const SymbolTable table = Sm83Assembler::predefinedSymbols();
  ASSERT_EQ(table.size(), 56u);
  const std::vector<std::pair<std::size_t, SymbolEntry>> spotChecks = {
      {0, {"rjoyp", 0xFF00}},  {1, {"rp1", 0xFF00}},    {4, {"rdiv", 0xFF04}},
      {13, {"rly", 0xFF44}},   {14, {"rlyc", 0xFF45}},  {27, {"rhdma5", 0xFF55}},
      {28, {"rrp", 0xFF56}},   {34, {"rie", 0xFFFF}},   {35, {"rnr10", 0xFF10}},
      {41, {"rnr22", 0xFF17}}, {42, {"rnr23", 0xFF18}}, {55, {"rnr52", 0xFF26}},
  };
  for (const auto& [index, entry] : spotChecks) {
    EXPECT_EQ(table[index].name, entry.name) << index;
    EXPECT_EQ(table[index].value, entry.value) << index;
  }
  // A repeated name makes insert's second member false. Aliases with equal values, such as rjoyp
  // and rp1 at 0xFF00, are still allowed.
  std::set<std::string> names;
  for (const SymbolEntry& entry : table) {
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    EXPECT_GE(entry.value, 0xFF00u) << entry.name;
    EXPECT_LE(entry.value, 0xFFFFu) << entry.name;
  }
  // These names must stay absent even though neighbours such as rnr22 are present.
  EXPECT_FALSE(Sm83Assembler::findSymbol(table, "rnr20"));
  EXPECT_FALSE(Sm83Assembler::findSymbol(table, "rnr40"));
}

TEST(Sm83SourceTest, DefineSymbolReplacesOrAppends) {
  SymbolTable table;
  // Redefining "a" overwrites its value in place at index 0 instead of appending, so the table
  // keeps two entries.
  Sm83Assembler::defineSymbol(table, "a", 1);
  Sm83Assembler::defineSymbol(table, "b", 2);
  Sm83Assembler::defineSymbol(table, "a", 3);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].name, "a");
  EXPECT_EQ(table[0].value, 3u);
  EXPECT_EQ(Sm83Assembler::findSymbol(table, "b"), 2u);
  EXPECT_FALSE(Sm83Assembler::findSymbol(table, "c"));
}

// A leading sign belongs to the first term, and the first later '+' or '-' splits off the right
// term, so "-5+3" is -5 plus 3 = -2. "rly+1" is 0xFF44 + 1 = 0xFF45 = 65349, the same as rlyc.
TEST(Sm83SourceTest, EvaluatesNumbersNamesAndOneOperator) {
  SymbolTable table = Sm83Assembler::predefinedSymbols();
  Sm83Assembler::defineSymbol(table, "later", 0x1234);
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"$ff45", 65349},
      {"$FF45", 65349},
      {"rlyc", 65349},
      {"%1010", 10},
      {"-$10", -16},
      {"rly+1", 65349},
      {" rly - 1 ", 0xFF43},
      {"+5", 5},
      {"-5+3", -2},
      {"-5-3", -8},
      {"0", 0},
      {"007", 7},
      {"later+2", 0x1236},
      // Numbers wrap in 64 bits without complaint.
      {"$ffffffffffffffff", -1},
      {"18446744073709551616", 0},
      {"%1" + std::string(64, '0'), 0},
      {"$8000000000000000-1", std::numeric_limits<std::int64_t>::max()},
  };
  // With firstPass false every name must resolve, which is why "later" is defined first. For
  // wrapping, $8000000000000000 reads as 2^63 and lands on the int64 minimum, and subtracting 1
  // wraps it to the maximum.
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(Sm83Assembler::evaluate(text, 1, table, false), value) << text;
  }
}

// With firstPass true an unknown name counts as 0, so "later+2" gives 2. The same call with
// firstPass false throws and names the symbol and the given line.
TEST(Sm83SourceTest, UndefinedNamesCountAsZeroOnlyInTheFirstPass) {
  const SymbolTable table = Sm83Assembler::predefinedSymbols();
  EXPECT_EQ(Sm83Assembler::evaluate("later+2", 4, table, true), 2);
  EXPECT_EQ(errorOf([&] { Sm83Assembler::evaluate("later+2", 4, table, false); }),
            lineError(4, "unknown symbol 'later'"));
}

// The right side is one unsigned term, so "1+2+3" reads "2+3" as a number and "5+-1" looks up "-1"
// as a name.
TEST(Sm83SourceTest, RefusesMalformedExpressions) {
  SymbolTable table = Sm83Assembler::predefinedSymbols();
  SymbolTable positions;
  Sm83Assembler::defineSymbol(positions, "start", 0);
  Sm83Assembler::defineSymbol(table, "start", 0);
  struct Case {
    std::string text;
    bool firstPass;
    std::string message;
  };
  // "start" is in the ordinary table too, yet its entry in the positions table still triggers this
  // error.
  const std::string position =
      "'start' is a position in this source, and the source has no address — say where it is "
      "with ORG, or let the machine place it";
  const std::vector<Case> cases = {
      {"", true, "empty expression"},
      {" \t ", false, "empty expression"},
      {"$", true, "empty number"},
      {"%", true, "empty number"},
      {"5+$", true, "empty number"},
      {"%102", true, "invalid digit in numeric literal"},
      {"0x10", true, "invalid digit in numeric literal"},
      {"$g", true, "invalid digit in numeric literal"},
      {"12a", true, "invalid digit in numeric literal"},
      {"1+2+3", true, "invalid digit in numeric literal"},
      // The left term is evaluated before the right.
      {"%2+$", true, "invalid digit in numeric literal"},
      {"$+%2", true, "empty number"},
      {"-", true, "empty expression term"},
      {"+", true, "empty expression term"},
      {"--5", true, "empty expression term"},
      {"5+", true, "empty expression term"},
      {"5-", false, "empty expression term"},
      {"nothere", false, "unknown symbol 'nothere'"},
      {"rly+b-1", false, "unknown symbol 'b-1'"},
      {"5+-1", false, "unknown symbol '-1'"},
      {"start+1", false, position},
      {"1+start", false, position},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf([&] { Sm83Assembler::evaluate(c.text, 9, table, c.firstPass, &positions); }),
              lineError(9, c.message))
        << c.text;
  }
  // A term evaluated on its own fails with the same message as a dangling operator.
  EXPECT_EQ(errorOf([&] { Sm83Assembler::evaluateTerm("", 2, table, true); }),
            lineError(2, "empty expression term"));
}

TEST(Sm83SourceTest, DecimalTextAndErrorForm) {
  EXPECT_EQ(decimalText(0), "0");
  EXPECT_EQ(decimalText(-1), "-1");
  EXPECT_EQ(decimalText(-130), "-130");
  EXPECT_EQ(decimalText(65536), "65536");
  // The int64 minimum has no positive int64 counterpart, so its text cannot come from negating it
  // first.
  EXPECT_EQ(decimalText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(decimalText(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
  // Error text has the form "SM83 assembler, line N: message".
  EXPECT_EQ(errorOf([] { throwAsmError(12, "it broke"); }), "SM83 assembler, line 12: it broke");
}

}  // namespace
}  // namespace travune::vm
