#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/vm/assembled_routine.hpp"

namespace travune::vm {

// One source line that holds a label or an instruction. Everything is
// lower-cased when the source is cut, so the language is case-insensitive.
struct Sm83Statement {
  std::uint64_t line = 0;             // 1-based source line, named by every error about it
  std::vector<std::string> labels;    // labels defined on the line, in order
  std::string mnemonic;               // empty when the line holds labels only
  std::vector<std::string> operands;  // whitespace removed; an operand may be empty
};

struct SymbolEntry {
  std::string name;
  std::uint32_t value = 0;
};

// Names are unique; lookups scan in order and compare whole names.
using SymbolTable = std::vector<SymbolEntry>;

// A routine already placed in a machine's routine arena.
struct ArenaPlacement {
  std::uint32_t address = 0;
  std::uint32_t length = 0;
};

// Decimal text of a value: "0", or its digits without leading zeros, with "-"
// before a negative value.
std::string decimalText(std::int64_t value);

// Throws std::runtime_error "SM83 assembler, line {line}: {message}". Every
// refusal of the assembler goes through here, so every error names the line
// of the statement being processed.
[[noreturn]] void throwAsmError(std::uint64_t line, std::string_view message);

// The SM83 assembler: turns a small routine source into Game Boy machine code.
// Its operations are free functions that keep no state between calls, so any
// thread may assemble.
//
// The language: one statement a line, ';' comments, labels ending in ':', an
// instruction with comma-separated operands, numbers in decimal, $hex and
// %binary, the predefined hardware-register names, and expressions of at most
// two terms joined by one '+' or '-'. The only directive is ORG.
namespace Sm83Assembler {

// ---- Source text, symbols and expressions ----

// Cuts a whole source into its statements. Never fails; every error comes
// from encoding.
std::vector<Sm83Statement> parseSource(std::string_view source);

// The text without leading and trailing whitespace (tab, line feed, vertical
// tab, form feed, carriage return and space; nothing else).
std::string_view trim(std::string_view text);

// A fresh table of the 56 Game Boy hardware-register names ($FF00-$FFFF).
SymbolTable predefinedSymbols();

// Replaces the value of an existing name or appends a new entry.
void defineSymbol(SymbolTable& table, std::string_view name, std::uint32_t value);

// The value of a name, or none when the table does not hold it.
std::optional<std::uint32_t> findSymbol(const SymbolTable& table, std::string_view name);

// The value of an expression, in wrapping 64-bit arithmetic. In the first pass
// a name not (yet) defined counts as 0; in the second it is an error. Names in
// `positions` (when given) are refused as values: they are offsets into a
// source that has no address.
std::int64_t evaluate(std::string_view text, std::uint64_t line, const SymbolTable& table,
                      bool firstPass, const SymbolTable* positions = nullptr);

// The value of one term: a number or a name.
std::int64_t evaluateTerm(std::string_view term, std::uint64_t line, const SymbolTable& table,
                          bool firstPass, const SymbolTable* positions = nullptr);

// ---- Encoding of one instruction ----

// Appends the bytes of one instruction. `offset` is its distance from the
// routine's start and `origin` the routine's address, none for a source
// assembled without address. `positions` is consulted only in the second pass
// of such a source. An instruction's length depends on its mnemonic and
// operand shapes alone, never on a value, so both passes agree on addresses.
void encodeInstruction(std::string_view mnemonic, const std::vector<std::string>& operands,
                       std::uint64_t offset, std::uint64_t line, const SymbolTable& table,
                       bool firstPass, std::vector<std::uint8_t>& output,
                       std::optional<std::uint32_t> origin, const SymbolTable* positions = nullptr);

// Appends the values, each truncated to 8 bits.
void emit(std::vector<std::uint8_t>& output, std::initializer_list<std::int64_t> values);

// b c d e h l [hl] a as 0..7, or -1.
int parseRegister8(std::string_view operand);

// bc de hl sp as 0..3, or with `allowAf` bc de hl af as 0..3 (sp refused); -1
// for anything else.
int parseRegisterPair(std::string_view operand, bool allowAf);

// nz z nc c as 0..3, or -1.
int parseCondition(std::string_view operand);

// The value unchanged; in the second pass a value outside -128..255 is refused.
std::int64_t checkByte(std::int64_t value, std::uint64_t line, bool firstPass);

// The byte of an ldh address `x` (the text between the brackets): $FF00..$FFFF
// and 0..255 both name the high page.
std::uint8_t ldhAddress(std::string_view x, std::uint64_t line, const SymbolTable& table,
                        bool firstPass, const SymbolTable* positions = nullptr);

// ---- The two-pass driver ----

// The address of the source's ORG directive, or none when it has none.
std::optional<std::uint32_t> directiveOrg(const std::vector<Sm83Statement>& statements,
                                          const SymbolTable& symbols);

// Assembles a whole source. The source's ORG takes precedence over `origin`;
// with neither, the source is assembled without address and its labels may
// serve only as jr targets. The result's origin is the one used, or none.
AssembledRoutine assemble(std::string_view source, const SymbolTable& symbols,
                          std::optional<std::uint32_t> origin = std::nullopt);

// Assembles a routine source for a machine's routine arena ($0160-$01FF),
// choosing the address only; nothing is placed or reserved. A source with
// ORG is assembled for its ORG. Otherwise it is sized at $0160 and assembled
// again for `allocate`'s answer for that length (the arena's first fit);
// with no fit, for the end of the highest placed routine (at least $0160),
// where placing it is then refused.
AssembledRoutine assembleForArena(
    std::string_view source, std::span<const ArenaPlacement> placed,
    const std::function<std::optional<std::uint32_t>(std::size_t)>& allocate);

}  // namespace Sm83Assembler
}  // namespace travune::vm
