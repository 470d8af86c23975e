// Cutting an SM83 source into statements: comments, labels, mnemonic and
// operands of each line.

#include <cstddef>

#include "engine/vm/sm83_assembler.hpp"
#include "engine/vm/sm83_text.hpp"

namespace travune::vm::Sm83Assembler {

namespace {

bool startsLabel(char c) {
  return c == '.' || c == '_' || sm83_text::isLetter(c);
}

// Fills the statement's labels, mnemonic and operands from one line that has
// lost its comment and outer whitespace.
void cutLine(std::string_view text, Sm83Statement& statement) {
  // Every leading "name:" is a label as long as the name begins like one; the
  // first colon that does not end a label stays part of the instruction.
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos;
       colon = text.find(':')) {
    const std::string_view candidate = trim(text.substr(0, colon));
    if (candidate.empty() || !startsLabel(candidate.front())) break;
    statement.labels.push_back(sm83_text::lowerCase(candidate));
    text = trim(text.substr(colon + 1));
    if (text.empty()) return;
  }
  if (text.empty()) return;

  std::size_t mnemonicEnd = 0;
  while (mnemonicEnd < text.size() && !sm83_text::isWhitespace(text[mnemonicEnd])) ++mnemonicEnd;
  statement.mnemonic = sm83_text::lowerCase(text.substr(0, mnemonicEnd));

  std::string_view rest = trim(text.substr(mnemonicEnd));
  if (rest.empty()) return;
  // Empty pieces stay operands, so a stray comma is reported by the encoder
  // instead of vanishing.
  for (;;) {
    const std::size_t comma = rest.find(',');
    statement.operands.push_back(
        sm83_text::lowerCase(sm83_text::withoutWhitespace(rest.substr(0, comma))));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

}  // namespace

std::string_view trim(std::string_view text) {
  while (!text.empty() && sm83_text::isWhitespace(text.front())) text.remove_prefix(1);
  while (!text.empty() && sm83_text::isWhitespace(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<Sm83Statement> parseSource(std::string_view source) {
  std::vector<Sm83Statement> statements;
  std::uint64_t lineNumber = 0;
  for (;;) {
    ++lineNumber;
    const std::size_t lineFeed = source.find('\n');
    std::string_view line = source.substr(0, lineFeed);
    if (const std::size_t comment = line.find(';'); comment != std::string_view::npos) {
      line = line.substr(0, comment);
    }

    Sm83Statement statement;
    statement.line = lineNumber;
    cutLine(trim(line), statement);
    if (!statement.labels.empty() || !statement.mnemonic.empty()) {
      statements.push_back(std::move(statement));
    }

    if (lineFeed == std::string_view::npos) break;
    source.remove_prefix(lineFeed + 1);
  }
  return statements;
}

}  // namespace travune::vm::Sm83Assembler
