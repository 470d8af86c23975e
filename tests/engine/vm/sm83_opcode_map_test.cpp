// Cross-checks the encoder against the SM83 opcode map: every instruction
// form the assembler accepts, with the boundary values of its operands, must
// decode through an opcode table written here independently of the encoder
// to the same instruction, with the same length and operands. The same bytes
// then run on the Game Boy core's CPU, which must fetch exactly that many
// bytes and do what the table says with the operands.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/vm/gb/flat_bus.hpp"
#include "engine/vm/sm83_assembler.hpp"

namespace travune::vm {
namespace {

// One unprefixed opcode: its text in the spelling the decoder compares with, and its length in
// bytes; the $CB entry stands for the prefix and is not decoded as an instruction.
struct MapEntry {
  std::string_view text;  // empty for an unused opcode
  int length;
};

// The unprefixed opcodes. Operand placeholders: d8 and d16 immediates, a8 a
// high-page address ($FF00 + byte), a16 an address, r8 a jr displacement, e8
// a signed byte.
constexpr std::array<MapEntry, 256> kOpcodeMap{{
    // 00
    {"nop", 1},
    {"ld bc,d16", 3},
    {"ld [bc],a", 1},
    {"inc bc", 1},
    {"inc b", 1},
    {"dec b", 1},
    {"ld b,d8", 2},
    {"rlca", 1},
    {"ld [a16],sp", 3},
    {"add hl,bc", 1},
    {"ld a,[bc]", 1},
    {"dec bc", 1},
    {"inc c", 1},
    {"dec c", 1},
    {"ld c,d8", 2},
    {"rrca", 1},
    // 10
    {"stop", 2},
    {"ld de,d16", 3},
    {"ld [de],a", 1},
    {"inc de", 1},
    {"inc d", 1},
    {"dec d", 1},
    {"ld d,d8", 2},
    {"rla", 1},
    {"jr r8", 2},
    {"add hl,de", 1},
    {"ld a,[de]", 1},
    {"dec de", 1},
    {"inc e", 1},
    {"dec e", 1},
    {"ld e,d8", 2},
    {"rra", 1},
    // 20
    {"jr nz,r8", 2},
    {"ld hl,d16", 3},
    {"ld [hl+],a", 1},
    {"inc hl", 1},
    {"inc h", 1},
    {"dec h", 1},
    {"ld h,d8", 2},
    {"daa", 1},
    {"jr z,r8", 2},
    {"add hl,hl", 1},
    {"ld a,[hl+]", 1},
    {"dec hl", 1},
    {"inc l", 1},
    {"dec l", 1},
    {"ld l,d8", 2},
    {"cpl", 1},
    // 30
    {"jr nc,r8", 2},
    {"ld sp,d16", 3},
    {"ld [hl-],a", 1},
    {"inc sp", 1},
    {"inc [hl]", 1},
    {"dec [hl]", 1},
    {"ld [hl],d8", 2},
    {"scf", 1},
    {"jr c,r8", 2},
    {"add hl,sp", 1},
    {"ld a,[hl-]", 1},
    {"dec sp", 1},
    {"inc a", 1},
    {"dec a", 1},
    {"ld a,d8", 2},
    {"ccf", 1},
    // 40
    {"ld b,b", 1},
    {"ld b,c", 1},
    {"ld b,d", 1},
    {"ld b,e", 1},
    {"ld b,h", 1},
    {"ld b,l", 1},
    {"ld b,[hl]", 1},
    {"ld b,a", 1},
    {"ld c,b", 1},
    {"ld c,c", 1},
    {"ld c,d", 1},
    {"ld c,e", 1},
    {"ld c,h", 1},
    {"ld c,l", 1},
    {"ld c,[hl]", 1},
    {"ld c,a", 1},
    // 50
    {"ld d,b", 1},
    {"ld d,c", 1},
    {"ld d,d", 1},
    {"ld d,e", 1},
    {"ld d,h", 1},
    {"ld d,l", 1},
    {"ld d,[hl]", 1},
    {"ld d,a", 1},
    {"ld e,b", 1},
    {"ld e,c", 1},
    {"ld e,d", 1},
    {"ld e,e", 1},
    {"ld e,h", 1},
    {"ld e,l", 1},
    {"ld e,[hl]", 1},
    {"ld e,a", 1},
    // 60
    {"ld h,b", 1},
    {"ld h,c", 1},
    {"ld h,d", 1},
    {"ld h,e", 1},
    {"ld h,h", 1},
    {"ld h,l", 1},
    {"ld h,[hl]", 1},
    {"ld h,a", 1},
    {"ld l,b", 1},
    {"ld l,c", 1},
    {"ld l,d", 1},
    {"ld l,e", 1},
    {"ld l,h", 1},
    {"ld l,l", 1},
    {"ld l,[hl]", 1},
    {"ld l,a", 1},
    // 70
    {"ld [hl],b", 1},
    {"ld [hl],c", 1},
    {"ld [hl],d", 1},
    {"ld [hl],e", 1},
    {"ld [hl],h", 1},
    {"ld [hl],l", 1},
    {"halt", 1},
    {"ld [hl],a", 1},
    {"ld a,b", 1},
    {"ld a,c", 1},
    {"ld a,d", 1},
    {"ld a,e", 1},
    {"ld a,h", 1},
    {"ld a,l", 1},
    {"ld a,[hl]", 1},
    {"ld a,a", 1},
    // 80
    {"add a,b", 1},
    {"add a,c", 1},
    {"add a,d", 1},
    {"add a,e", 1},
    {"add a,h", 1},
    {"add a,l", 1},
    {"add a,[hl]", 1},
    {"add a,a", 1},
    {"adc a,b", 1},
    {"adc a,c", 1},
    {"adc a,d", 1},
    {"adc a,e", 1},
    {"adc a,h", 1},
    {"adc a,l", 1},
    {"adc a,[hl]", 1},
    {"adc a,a", 1},
    // 90
    {"sub b", 1},
    {"sub c", 1},
    {"sub d", 1},
    {"sub e", 1},
    {"sub h", 1},
    {"sub l", 1},
    {"sub [hl]", 1},
    {"sub a", 1},
    {"sbc a,b", 1},
    {"sbc a,c", 1},
    {"sbc a,d", 1},
    {"sbc a,e", 1},
    {"sbc a,h", 1},
    {"sbc a,l", 1},
    {"sbc a,[hl]", 1},
    {"sbc a,a", 1},
    // A0
    {"and b", 1},
    {"and c", 1},
    {"and d", 1},
    {"and e", 1},
    {"and h", 1},
    {"and l", 1},
    {"and [hl]", 1},
    {"and a", 1},
    {"xor b", 1},
    {"xor c", 1},
    {"xor d", 1},
    {"xor e", 1},
    {"xor h", 1},
    {"xor l", 1},
    {"xor [hl]", 1},
    {"xor a", 1},
    // B0
    {"or b", 1},
    {"or c", 1},
    {"or d", 1},
    {"or e", 1},
    {"or h", 1},
    {"or l", 1},
    {"or [hl]", 1},
    {"or a", 1},
    {"cp b", 1},
    {"cp c", 1},
    {"cp d", 1},
    {"cp e", 1},
    {"cp h", 1},
    {"cp l", 1},
    {"cp [hl]", 1},
    {"cp a", 1},
    // C0
    {"ret nz", 1},
    {"pop bc", 1},
    {"jp nz,a16", 3},
    {"jp a16", 3},
    {"call nz,a16", 3},
    {"push bc", 1},
    {"add a,d8", 2},
    {"rst $00", 1},
    {"ret z", 1},
    {"ret", 1},
    {"jp z,a16", 3},
    {"(prefix)", 2},
    {"call z,a16", 3},
    {"call a16", 3},
    {"adc a,d8", 2},
    {"rst $08", 1},
    // D0
    {"ret nc", 1},
    {"pop de", 1},
    {"jp nc,a16", 3},
    {"", 0},
    {"call nc,a16", 3},
    {"push de", 1},
    {"sub d8", 2},
    {"rst $10", 1},
    {"ret c", 1},
    {"reti", 1},
    {"jp c,a16", 3},
    {"", 0},
    {"call c,a16", 3},
    {"", 0},
    {"sbc a,d8", 2},
    {"rst $18", 1},
    // E0
    {"ldh [a8],a", 2},
    {"pop hl", 1},
    {"ld [c],a", 1},
    {"", 0},
    {"", 0},
    {"push hl", 1},
    {"and d8", 2},
    {"rst $20", 1},
    {"add sp,e8", 2},
    {"jp hl", 1},
    {"ld [a16],a", 3},
    {"", 0},
    {"", 0},
    {"", 0},
    {"xor d8", 2},
    {"rst $28", 1},
    // F0
    {"ldh a,[a8]", 2},
    {"pop af", 1},
    {"ld a,[c]", 1},
    {"di", 1},
    {"", 0},
    {"push af", 1},
    {"or d8", 2},
    {"rst $30", 1},
    {"ld hl,sp+e8", 2},
    {"ld sp,hl", 1},
    {"ld a,[a16]", 3},
    {"ei", 1},
    {"", 0},
    {"", 0},
    {"cp d8", 2},
    {"rst $38", 1},
}};

// The opcodes behind the CB prefix, all two bytes long.
constexpr std::array<std::string_view, 256> kCbMap{{
    "rlc b",   "rlc c",   "rlc d",   "rlc e",   "rlc h",   "rlc l",   "rlc [hl]",   "rlc a",
    "rrc b",   "rrc c",   "rrc d",   "rrc e",   "rrc h",   "rrc l",   "rrc [hl]",   "rrc a",
    "rl b",    "rl c",    "rl d",    "rl e",    "rl h",    "rl l",    "rl [hl]",    "rl a",
    "rr b",    "rr c",    "rr d",    "rr e",    "rr h",    "rr l",    "rr [hl]",    "rr a",
    "sla b",   "sla c",   "sla d",   "sla e",   "sla h",   "sla l",   "sla [hl]",   "sla a",
    "sra b",   "sra c",   "sra d",   "sra e",   "sra h",   "sra l",   "sra [hl]",   "sra a",
    "swap b",  "swap c",  "swap d",  "swap e",  "swap h",  "swap l",  "swap [hl]",  "swap a",
    "srl b",   "srl c",   "srl d",   "srl e",   "srl h",   "srl l",   "srl [hl]",   "srl a",
    "bit 0,b", "bit 0,c", "bit 0,d", "bit 0,e", "bit 0,h", "bit 0,l", "bit 0,[hl]", "bit 0,a",
    "bit 1,b", "bit 1,c", "bit 1,d", "bit 1,e", "bit 1,h", "bit 1,l", "bit 1,[hl]", "bit 1,a",
    "bit 2,b", "bit 2,c", "bit 2,d", "bit 2,e", "bit 2,h", "bit 2,l", "bit 2,[hl]", "bit 2,a",
    "bit 3,b", "bit 3,c", "bit 3,d", "bit 3,e", "bit 3,h", "bit 3,l", "bit 3,[hl]", "bit 3,a",
    "bit 4,b", "bit 4,c", "bit 4,d", "bit 4,e", "bit 4,h", "bit 4,l", "bit 4,[hl]", "bit 4,a",
    "bit 5,b", "bit 5,c", "bit 5,d", "bit 5,e", "bit 5,h", "bit 5,l", "bit 5,[hl]", "bit 5,a",
    "bit 6,b", "bit 6,c", "bit 6,d", "bit 6,e", "bit 6,h", "bit 6,l", "bit 6,[hl]", "bit 6,a",
    "bit 7,b", "bit 7,c", "bit 7,d", "bit 7,e", "bit 7,h", "bit 7,l", "bit 7,[hl]", "bit 7,a",
    "res 0,b", "res 0,c", "res 0,d", "res 0,e", "res 0,h", "res 0,l", "res 0,[hl]", "res 0,a",
    "res 1,b", "res 1,c", "res 1,d", "res 1,e", "res 1,h", "res 1,l", "res 1,[hl]", "res 1,a",
    "res 2,b", "res 2,c", "res 2,d", "res 2,e", "res 2,h", "res 2,l", "res 2,[hl]", "res 2,a",
    "res 3,b", "res 3,c", "res 3,d", "res 3,e", "res 3,h", "res 3,l", "res 3,[hl]", "res 3,a",
    "res 4,b", "res 4,c", "res 4,d", "res 4,e", "res 4,h", "res 4,l", "res 4,[hl]", "res 4,a",
    "res 5,b", "res 5,c", "res 5,d", "res 5,e", "res 5,h", "res 5,l", "res 5,[hl]", "res 5,a",
    "res 6,b", "res 6,c", "res 6,d", "res 6,e", "res 6,h", "res 6,l", "res 6,[hl]", "res 6,a",
    "res 7,b", "res 7,c", "res 7,d", "res 7,e", "res 7,h", "res 7,l", "res 7,[hl]", "res 7,a",
    "set 0,b", "set 0,c", "set 0,d", "set 0,e", "set 0,h", "set 0,l", "set 0,[hl]", "set 0,a",
    "set 1,b", "set 1,c", "set 1,d", "set 1,e", "set 1,h", "set 1,l", "set 1,[hl]", "set 1,a",
    "set 2,b", "set 2,c", "set 2,d", "set 2,e", "set 2,h", "set 2,l", "set 2,[hl]", "set 2,a",
    "set 3,b", "set 3,c", "set 3,d", "set 3,e", "set 3,h", "set 3,l", "set 3,[hl]", "set 3,a",
    "set 4,b", "set 4,c", "set 4,d", "set 4,e", "set 4,h", "set 4,l", "set 4,[hl]", "set 4,a",
    "set 5,b", "set 5,c", "set 5,d", "set 5,e", "set 5,h", "set 5,l", "set 5,[hl]", "set 5,a",
    "set 6,b", "set 6,c", "set 6,d", "set 6,e", "set 6,h", "set 6,l", "set 6,[hl]", "set 6,a",
    "set 7,b", "set 7,c", "set 7,d", "set 7,e", "set 7,h", "set 7,l", "set 7,[hl]", "set 7,a",
}};

// Every form is assembled under ORG at this address, and the jr targets and the CPU's starting PC
// are set relative to it.
constexpr std::uint16_t kCodeAddress = 0x1000;

// Two lowercase hex digits after $, from the low byte only: hex2(0x1FF) is "$ff".
std::string hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "$%02x", value & 0xFF);
  return text;
}

// Four digits from the low 16 bits: hex4(0x12345) is "$2345", which is how kWords expects $12345
// to read.
std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "$%04x", value & 0xFFFF);
  return text;
}

// Replaces the first occurrence only; the placeholder must be present, since replace at npos would
// throw, so decode checks find first.
std::string replaced(std::string text, std::string_view placeholder, const std::string& value) {
  return text.replace(text.find(placeholder), placeholder.size(), value);
}

// When prefixed, opcode holds the byte after $CB, so both pages use 0..255 and the flag tells them
// apart.
struct Decoded {
  std::string text;
  std::size_t length = 0;
  std::uint8_t opcode = 0;
  bool prefixed = false;
};

// Decodes the instruction at the start of `bytes`, placed at `address`; none
// for an unused opcode or too few bytes.
std::optional<Decoded> decode(std::span<const std::uint8_t> bytes, std::uint16_t address) {
  // Empty input, a lone $CB, an unused opcode or fewer bytes than the entry's length each give
  // none.
  if (bytes.empty()) return std::nullopt;
  if (bytes[0] == 0xCB) {
    if (bytes.size() < 2) return std::nullopt;
    // Each CB opcode has a text, so only the length needs checking.
    return Decoded{std::string(kCbMap[bytes[1]]), 2, bytes[1], true};
  }
  const MapEntry& entry = kOpcodeMap[bytes[0]];
  if (entry.text.empty() || bytes.size() < static_cast<std::size_t>(entry.length)) {
    return std::nullopt;
  }
  std::string text(entry.text);
  // Missing operand bytes read as 0, and the length check above keeps them out of any used text.
  // signedByte reads the first operand byte as signed: $FE is -2.
  const unsigned b1 = bytes.size() > 1 ? bytes[1] : 0;
  const unsigned word = b1 | (bytes.size() > 2 ? bytes[2] << 8 : 0);
  const int signedByte = static_cast<std::int8_t>(b1);
  // Placeholders are filled from the operand bytes, words little-endian: 01 34 12 becomes ld
  // bc,$1234, and a8 gets $ff in front, so $44 reads $ff44.
  if (text.find("d16") != std::string::npos) text = replaced(text, "d16", hex4(word));
  if (text.find("a16") != std::string::npos) text = replaced(text, "a16", hex4(word));
  if (text.find("d8") != std::string::npos) text = replaced(text, "d8", hex2(b1));
  if (text.find("a8") != std::string::npos) text = replaced(text, "a8", "$ff" + hex2(b1).substr(1));
  // A jr target is rebuilt from the displacement: at $1000 the next instruction is $1002, so $FE
  // gives $1000 and $7F gives $1081.
  if (text.find("r8") != std::string::npos) {
    text = replaced(text, "r8", hex4(static_cast<unsigned>(address + 2 + signedByte)));
  }
  // +e8 is replaced before plain e8 so that ld hl,sp+e8 with $FE reads sp-2 and not sp+-2, while
  // add sp,e8 reads add sp,-2.
  if (text.find("+e8") != std::string::npos) {
    text = replaced(text, "+e8", (signedByte < 0 ? "" : "+") + std::to_string(signedByte));
  }
  if (text.find("e8") != std::string::npos) text = replaced(text, "e8", std::to_string(signedByte));
  return Decoded{text, static_cast<std::size_t>(entry.length), bytes[0], false};
}

// One accepted form: the source of one instruction and the table's text for
// what it must assemble to.
struct Form {
  // expected is in the table's canonical spelling, so aliases such as hli or $ff00+c expect hl+
  // and c.
  std::string source;
  std::string expected;
};

// In encoding order with [hl] sixth, the order parseRegister8 uses.
const std::vector<std::string> kRegisters8{"b", "c", "d", "e", "h", "l", "[hl]", "a"};
// kPairs and kStackPairs differ only in the fourth pair: sp for loads and arithmetic, af for push
// and pop.
const std::vector<std::string> kPairs{"bc", "de", "hl", "sp"};
const std::vector<std::string> kStackPairs{"bc", "de", "hl", "af"};
const std::vector<std::string> kConditions{"nz", "z", "nc", "c"};

// text as written in a source, value as it must appear once decoded.
struct Operand {
  std::string text;
  int value;
};

// Boundary operands as the assembler accepts them, beside the value emitted.
const std::vector<Operand> kBytes{{"0", 0x00},        {"255", 0xFF}, {"-1", 0xFF},
                                  {"-128", 0x80},     {"127", 0x7F}, {"%10000000", 0x80},
                                  {"rly-$ff00", 0x44}};
// Values past 16 bits keep their low 16, negatives wrap, and symbol arithmetic resolves: rdiv+1 is
// $FF05, so rdiv is $FF04.
const std::vector<Operand> kWords{{"0", 0x0000},      {"$ffff", 0xFFFF}, {"-1", 0xFFFF},
                                  {"$12345", 0x2345}, {"rie", 0xFFFF},   {"65535", 0xFFFF},
                                  {"$8000", 0x8000},  {"rdiv+1", 0xFF05}};
// Full addresses $ff00..$ffff and page offsets 0..255 are both accepted and reduce to the same
// offset byte, so $80 means $ff80.
const std::vector<Operand> kHighPage{{"$ff00", 0x00}, {"$ffff", 0xFF}, {"0", 0x00},
                                     {"255", 0xFF},   {"rly", 0x44},   {"$80", 0x80}};
// 255 is accepted as a signed byte standing for -1, and %1111111 is binary 127.
const std::vector<Operand> kSignedBytes{{"-128", -128}, {"127", 127}, {"0", 0},
                                        {"-1", -1},     {"255", -1},  {"%1111111", 127}};
// jr targets around the instruction at kCodeAddress: the farthest back, the
// farthest ahead, itself and the next instruction.
const std::vector<int> kJrTargets{kCodeAddress + 2 - 128, kCodeAddress + 2 + 127, kCodeAddress,
                                  kCodeAddress + 2};

// The table writes add, adc and sbc with an explicit a, and the other ALU operations without one.
std::string aluText(const std::string& mnemonic) {
  return mnemonic == "add" || mnemonic == "adc" || mnemonic == "sbc" ? mnemonic + " a,"
                                                                     : mnemonic + " ";
}

// Matches decode's +e8 text: 5 gives "+5" and -2 gives "-2".
std::string signedText(int value) {
  return (value < 0 ? "" : "+") + std::to_string(value);
}

// Crosses each accepted instruction form with the operand lists above, as one-instruction sources
// paired with their expected table text.
std::vector<Form> acceptedForms() {
  std::vector<Form> forms;
  const auto add = [&](std::string source, std::string expected) {
    forms.push_back({std::move(source), std::move(expected)});
  };
  // stop decodes as plain stop though its encoding is two bytes.
  for (const char* plain : {"nop", "halt", "di", "ei", "ccf", "scf", "cpl", "daa", "rlca", "rrca",
                            "rla", "rra", "reti", "stop", "ret"}) {
    add(plain, plain);
  }
  for (const auto& d : kRegisters8) {
    for (const auto& s : kRegisters8) {
      // ld [hl],[hl] is left out because its opcode slot is halt.
      if (d != "[hl]" || s != "[hl]") add("ld " + d + "," + s, "ld " + d + "," + s);
    }
    // kBytes mixes decimal, negative, binary and symbol arithmetic: rly-$ff00 is $FF44-$FF00 =
    // $44, %10000000 is $80, and ld b,-1 expects ld b,$ff.
    for (const auto& [text, value] : kBytes)
      add("ld " + d + "," + text, "ld " + d + "," + hex2(value));
    add("inc " + d, "inc " + d);
    add("dec " + d, "dec " + d);
  }
  // Each ALU operation is tried with and without an explicit a, and both must decode to the
  // table's single spelling: sub a,b and sub b both read sub b.
  for (const char* alu : {"add", "adc", "sub", "sbc", "and", "xor", "or", "cp"}) {
    const std::string mnemonic = alu;
    for (const auto& s : kRegisters8) {
      add(mnemonic + " a," + s, aluText(mnemonic) + s);
      add(mnemonic + " " + s, aluText(mnemonic) + s);
    }
    for (const auto& [text, value] : kBytes) {
      add(mnemonic + " a," + text, aluText(mnemonic) + hex2(value));
      add(mnemonic + " " + text, aluText(mnemonic) + hex2(value));
    }
  }
  // Each pair, sp included, gets every 16-bit immediate plus inc, dec and add hl.
  for (const auto& rr : kPairs) {
    for (const auto& [text, value] : kWords)
      add("ld " + rr + "," + text, "ld " + rr + "," + hex4(value));
    add("inc " + rr, "inc " + rr);
    add("dec " + rr, "dec " + rr);
    add("add hl," + rr, "add hl," + rr);
  }
  // Loads of A through a pointer in each accepted spelling: hli and hld alias hl+ and hl-, and
  // $ff00+c aliases c.
  for (const auto& [written, canonical] :
       std::vector<std::pair<std::string, std::string>>{{"bc", "bc"},
                                                        {"de", "de"},
                                                        {"hl+", "hl+"},
                                                        {"hli", "hl+"},
                                                        {"hl-", "hl-"},
                                                        {"hld", "hl-"},
                                                        {"c", "c"},
                                                        {"$ff00+c", "c"}}) {
    add("ld a,[" + written + "]", "ld a,[" + canonical + "]");
    add("ld [" + written + "],a", "ld [" + canonical + "],a");
  }
  // Absolute addresses for memory loads, jp and call, the jumps also under each condition.
  for (const auto& [text, value] : kWords) {
    add("ld a,[" + text + "]", "ld a,[" + hex4(value) + "]");
    add("ld [" + text + "],a", "ld [" + hex4(value) + "],a");
    add("ld [" + text + "],sp", "ld [" + hex4(value) + "],sp");
    add("jp " + text, "jp " + hex4(value));
    add("call " + text, "call " + hex4(value));
    for (const auto& cc : kConditions) {
      add("jp " + cc + "," + text, "jp " + cc + "," + hex4(value));
      add("call " + cc + "," + text, "call " + cc + "," + hex4(value));
    }
  }
  add("ld sp,hl", "ld sp,hl");
  add("jp hl", "jp hl");
  // jp [hl] is another spelling of jp hl.
  add("jp [hl]", "jp hl");
  for (const auto& [text, value] : kSignedBytes) {
    // ld hl,sp needs an explicit sign, so one is added unless the text starts with -: 255 becomes
    // sp+255 and must decode as sp-1.
    const std::string offset = text.front() == '-' ? text : "+" + text;
    add("ld hl,sp" + offset, "ld hl,sp" + signedText(value));
    add("add sp," + text, "add sp," + std::to_string(value));
  }
  for (const auto& [text, value] : kHighPage) {
    // The offset's two hex digits follow $ff: value $44 expects [$ff44].
    add("ldh a,[" + text + "]", "ldh a,[$ff" + hex2(value).substr(1) + "]");
    add("ldh [" + text + "],a", "ldh [$ff" + hex2(value).substr(1) + "],a");
  }
  // ldh with [c] assembles to the same opcodes as ld with [c].
  add("ldh a,[c]", "ld a,[c]");
  add("ldh [c],a", "ld [c],a");
  // Targets are absolute: $0F82 and $1081 are the limits -128 and +127 from $1002, $1000 is the jr
  // itself (-2), and $1002 is a zero displacement.
  for (const int target : kJrTargets) {
    add("jr " + hex4(target), "jr " + hex4(target));
    for (const auto& cc : kConditions)
      add("jr " + cc + "," + hex4(target), "jr " + cc + "," + hex4(target));
  }
  for (const auto& cc : kConditions) add("ret " + cc, "ret " + cc);
  // Each vector in hex and in decimal: rst 8 and rst $08 must both decode as rst $08.
  for (int vector = 0; vector <= 0x38; vector += 8) {
    add("rst " + hex2(vector), "rst " + hex2(vector));
    add("rst " + std::to_string(vector), "rst " + hex2(vector));
  }
  for (const auto& qq : kStackPairs) {
    add("push " + qq, "push " + qq);
    add("pop " + qq, "pop " + qq);
  }
  // Eight shifts and rotates plus three bit operations over eight bits, each on eight registers,
  // give 64 + 192 = 256 forms, the whole CB page.
  for (const auto& r : kRegisters8) {
    for (const char* op : {"rlc", "rrc", "rl", "rr", "sla", "sra", "swap", "srl"}) {
      add(std::string(op) + " " + r, std::string(op) + " " + r);
    }
    for (int bit = 0; bit < 8; ++bit) {
      for (const char* op : {"bit", "res", "set"}) {
        add(std::string(op) + " " + std::to_string(bit) + "," + r,
            std::string(op) + " " + std::to_string(bit) + "," + r);
      }
    }
  }
  return forms;
}

// An ORG line rather than an origin argument places the code, and since ORG emits nothing the
// bytes hold just the one instruction.
std::vector<std::uint8_t> assembleAtCodeAddress(const std::string& source) {
  return Sm83Assembler::assemble("org " + hex4(kCodeAddress) + "\n" + source,
                                 Sm83Assembler::predefinedSymbols())
      .bytes;
}

// Two checks in one pass: each form's bytes decode to its expected text and length, and across all
// forms the opcodes produced match the used entries of both tables.
TEST(Sm83OpcodeMapTest, EveryFormDecodesToItselfAndEveryOpcodeIsReachable) {
  std::set<int> reached;  // opcodes, CB page as 0x100 + opcode
  for (const Form& form : acceptedForms()) {
    const std::vector<std::uint8_t> bytes = assembleAtCodeAddress(form.source);
    const std::optional<Decoded> decoded = decode(bytes, kCodeAddress);
    // ASSERT stops at the first form that fails to decode, since its text and length could not be
    // compared.
    ASSERT_TRUE(decoded) << form.source;
    EXPECT_EQ(decoded->text, form.expected) << form.source;
    EXPECT_EQ(decoded->length, bytes.size()) << form.source;
    reached.insert(decoded->prefixed ? 0x100 + decoded->opcode : decoded->opcode);
  }
  for (int opcode = 0; opcode < 0x200; ++opcode) {
    // Each CB-page opcode must be reached, and an unprefixed one exactly when its text is
    // non-empty, except $CB itself, which decode does not report as an opcode; reaching an unused
    // opcode would mean the encoder emitted it.
    const bool used = opcode >= 0x100 || (!kOpcodeMap[opcode].text.empty() && opcode != 0xCB);
    EXPECT_EQ(reached.count(opcode), used ? 1u : 0u) << "opcode " << std::hex << opcode;
  }
}

// ---- The same bytes on the Game Boy core's CPU ----

using gb::CpuState;
using gb::FlatBus;

// Starting SP; the return address is stored here, low byte first, for ret, reti and pop to read.
constexpr std::uint16_t kStack = 0xD000;
constexpr std::uint16_t kReturnAddress = 0x1234;

// A machine with a distinct value in every register and at [hl], a return
// address on the stack and the instruction at kCodeAddress.
void prepare(CpuState& cpu, FlatBus& bus, std::span<const std::uint8_t> bytes, std::uint8_t flags) {
  // Both are reset by assignment so nothing carries over from the previous form.
  cpu = CpuState{};
  bus = FlatBus{};
  auto& r = cpu.regs;
  // Each register and [hl] holds a different value, so a load from the wrong source shows up; HL
  // is $C010, where [hl] reads $5A.
  r.a = 0x12;
  r.f = flags;
  r.b = 0x34;
  r.c = 0x56;
  r.d = 0x78;
  r.e = 0x9A;
  r.h = 0xC0;
  r.l = 0x10;
  r.sp = kStack;
  r.pc = kCodeAddress;
  bus.memory[r.hl()] = 0x5A;
  // Little-endian: $34 at $D000 and $12 at $D001.
  bus.memory[kStack] = kReturnAddress & 0xFF;
  bus.memory[kStack + 1] = kReturnAddress >> 8;
  for (std::size_t i = 0; i < bytes.size(); ++i) bus.memory[kCodeAddress + i] = bytes[i];
}

// Any name other than a..l is read as [hl], at the HL of the state passed.
std::uint8_t register8(const CpuState& cpu, const FlatBus& bus, std::string_view name) {
  const auto& r = cpu.regs;
  if (name == "a") return r.a;
  if (name == "b") return r.b;
  if (name == "c") return r.c;
  if (name == "d") return r.d;
  if (name == "e") return r.e;
  if (name == "h") return r.h;
  if (name == "l") return r.l;
  return bus.memory[r.hl()];  // [hl]
}

// Any unmatched name falls through to sp.
std::uint16_t register16(const CpuState& cpu, std::string_view name) {
  const auto& r = cpu.regs;
  if (name == "bc") return r.bc();
  if (name == "de") return r.de();
  if (name == "hl") return r.hl();
  if (name == "af") return r.af();
  return r.sp;
}

bool isRegister8(std::string_view name) {
  return std::find(kRegisters8.begin(), kRegisters8.end(), name) != kRegisters8.end();
}

bool isPair(std::string_view name) {
  return name == "bc" || name == "de" || name == "hl" || name == "sp" || name == "af";
}

// Drops leading [ and $ and anything from ]: "[$c010]" gives $C010; stoul throws if no hex digits
// remain.
unsigned parseHex(std::string_view text) {  // "$xxxx" or "[$xxxx]"
  while (!text.empty() && (text.front() == '[' || text.front() == '$')) text.remove_prefix(1);
  return static_cast<unsigned>(
      std::stoul(std::string(text.substr(0, text.find(']'))), nullptr, 16));
}

// Any code other than nz, z or nc is taken as c; F=0 makes nz and nc hold, and F=Z|C makes z and c
// hold.
bool conditionHolds(std::string_view cc, std::uint8_t flags) {
  const bool z = flags & gb::kFlagZ;
  const bool c = flags & gb::kFlagC;
  return cc == "nz" ? !z : cc == "z" ? z : cc == "nc" ? !c : c;
}

// Runs one decoded instruction on the CPU with the given flags and checks
// what the table says it does.
void checkOnCpu(const Form& form, std::span<const std::uint8_t> bytes, const Decoded& decoded,
                std::uint8_t flags) {
  SCOPED_TRACE(form.source + " -> " + decoded.text + " with F=" + hex2(flags));
  CpuState before;
  FlatBus bus;
  prepare(before, bus, bytes, flags);
  // Read before execution because the instruction may write [hl] and the old value is needed
  // afterwards.
  const std::uint8_t memoryAtHl = bus.memory[before.regs.hl()];
  // before stays untouched for comparisons; only cpu is run.
  CpuState cpu = before;
  bus.executeInstruction(cpu);

  // The CPU fetched exactly the instruction's bytes, in order; STOP skips
  // its second byte without reading it (the PC check below covers it).
  std::vector<std::uint16_t> fetched;
  // Only reads in the eight bytes from kCodeAddress count as fetches; reads of [hl] at $C010 or of
  // the stack near $D000 fall outside that window.
  for (const FlatBus::Cycle& cycle : bus.cycles) {
    if (cycle.kind == FlatBus::Kind::Read && cycle.address >= kCodeAddress &&
        cycle.address < kCodeAddress + 8) {
      fetched.push_back(cycle.address);
    }
  }
  ASSERT_EQ(fetched.size(), decoded.text == "stop" ? 1 : decoded.length);
  // Fetches must come from consecutive addresses starting at kCodeAddress.
  for (std::size_t i = 0; i < fetched.size(); ++i) EXPECT_EQ(fetched[i], kCodeAddress + i);

  const std::string& text = decoded.text;
  // The decoded text splits at the first space and then at commas: jp nz,$1234 gives jp with nz
  // and $1234.
  const std::string mnemonic = text.substr(0, text.find(' '));
  std::vector<std::string> operands;
  if (text.find(' ') != std::string::npos) {
    std::string rest = text.substr(text.find(' ') + 1);
    for (std::size_t comma; (comma = rest.find(',')) != std::string::npos;) {
      operands.push_back(rest.substr(0, comma));
      rest.erase(0, comma + 1);
    }
    operands.push_back(rest);
  }
  // Past the last operand it gives an empty string, so checks can ask for operand(1) without a
  // bounds test.
  const auto operand = [&](std::size_t i) -> std::string {
    return i < operands.size() ? operands[i] : std::string();
  };
  // Skips the first decoded.length cycles, taken as the fetches, and counts any non-idle access,
  // read or write, at the address.
  const auto touched = [&](unsigned address) {
    for (std::size_t i = decoded.length; i < bus.cycles.size(); ++i) {
      if (bus.cycles[i].kind != FlatBus::Kind::Idle && bus.cycles[i].address == address) {
        return true;
      }
    }
    return false;
  };

  // Where execution goes next.
  const std::uint16_t next = static_cast<std::uint16_t>(kCodeAddress + decoded.length);
  std::uint16_t expectedPc = next;
  const bool control = mnemonic == "jp" || mnemonic == "jr" || mnemonic == "call" ||
                       mnemonic == "ret" || mnemonic == "reti" || mnemonic == "rst";
  if (control) {
    // Two operands mean a condition for jp, jr and call, and ret is conditional with one; rst has
    // one operand but is not treated as conditional.
    const bool conditional = operands.size() == 2 || (mnemonic == "ret" && operands.size() == 1);
    const bool taken = !conditional || conditionHolds(operand(0), flags);
    // The target is the last operand: an address, hl, or an rst vector such as $28.
    const std::string target = operands.empty() ? "" : operands.back();
    if (taken) {
      if (mnemonic == "ret" || mnemonic == "reti") {
        // ret and reti pop kReturnAddress from the prepared stack.
        expectedPc = kReturnAddress;
      } else if (target == "hl") {
        expectedPc = before.regs.hl();
      } else {
        expectedPc = static_cast<std::uint16_t>(parseHex(target));
      }
    }
    // A taken call or rst pushes the fall-through address, high byte at $CFFF and low at $CFFE,
    // leaving SP at $CFFE.
    if (taken && (mnemonic == "call" || mnemonic == "rst")) {
      EXPECT_EQ(cpu.regs.sp, kStack - 2);
      EXPECT_EQ(bus.memory[kStack - 1], next >> 8);
      EXPECT_EQ(bus.memory[kStack - 2], next & 0xFF);
    }
  }
  EXPECT_EQ(cpu.regs.pc, expectedPc);

  // What happens to the operands.
  const std::string first = operand(0);
  const std::string second = operand(1);
  if (mnemonic == "ld" && isRegister8(first) && isRegister8(second)) {
    // A [hl] source comes from the saved value, a register source from the state before execution.
    const std::uint8_t source = second == "[hl]" ? memoryAtHl : register8(before, bus, second);
    EXPECT_EQ(register8(cpu, bus, first), source);
  } else if (mnemonic == "ld" && isRegister8(first) && second.starts_with("$")) {
    // An 8-bit immediate, also when loaded into [hl], must equal the hex operand.
    EXPECT_EQ(register8(cpu, bus, first), parseHex(second));
  } else if (mnemonic == "ld" && isPair(first) && second.starts_with("$")) {
    EXPECT_EQ(register16(cpu, first), parseHex(second));
  } else if (mnemonic == "ld" && first.starts_with("[$") && second == "sp") {
    EXPECT_EQ(bus.memory[parseHex(first)], kStack & 0xFF);
    EXPECT_EQ(bus.memory[(parseHex(first) + 1) & 0xFFFF], kStack >> 8);
  } else if (mnemonic == "ld" && first == "hl" && second.starts_with("sp")) {
    // The offset after sp parses with its sign: sp-2 gives $CFFE and sp+127 gives $D07F.
    EXPECT_EQ(cpu.regs.hl(), static_cast<std::uint16_t>(kStack + std::stoi(second.substr(2))));
  } else if (mnemonic == "add" && first == "sp") {
    // add sp,-128 gives $CF80.
    EXPECT_EQ(cpu.regs.sp, static_cast<std::uint16_t>(kStack + std::stoi(second)));
  } else if ((mnemonic == "inc" || mnemonic == "dec") && isRegister8(first)) {
    // 8-bit inc and dec wrap within a byte; [hl] starts from $5A.
    const int step = mnemonic == "inc" ? 1 : -1;
    const std::uint8_t old = first == "[hl]" ? memoryAtHl : register8(before, bus, first);
    EXPECT_EQ(register8(cpu, bus, first), static_cast<std::uint8_t>(old + step));
  } else if (mnemonic == "inc" || mnemonic == "dec") {
    const int step = mnemonic == "inc" ? 1 : -1;
    // Pairs wrap within 16 bits; inc sp gives $D001.
    EXPECT_EQ(register16(cpu, first), static_cast<std::uint16_t>(register16(before, first) + step));
  } else if (mnemonic == "push") {
    // push bc stores B at $CFFF and C at $CFFE.
    const std::uint16_t pushed = register16(before, first);
    EXPECT_EQ(bus.memory[kStack - 1], pushed >> 8);
    EXPECT_EQ(bus.memory[kStack - 2], pushed & 0xFF);
  } else if (mnemonic == "pop") {
    // F keeps only its upper four bits.
    EXPECT_EQ(register16(cpu, first), first == "af" ? kReturnAddress & 0xFFF0 : kReturnAddress);
  } else if (mnemonic == "res" || mnemonic == "set" || mnemonic == "bit" || mnemonic == "swap") {
    // swap works on its only operand, the bit operations on their second, with the bit index in
    // the first.
    const std::string& target = mnemonic == "swap" ? first : second;
    const std::uint8_t old = target == "[hl]" ? memoryAtHl : register8(before, bus, target);
    const std::uint8_t after = register8(cpu, bus, target);
    if (mnemonic == "swap") {
      // The nibbles change places: $5A at [hl] becomes $A5.
      EXPECT_EQ(after, static_cast<std::uint8_t>(old << 4 | old >> 4));
    } else {
      // bit 3 gives mask $08.
      const auto mask = static_cast<std::uint8_t>(1u << std::stoi(first));
      if (mnemonic == "res") {
        EXPECT_EQ(after, old & ~mask);
      } else if (mnemonic == "set") {
        EXPECT_EQ(after, old | mask);
      } else {
        // bit sets Z exactly when the tested bit is 0.
        EXPECT_EQ((cpu.regs.f & gb::kFlagZ) != 0, (old & mask) == 0);
      }
    }
  }
  // A memory operand is accessed at the address the table names.
  for (const std::string& o : operands) {
    // Absolute and high-page memory operands, such as [$2345] or [$ff44], must show an access at
    // that address after the fetches.
    if (o.starts_with("[$")) {
      EXPECT_TRUE(touched(parseHex(o))) << o;
    }
  }
}

TEST(Sm83OpcodeMapTest, EveryFormRunsOnTheCpuAsTheTableSays) {
  for (const Form& form : acceptedForms()) {
    // Each form is assembled and decoded again, and decoding must succeed before running it means
    // anything.
    const std::vector<std::uint8_t> bytes = assembleAtCodeAddress(form.source);
    const std::optional<Decoded> decoded = decode(bytes, kCodeAddress);
    ASSERT_TRUE(decoded) << form.source;
    // Both flag states, so every condition is seen taken and not taken.
    checkOnCpu(form, bytes, *decoded, 0x00);
    checkOnCpu(form, bytes, *decoded, gb::kFlagZ | gb::kFlagC);
  }
}

}  // namespace
}  // namespace travune::vm
