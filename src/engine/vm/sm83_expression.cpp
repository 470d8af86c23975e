// Symbols, numeric terms, expressions and the error form of the SM83
// assembler.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "engine/vm/sm83_assembler.hpp"
#include "engine/vm/sm83_text.hpp"

namespace travune::vm {

// Builds the digits in unsigned arithmetic, most significant first: for -42 the cast gives
// 2^64-42, negating gives 42, the loop yields "42" and the sign makes "-42"; zero still yields one
// digit "0" because the loop runs at least once.
std::string decimalText(std::int64_t value) {
  // The magnitude is taken in unsigned arithmetic so the most negative value
  // has one too.
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) magnitude = 0 - magnitude;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits.insert(digits.begin(), '-');
  return digits;
}

// Every assembler error leaves through this one exception form, with the source line number before
// the message.
void throwAsmError(std::uint64_t line, std::string_view message) {
  throw std::runtime_error("SM83 assembler, line " + std::to_string(line) + ": " +
                           std::string(message));
}

namespace Sm83Assembler {

namespace {

// One name and value pair, copied into a SymbolTable by predefinedSymbols; findSymbol compares
// names exactly, so these lower-case names match only lower-case text.
struct Predefined {
  std::string_view name;
  std::uint32_t value;
};

// The Game Boy hardware registers. rjoyp and rp1 are two names of the joypad
// register; the sound unit has no register at $FF15 or $FF1F.
constexpr std::array<Predefined, 56> kHardwareRegisters{{
    {"rjoyp", 0xFF00},  {"rp1", 0xFF00},    {"rsb", 0xFF01},    {"rsc", 0xFF02},
    {"rdiv", 0xFF04},   {"rtima", 0xFF05},  {"rtma", 0xFF06},   {"rtac", 0xFF07},
    {"rif", 0xFF0F},    {"rlcdc", 0xFF40},  {"rstat", 0xFF41},  {"rscy", 0xFF42},
    {"rscx", 0xFF43},   {"rly", 0xFF44},    {"rlyc", 0xFF45},   {"rdma", 0xFF46},
    {"rbgp", 0xFF47},   {"robp0", 0xFF48},  {"robp1", 0xFF49},  {"rwy", 0xFF4A},
    {"rwx", 0xFF4B},    {"rkey1", 0xFF4D},  {"rvbk", 0xFF4F},   {"rhdma1", 0xFF51},
    {"rhdma2", 0xFF52}, {"rhdma3", 0xFF53}, {"rhdma4", 0xFF54}, {"rhdma5", 0xFF55},
    {"rrp", 0xFF56},    {"rbcps", 0xFF68},  {"rbcpd", 0xFF69},  {"rocps", 0xFF6A},
    {"rocpd", 0xFF6B},  {"rsvbk", 0xFF70},  {"rie", 0xFFFF},    {"rnr10", 0xFF10},
    {"rnr11", 0xFF11},  {"rnr12", 0xFF12},  {"rnr13", 0xFF13},  {"rnr14", 0xFF14},
    {"rnr21", 0xFF16},  {"rnr22", 0xFF17},  {"rnr23", 0xFF18},  {"rnr24", 0xFF19},
    {"rnr30", 0xFF1A},  {"rnr31", 0xFF1B},  {"rnr32", 0xFF1C},  {"rnr33", 0xFF1D},
    {"rnr34", 0xFF1E},  {"rnr41", 0xFF20},  {"rnr42", 0xFF21},  {"rnr43", 0xFF22},
    {"rnr44", 0xFF23},  {"rnr50", 0xFF24},  {"rnr51", 0xFF25},  {"rnr52", 0xFF26},
}};

// Accumulates the digits of one radix; the value wraps silently, as every
// number of the assembler does.
std::int64_t parseDigits(std::string_view digits, unsigned radix, std::uint64_t line) {
  // digit starts at radix, which marks a character no branch accepted, so one test rejects letters
  // in decimal or binary and '2' in binary alike.
  std::uint64_t value = 0;
  for (const char c : digits) {
    unsigned digit = radix;
    if (sm83_text::isDigit(c)) {
      digit = static_cast<unsigned>(c - '0');
    } else if (radix == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (radix == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    }
    if (digit >= radix) throwAsmError(line, "invalid digit in numeric literal");
    // For "$1F" the loop gives 1, then 1*16+15 = 31.
    value = value * radix + digit;
  }
  return static_cast<std::int64_t>(value);
}

}  // namespace

// A fresh table in array order on each call; both joypad names become separate entries with the
// same value.
SymbolTable predefinedSymbols() {
  SymbolTable table;
  table.reserve(kHardwareRegisters.size());
  for (const Predefined& entry : kHardwareRegisters) {
    table.push_back({std::string(entry.name), entry.value});
  }
  return table;
}

// A linear search: redefining a name overwrites its value where it stands, so a source that
// defines "rly" replaces the hardware value, and only a new name is appended.
void defineSymbol(SymbolTable& table, std::string_view name, std::uint32_t value) {
  for (SymbolEntry& entry : table) {
    if (entry.name == name) {
      entry.value = value;
      return;
    }
  }
  table.push_back({std::string(name), value});
}

// Returns the first entry with the exact name; a name defined through defineSymbol has only one
// entry.
std::optional<std::uint32_t> findSymbol(const SymbolTable& table, std::string_view name) {
  for (const SymbolEntry& entry : table) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

std::int64_t evaluateTerm(std::string_view term, std::uint64_t line, const SymbolTable& table,
                          bool firstPass, const SymbolTable* positions) {
  // Checks run in this order: "$" hex and "%" binary literals, decimal literals, names listed as
  // positions, defined symbols, then the first-pass fallback.
  if (term.empty()) throwAsmError(line, "empty expression term");

  const char first = term.front();
  if (first == '$' || first == '%') {
    if (term.size() == 1) throwAsmError(line, "empty number");
    // "%101" reads its digits in radix 2 and gives 5; "$" alone is refused above before any digit
    // is read.
    return parseDigits(term.substr(1), first == '$' ? 16 : 2, line);
  }
  // A term that begins with a digit is always a decimal literal, so "1abc" fails as an invalid
  // digit rather than being looked up as a symbol.
  if (sm83_text::isDigit(first)) return parseDigits(term, 10, line);

  // This check comes before the symbol table, so a name listed in positions is refused even when
  // the table also defines it.
  if (positions != nullptr && findSymbol(*positions, term)) {
    throwAsmError(line, "'" + std::string(term) +
                            "' is a position in this source, and the source has no address — "
                            "say where it is with ORG, or let the machine place it");
  }
  if (const std::optional<std::uint32_t> value = findSymbol(table, term)) return *value;
  if (firstPass) return 0;  // a label further down the source
  throwAsmError(line, "unknown symbol '" + std::string(term) + "'");
}

std::int64_t evaluate(std::string_view text, std::uint64_t line, const SymbolTable& table,
                      bool firstPass, const SymbolTable* positions) {
  const std::string expression = sm83_text::withoutWhitespace(text);
  // Whitespace is removed first, so "1 + 2" becomes "1+2", and text that is only whitespace is
  // refused here.
  if (expression.empty()) throwAsmError(line, "empty expression");

  const std::string_view view = expression;
  // A leading sign belongs to the left term only: "-3+5" sets negative, starts the term at 1,
  // finds '+' at 2, and gives (0-3)+5 = 2.
  const bool negative = view.front() == '-';
  const std::size_t termStart = (view.front() == '+' || negative) ? 1 : 0;
  // One infix operator at most: everything after it is the right term.
  const std::size_t op = view.find_first_of("+-", 1);

  // Negation happens in unsigned arithmetic, where wrapping is defined; the result is cast back to
  // signed at the end.
  const auto signedLeft = [&](std::string_view term) {
    const auto value =
        static_cast<std::uint64_t>(evaluateTerm(term, line, table, firstPass, positions));
    return negative ? 0 - value : value;
  };
  if (op == std::string_view::npos) {
    return static_cast<std::int64_t>(signedLeft(view.substr(termStart)));
  }
  // A second operator stays inside the right term, so "1+2+3" hands "2+3" to evaluateTerm, which
  // refuses it as an invalid decimal digit.
  const std::uint64_t left = signedLeft(view.substr(termStart, op - termStart));
  const auto right = static_cast<std::uint64_t>(
      evaluateTerm(view.substr(op + 1), line, table, firstPass, positions));
  // Unsigned add or subtract wraps, and the cast back gives the signed value: with x at 0, "x-1"
  // yields -1.
  return static_cast<std::int64_t>(view[op] == '+' ? left + right : left - right);
}

}  // namespace Sm83Assembler
}  // namespace travune::vm
