// The two-pass driver of the SM83 assembler and its ORG directive.

#include "engine/vm/sm83_assembler.hpp"

#include <algorithm>
#include <string>

namespace travune::vm::Sm83Assembler {

namespace {

bool isOrg(const Sm83Statement& statement) {
  return statement.mnemonic == "org";
}

bool hasInstruction(const Sm83Statement& statement) {
  return !statement.mnemonic.empty() && !isOrg(statement);
}

}  // namespace

std::optional<std::uint32_t> directiveOrg(const std::vector<Sm83Statement>& statements,
                                          const SymbolTable& symbols) {
  std::optional<std::uint32_t> address;
  bool begun = false;
  for (const Sm83Statement& statement : statements) {
    if (!isOrg(statement)) {
      begun = true;
      continue;
    }
    if (address) throwAsmError(statement.line, "a second ORG; a source has one address");
    if (begun || !statement.labels.empty()) {
      throwAsmError(statement.line, "ORG comes first, before any label or instruction");
    }
    if (statement.operands.size() != 1) throwAsmError(statement.line, "org: expected 1 operand(s)");
    // Second-pass rules with the given symbols only: the source's own labels
    // have no address yet, so an ORG cannot depend on them.
    const std::int64_t value = evaluate(statement.operands[0], statement.line, symbols, false);
    if (value < 0 || value > 0xFFFF) {
      throwAsmError(statement.line, "ORG address out of range: " + decimalText(value));
    }
    address = static_cast<std::uint32_t>(value);
  }
  return address;
}

AssembledRoutine assemble(std::string_view source, const SymbolTable& symbols,
                          std::optional<std::uint32_t> origin) {
  const std::vector<Sm83Statement> statements = parseSource(source);
  if (const std::optional<std::uint32_t> org = directiveOrg(statements, symbols)) origin = org;
  const std::uint32_t base = origin.value_or(0);

  // The working table resolves names to addresses; the label table holds the
  // source's own labels as offsets, for duplicates and, without an address,
  // to refuse them as values.
  SymbolTable working = symbols;
  SymbolTable labels;

  std::vector<std::uint8_t> scratch;
  std::uint64_t offset = 0;
  for (const Sm83Statement& statement : statements) {
    for (const std::string& label : statement.labels) {
      if (findSymbol(labels, label) || findSymbol(symbols, label)) {
        throwAsmError(statement.line, "duplicate label '" + label + "'");
      }
      defineSymbol(labels, label, static_cast<std::uint32_t>(offset));
      defineSymbol(working, label, static_cast<std::uint32_t>(base + offset));
    }
    if (!hasInstruction(statement)) continue;
    scratch.clear();
    encodeInstruction(statement.mnemonic, statement.operands, offset, statement.line, working, true,
                      scratch, origin);
    offset += scratch.size();
  }

  // Lengths never depend on values, so every label keeps its first-pass
  // address here.
  AssembledRoutine result;
  result.origin = origin;
  for (const Sm83Statement& statement : statements) {
    if (!hasInstruction(statement)) continue;
    encodeInstruction(statement.mnemonic, statement.operands, result.bytes.size(), statement.line,
                      working, false, result.bytes, origin, origin ? nullptr : &labels);
  }
  return result;
}

AssembledRoutine assembleForArena(
    std::string_view source, std::span<const ArenaPlacement> placed,
    const std::function<std::optional<std::uint32_t>(std::size_t)>& allocate) {
  constexpr std::uint32_t kArenaStart = 0x0160;
  const SymbolTable symbols = predefinedSymbols();
  if (directiveOrg(parseSource(source), symbols)) return assemble(source, symbols);

  // Every error that does not depend on the address comes from this sizing
  // assembly already.
  const std::size_t length = assemble(source, symbols, kArenaStart).bytes.size();
  std::optional<std::uint32_t> address = allocate(length);
  if (!address) {
    address = kArenaStart;
    for (const ArenaPlacement& placement : placed) {
      address = std::max(*address, (placement.address + placement.length) & 0xFFFF);
    }
  }
  return assemble(source, symbols, address);
}

}  // namespace travune::vm::Sm83Assembler
