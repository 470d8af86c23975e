#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/vm/sm83_assembler.hpp"

namespace travune::vm {

// Statements compare field by field and print readably in test failures.
inline bool operator==(const Sm83Statement& a, const Sm83Statement& b) {
  return a.line == b.line && a.labels == b.labels && a.mnemonic == b.mnemonic &&
         a.operands == b.operands;
}

inline void PrintTo(const Sm83Statement& s, std::ostream* os) {
  *os << "{line " << s.line << ", labels [";
  for (const auto& label : s.labels) *os << "'" << label << "' ";
  *os << "], '" << s.mnemonic << "', [";
  for (const auto& operand : s.operands) *os << "'" << operand << "' ";
  *os << "]}";
}

}  // namespace travune::vm

namespace travune::vm::test {

// Bytes of a source assembled with the predefined symbols.
inline std::vector<std::uint8_t> assembleBytes(std::string_view source,
                                               std::optional<std::uint32_t> origin = 0) {
  return Sm83Assembler::assemble(source, Sm83Assembler::predefinedSymbols(), origin).bytes;
}

// The message of the assembler error a call raises, or "no error".
template <class Call>
std::string errorOf(Call&& call) {
  try {
    call();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "no error";
}

inline std::string assemblyError(std::string_view source, std::optional<std::uint32_t> origin = 0) {
  return errorOf([&] { assembleBytes(source, origin); });
}

inline std::string lineError(std::uint64_t line, std::string_view message) {
  return "SM83 assembler, line " + std::to_string(line) + ": " + std::string(message);
}

}  // namespace travune::vm::test
