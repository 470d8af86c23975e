// Encoding of one SM83 statement into the bytes of one instruction.

#include <array>
#include <cstddef>
#include <string>

#include "engine/vm/sm83_assembler.hpp"

namespace travune::vm::Sm83Assembler {

namespace {

// A mnemonic and one opcode byte: the whole instruction for kNoOperand, or the CB-prefixed base
// for the rotate, shift and bit tables.
struct Opcode {
  std::string_view mnemonic;
  std::uint8_t code;
};

// Each entry is a complete one-byte instruction taking no operands; stop is handled apart because
// it is two bytes.
constexpr std::array<Opcode, 13> kNoOperand{{
    {"nop", 0x00},
    {"halt", 0x76},
    {"di", 0xF3},
    {"ei", 0xFB},
    {"ccf", 0x3F},
    {"scf", 0x37},
    {"cpl", 0x2F},
    {"daa", 0x27},
    {"rlca", 0x07},
    {"rrca", 0x0F},
    {"rla", 0x17},
    {"rra", 0x1F},
    {"reti", 0xD9},
}};

// Register base opcode and immediate opcode of the eight arithmetic and logic
// instructions.
struct AluOpcode {
  std::string_view mnemonic;
  // The register code from parseRegister8 is added to this base, so xor a gives 0xA8 + 7 = 0xAF
  // and cp [hl] gives 0xB8 + 6 = 0xBE.
  std::uint8_t registerBase;
  std::uint8_t immediate;
};

// add is listed here, but encode catches add hl,rp and add sp,n first, so only the A forms reach
// this table.
constexpr std::array<AluOpcode, 8> kAlu{{
    {"add", 0x80, 0xC6},
    {"adc", 0x88, 0xCE},
    {"sub", 0x90, 0xD6},
    {"sbc", 0x98, 0xDE},
    {"and", 0xA0, 0xE6},
    {"xor", 0xA8, 0xEE},
    {"or", 0xB0, 0xF6},
    {"cp", 0xB8, 0xFE},
}};

// The rotate and shift group, all behind the CB prefix.
constexpr std::array<Opcode, 8> kRotateShift{{
    {"rlc", 0x00},
    {"rrc", 0x08},
    {"rl", 0x10},
    {"rr", 0x18},
    {"sla", 0x20},
    {"sra", 0x28},
    {"swap", 0x30},
    {"srl", 0x38},
}};

// Base of the CB second byte, to which index * 8 and the register code are added: bit 3,a gives
// 0x40 + 24 + 7 = 0x5F.
constexpr std::array<Opcode, 3> kBitOps{{
    {"bit", 0x40},
    {"res", 0x80},
    {"set", 0xC0},
}};

// Linear scan by exact mnemonic. It yields a pointer to the entry or a null of the same pointer
// type, so callers can test it inside an if.
template <class Table>
const auto* findOpcode(const Table& table, std::string_view mnemonic) {
  for (const auto& entry : table) {
    if (entry.mnemonic == mnemonic) return &entry;
  }
  // The cast gives both returns the same type, which the deduced return type requires.
  return static_cast<decltype(&table[0])>(nullptr);
}

// Needs at least two characters, so "[]" counts as bracketed with empty contents, while a lone "["
// does not.
bool isBracketed(std::string_view operand) {
  return operand.size() >= 2 && operand.front() == '[' && operand.back() == ']';
}

// Callers check isBracketed first; the result drops exactly the outer two characters.
std::string_view inside(std::string_view bracketed) {
  return bracketed.substr(1, bracketed.size() - 2);
}

bool isHlIncrement(std::string_view x) {
  return x == "hl+" || x == "hli";
}
bool isHlDecrement(std::string_view x) {
  return x == "hl-" || x == "hld";
}
// In ld, both [c] and [$ff00+c] select the C-relative form; ldh accepts only [c].
bool isCRelative(std::string_view x) {
  return x == "c" || x == "$ff00+c";
}

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// Everything the encoding of one statement needs, with the operand forms that
// evaluate values.
class Encoder {
 public:
  // The encoder keeps references to the operands, table and output, so it lives only for the
  // single encodeInstruction call that builds it.
  Encoder(std::string_view mnemonic, const std::vector<std::string>& operands, std::uint64_t offset,
          std::uint64_t line, const SymbolTable& table, bool firstPass,
          std::vector<std::uint8_t>& output, std::optional<std::uint32_t> origin,
          const SymbolTable* positions)
      : mnemonic_(mnemonic),
        operands_(operands),
        offset_(offset),
        line_(line),
        table_(table),
        firstPass_(firstPass),
        output_(output),
        origin_(origin),
        // The source's own labels are offsets, not addresses, only in the
        // second pass of a source without address.
        positions_(!firstPass && !origin ? positions : nullptr) {}

  void encode();

 private:
  // Never returns; every refusal names the statement's line.
  [[noreturn]] void fail(std::string_view message) const { throwAsmError(line_, message); }

  void expectOperands(std::size_t count) const {
    if (operands_.size() != count) {
      fail(std::string(mnemonic_) + ": expected " + std::to_string(count) + " operand(s)");
    }
  }

  // Passes positions_, so in the second pass of a source without address, a use of the source's
  // own label as a value is refused.
  std::int64_t value(std::string_view expression) const {
    return evaluate(expression, line_, table_, firstPass_, positions_);
  }

  void put(std::initializer_list<std::int64_t> values) { emit(output_, values); }

  // One byte, range-checked only in the second pass, where undefined names are errors instead of
  // 0; -1 is emitted as 0xFF.
  void putImm8(std::string_view expression) {
    put({checkByte(value(expression), line_, firstPass_)});
  }

  // Little-endian: $C123 gives 0x23 then 0xC1. Bits above 16 are dropped without error, because
  // emit keeps the low 8 bits of each value.
  void putImm16(std::string_view expression) {
    const std::int64_t word = value(expression);
    put({word, word >> 8});
  }

  // A jr target relative to the address after the two-byte instruction. Jump
  // targets are the one place where a source without address may name its
  // own labels: the displacement is the same wherever the bytes land.
  void putDisplacement(std::string_view target) {
    const auto address =
        static_cast<std::uint64_t>(evaluate(target, line_, table_, firstPass_, nullptr));
    const std::uint64_t next = origin_.value_or(0) + offset_ + 2;
    const auto displacement = static_cast<std::int64_t>(address - next);
    // In the first pass an unknown forward label counts as 0, so the range is checked only in the
    // second pass.
    if (!firstPass_ && (displacement < -128 || displacement > 127)) {
      fail("jr target out of range (" + decimalText(displacement) + " bytes)");
    }
    put({displacement});
  }

  void encodeLd();
  void encodeLdh();
  void encodeAlu(std::uint8_t registerBase, std::uint8_t immediate);
  void encodeIncDec(bool increment);
  // always is the opcode of the one-operand form; conditional is the base to which condition * 8
  // is added: jp c gives 0xC2 + 24 = 0xDA.
  void encodeJump(std::uint8_t always, std::uint8_t conditional);
  void encodeJr();
  void encodeRet();
  void encodeRst();
  void encodePushPop(std::uint8_t base);
  void encodeRotateShift(std::uint8_t base);
  void encodeBitOp(std::uint8_t base);

  std::string_view mnemonic_;
  const std::vector<std::string>& operands_;
  // Distance from the routine's start; only jr displacements use it, together with origin_.
  std::uint64_t offset_;
  std::uint64_t line_;
  const SymbolTable& table_;
  bool firstPass_;
  std::vector<std::uint8_t>& output_;
  std::optional<std::uint32_t> origin_;
  const SymbolTable* positions_;
};

// Order matters: add hl and add sp come before the kAlu lookup, which would otherwise refuse them
// as "first operand must be A", and jp hl comes before the absolute jump form.
void Encoder::encode() {
  if (const auto* plain = findOpcode(kNoOperand, mnemonic_)) {
    expectOperands(0);
    put({plain->code});
  } else if (mnemonic_ == "stop") {
    expectOperands(0);
    put({0x10, 0x00});
  } else if (mnemonic_ == "ld") {
    encodeLd();
  } else if (mnemonic_ == "ldh") {
    encodeLdh();
  } else if (mnemonic_ == "add" && operands_.size() == 2 && operands_[0] == "hl") {
    const int pair = parseRegisterPair(operands_[1], false);
    if (pair < 0) fail("add hl,rp: bad register pair");
    put({0x09 + 16 * pair});
  } else if (mnemonic_ == "add" && operands_.size() == 2 && operands_[0] == "sp") {
    put({0xE8});
    putImm8(operands_[1]);
  } else if (const auto* alu = findOpcode(kAlu, mnemonic_)) {
    encodeAlu(alu->registerBase, alu->immediate);
  } else if (mnemonic_ == "inc" || mnemonic_ == "dec") {
    encodeIncDec(mnemonic_ == "inc");
  } else if (mnemonic_ == "jp") {
    if (operands_.size() == 1 && (operands_[0] == "hl" || operands_[0] == "[hl]")) {
      put({0xE9});
    } else {
      encodeJump(0xC3, 0xC2);
    }
  } else if (mnemonic_ == "call") {
    encodeJump(0xCD, 0xC4);
  } else if (mnemonic_ == "jr") {
    encodeJr();
  } else if (mnemonic_ == "ret") {
    encodeRet();
  } else if (mnemonic_ == "rst") {
    encodeRst();
  } else if (mnemonic_ == "push" || mnemonic_ == "pop") {
    encodePushPop(mnemonic_ == "push" ? 0xC5 : 0xC1);
  } else if (const auto* rotate = findOpcode(kRotateShift, mnemonic_)) {
    encodeRotateShift(rotate->code);
  } else if (const auto* bitOp = findOpcode(kBitOps, mnemonic_)) {
    encodeBitOp(bitOp->code);
  } else {
    fail("unknown mnemonic " + quoted(mnemonic_));
  }
}

// Shapes are tried in a fixed order, and the first one that matches decides the encoding; anything
// left over is refused.
void Encoder::encodeLd() {
  expectOperands(2);
  const std::string& d = operands_[0];
  const std::string& s = operands_[1];
  const int rd = parseRegister8(d);
  const int rs = parseRegister8(s);

  if (rd >= 0 && rs >= 0) {
    // Both codes 6 would give 0x40 + 48 + 6 = 0x76, which is the halt opcode.
    if (rd == 6 && rs == 6) fail("ld [hl],[hl] is not an instruction (that opcode is halt)");
    // ld b,c gives 0x41; ld a,[hl] gives 0x7E.
    put({0x40 + 8 * rd + rs});
    return;
  }
  // An 8-bit register takes an immediate unless the source is shaped like a
  // memory operand or a register pair.
  if (rd >= 0 && !isBracketed(s) && parseRegisterPair(s, false) < 0) {
    // ld a,5 gives 0x3E 0x05; ld [hl],5 gives 0x36 0x05, because "[hl]" is register code 6.
    put({0x06 + 8 * rd});
    putImm8(s);
    return;
  }
  if (d == "a" && isBracketed(s)) {
    const std::string_view x = inside(s);
    if (x == "bc") {
      put({0x0A});
    } else if (x == "de") {
      put({0x1A});
    } else if (isHlIncrement(x)) {
      put({0x2A});
    } else if (isHlDecrement(x)) {
      put({0x3A});
    } else if (isCRelative(x)) {
      put({0xF2});
    } else {
      // Any other bracketed text is a 16-bit address: ld a,[$c000] gives FA 00 C0.
      put({0xFA});
      putImm16(x);
    }
    return;
  }
  if (s == "a" && isBracketed(d)) {
    const std::string_view x = inside(d);
    if (x == "bc") {
      put({0x02});
    } else if (x == "de") {
      put({0x12});
    } else if (isHlIncrement(x)) {
      put({0x22});
    } else if (isHlDecrement(x)) {
      put({0x32});
    } else if (isCRelative(x)) {
      put({0xE2});
    } else {
      put({0xEA});
      putImm16(x);
    }
    return;
  }
  // Checked before the register-pair form, which would otherwise emit 0x31 and evaluate "hl" as an
  // immediate.
  if (d == "sp" && s == "hl") {
    put({0xF9});
    return;
  }
  if (const int pair = parseRegisterPair(d, false); pair >= 0 && !isBracketed(s)) {
    if (d == "hl" && s.size() >= 3 && s.starts_with("sp") && (s[2] == '+' || s[2] == '-')) {
      // The text after "sp", sign included, goes to putImm8 as the signed offset.
      put({0xF8});
      putImm8(std::string_view(s).substr(2));
    } else {
      // ld bc, de, hl and sp with a 16-bit value give 0x01, 0x11, 0x21 and 0x31, each followed by
      // two bytes.
      put({0x01 + 16 * pair});
      putImm16(s);
    }
    return;
  }
  if (isBracketed(d) && s == "sp") {
    put({0x08});
    putImm16(inside(d));
    return;
  }
  fail("ld: unsupported operands " + quoted(d) + ", " + quoted(s));
}

void Encoder::encodeLdh() {
  expectOperands(2);
  const std::string& d = operands_[0];
  const std::string& s = operands_[1];
  // Only the plain "c" is the C-relative form here.
  if (d == "a" && isBracketed(s)) {
    const std::string_view x = inside(s);
    if (x == "c") {
      put({0xF2});
    } else {
      // ldh a,[$ff44] and ldh a,[$44] both give F0 44.
      put({0xF0, ldhAddress(x, line_, table_, firstPass_, positions_)});
    }
  } else if (s == "a" && isBracketed(d)) {
    const std::string_view x = inside(d);
    if (x == "c") {
      put({0xE2});
    } else {
      put({0xE0, ldhAddress(x, line_, table_, firstPass_, positions_)});
    }
  } else {
    fail("ldh: operands must be a,[n] or [n],a");
  }
}

// Accepts both the short form (sub b) and the long form (sub a,b).
void Encoder::encodeAlu(std::uint8_t registerBase, std::uint8_t immediate) {
  std::string_view source;
  if (operands_.size() == 2) {
    if (operands_[0] != "a") fail(std::string(mnemonic_) + ": first operand must be A");
    source = operands_[1];
  } else if (operands_.size() == 1) {
    source = operands_[0];
  } else {
    // fail does not return, so source is never used unset.
    fail(std::string(mnemonic_) + ": wrong operand count");
  }
  if (const int r = parseRegister8(source); r >= 0) {
    put({registerBase + r});
  } else {
    // cp 10 gives FE 0A.
    put({immediate});
    putImm8(source);
  }
}

void Encoder::encodeIncDec(bool increment) {
  expectOperands(1);
  const std::string& operand = operands_[0];
  if (const int r = parseRegister8(operand); r >= 0) {
    // inc b gives 0x04, inc [hl] gives 0x34, and dec a gives 0x3D.
    put({(increment ? 0x04 : 0x05) + 8 * r});
  } else if (const int pair = parseRegisterPair(operand, false); pair >= 0) {
    // inc bc gives 0x03, and dec sp gives 0x0B + 48 = 0x3B.
    put({(increment ? 0x03 : 0x0B) + 16 * pair});
  } else {
    fail(std::string(mnemonic_) + ": bad operand " + quoted(operand));
  }
}

void Encoder::encodeJump(std::uint8_t always, std::uint8_t conditional) {
  if (operands_.size() == 1) {
    put({always});
    // The target is an absolute value evaluated with positions_, so a source without address
    // cannot jump or call to its own labels here.
    putImm16(operands_[0]);
  } else if (operands_.size() == 2) {
    const int condition = parseCondition(operands_[0]);
    if (condition < 0) fail(std::string(mnemonic_) + ": bad condition " + quoted(operands_[0]));
    put({conditional + 8 * condition});
    putImm16(operands_[1]);
  } else {
    fail(std::string(mnemonic_) + ": wrong operand count");
  }
}

void Encoder::encodeJr() {
  if (operands_.size() == 1) {
    put({0x18});
    putDisplacement(operands_[0]);
  } else if (operands_.size() == 2) {
    const int condition = parseCondition(operands_[0]);
    if (condition < 0) fail("jr: bad condition " + quoted(operands_[0]));
    // jr nz, z, nc and c give 0x20, 0x28, 0x30 and 0x38.
    put({0x20 + 8 * condition});
    putDisplacement(operands_[1]);
  } else {
    fail("jr: wrong operand count");
  }
}

void Encoder::encodeRet() {
  if (operands_.empty()) {
    put({0xC9});
  } else if (operands_.size() == 1) {
    const int condition = parseCondition(operands_[0]);
    if (condition < 0) fail("ret: bad condition " + quoted(operands_[0]));
    // ret c gives 0xC0 + 24 = 0xD8.
    put({0xC0 + 8 * condition});
  } else {
    fail("ret: wrong operand count");
  }
}

void Encoder::encodeRst() {
  expectOperands(1);
  const std::int64_t vector = value(operands_[0]);
  if (!firstPass_ && (vector < 0 || vector > 0x38 || vector % 8 != 0)) {
    fail("rst: vector must be one of $00..$38 step 8");
  }
  // rst $28 gives 0xC7 + 0x28 = 0xEF; in the first pass an unchecked vector is still one byte,
  // after emit's truncation.
  put({0xC7 + vector});
}

void Encoder::encodePushPop(std::uint8_t base) {
  expectOperands(1);
  const int pair = parseRegisterPair(operands_[0], true);
  if (pair < 0) fail(std::string(mnemonic_) + ": bad register pair " + quoted(operands_[0]));
  // push af gives 0xC5 + 48 = 0xF5. Slot 3 is af here, so sp is refused.
  put({base + 16 * pair});
}

void Encoder::encodeRotateShift(std::uint8_t base) {
  expectOperands(1);
  const int r = parseRegister8(operands_[0]);
  if (r < 0) fail(std::string(mnemonic_) + ": bad register " + quoted(operands_[0]));
  // swap a gives CB 37.
  put({0xCB, base + r});
}

void Encoder::encodeBitOp(std::uint8_t base) {
  expectOperands(2);
  // The register's shape is checked before the index is evaluated, so a
  // shape fault is reported in the first pass like every other.
  const int r = parseRegister8(operands_[1]);
  if (r < 0) fail(std::string(mnemonic_) + ": bad register " + quoted(operands_[1]));
  const std::int64_t index = value(operands_[0]);
  if (!firstPass_ && (index < 0 || index > 7)) {
    fail(std::string(mnemonic_) + ": bit index must be 0..7");
  }
  // Wrapping arithmetic: in the first pass the index is not yet checked.
  const auto code = static_cast<std::uint64_t>(index) * 8 + base + static_cast<unsigned>(r);
  // bit 7,[hl] gives 0x40 + 56 + 6 = 0x7E, so the bytes are CB 7E.
  put({0xCB, static_cast<std::int64_t>(code & 0xFF)});
}

}  // namespace

// Two's-complement truncation to the low byte: -1 gives 0xFF and 0x1234 gives 0x34.
void emit(std::vector<std::uint8_t>& output, std::initializer_list<std::int64_t> values) {
  for (const std::int64_t value : values) {
    output.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) & 0xFF));
  }
}

// Codes match the SM83 register field, with [hl] at 6. Matching is exact, so it relies on
// whitespace already being removed and letters lower-cased.
int parseRegister8(std::string_view operand) {
  constexpr std::array<std::string_view, 8> kNames{"b", "c", "d", "e", "h", "l", "[hl]", "a"};
  for (std::size_t code = 0; code < kNames.size(); ++code) {
    if (kNames[code] == operand) return static_cast<int>(code);
  }
  return -1;
}

int parseRegisterPair(std::string_view operand, bool allowAf) {
  // push and pop pass allowAf, which puts af in slot 3 where other instructions have sp.
  const std::array<std::string_view, 4> names{"bc", "de", "hl", allowAf ? "af" : "sp"};
  for (std::size_t code = 0; code < names.size(); ++code) {
    if (names[code] == operand) return static_cast<int>(code);
  }
  return -1;
}

int parseCondition(std::string_view operand) {
  // The index is the two-bit condition field that the callers multiply by 8.
  constexpr std::array<std::string_view, 4> kNames{"nz", "z", "nc", "c"};
  for (std::size_t code = 0; code < kNames.size(); ++code) {
    if (kNames[code] == operand) return static_cast<int>(code);
  }
  return -1;
}

std::int64_t checkByte(std::int64_t value, std::uint64_t line, bool firstPass) {
  // -128..255 admits both signed and unsigned byte spellings.
  if (!firstPass && (value < -128 || value > 255)) {
    throwAsmError(line, "8-bit value out of range: " + decimalText(value));
  }
  return value;
}

std::uint8_t ldhAddress(std::string_view x, std::uint64_t line, const SymbolTable& table,
                        bool firstPass, const SymbolTable* positions) {
  const std::int64_t address = evaluate(x, line, table, firstPass, positions);
  // $FF80 and $80 both give 0x80. Values from $0100 to $FEFF are refused in the second pass; in
  // the first pass they yield their low byte.
  if (address >= 0xFF00 && address <= 0xFFFF) return static_cast<std::uint8_t>(address - 0xFF00);
  if (address >= 0 && address <= 0xFF) return static_cast<std::uint8_t>(address);
  if (!firstPass) throwAsmError(line, "ldh address out of high page: " + std::string(x));
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>(address) & 0xFF);
}

void encodeInstruction(std::string_view mnemonic, const std::vector<std::string>& operands,
                       std::uint64_t offset, std::uint64_t line, const SymbolTable& table,
                       bool firstPass, std::vector<std::uint8_t>& output,
                       std::optional<std::uint32_t> origin, const SymbolTable* positions) {
  Encoder(mnemonic, operands, offset, line, table, firstPass, output, origin, positions).encode();
}

}  // namespace travune::vm::Sm83Assembler
