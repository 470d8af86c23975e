/*
 * Tests how single instructions become bytes and how bad ones are refused. EncodesEachForm pairs
 * sources with exact bytes, the jr test traces displacements out to both edges of their
 * signed-byte range, and the refusal table pins each message to the source line it must name. A
 * further test fixes which fault wins when a source holds two. The last test calls the public
 * helpers of the encoder directly, including encodeInstruction, which appends to a buffer the
 * caller owns.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/vm/sm83_assembler.hpp"
#include "sm83_test_helpers.hpp"

namespace travune::vm {
namespace {

using test::assembleBytes;
using test::assemblyError;
using test::errorOf;
using test::lineError;
using Bytes = std::vector<std::uint8_t>;

// One table row: an instruction's source and the exact bytes it must assemble to.
struct FormCase {
  std::string source;
  Bytes bytes;
};

// Instruction forms beside the bytes they must give, each assembled at
// address 0.
TEST(Sm83EncodingTest, EncodesEachForm) {
  // Numbers wrap to the operand's width: ld a,-1 gives $FF, ld hl,$12345 keeps $2345 as 45 23, and
  // ld hl,sp-2 stores the signed byte $FE. At address 0, jr 129 ends at 2, so 129-2 = 127 = $7F.
  // rst adds its vector to $C7, so rst $28 is $EF. A CB opcode is a base of $40, $80 or $C0 plus 8
  // times the bit plus the register index: bit 7,a = $40+56+7 = $7F and res 3,e = $80+24+3 = $9B.
  const std::vector<FormCase> cases = {
      {"nop", {0x00}},
      {"halt", {0x76}},
      {"di", {0xF3}},
      {"ei", {0xFB}},
      {"ccf", {0x3F}},
      {"scf", {0x37}},
      {"cpl", {0x2F}},
      {"daa", {0x27}},
      {"rlca", {0x07}},
      {"rrca", {0x0F}},
      {"rla", {0x17}},
      {"rra", {0x1F}},
      {"reti", {0xD9}},
      {"stop", {0x10, 0x00}},
      // ld: the register forms win over the memory forms.
      {"ld a,[hl]", {0x7E}},
      {"ld [hl],a", {0x77}},
      {"ld [hl],5", {0x36, 0x05}},
      {"ld b,c", {0x41}},
      {"ld a,a", {0x7F}},
      {"ld a,[hl+]", {0x2A}},
      {"ld a,[hli]", {0x2A}},
      {"ld a,[hl-]", {0x3A}},
      {"ld a,[hld]", {0x3A}},
      {"ld [hl+],a", {0x22}},
      {"ld [hli],a", {0x22}},
      {"ld [hld],a", {0x32}},
      {"ld [hl-],a", {0x32}},
      {"ld a,[bc]", {0x0A}},
      {"ld a,[de]", {0x1A}},
      {"ld [bc],a", {0x02}},
      {"ld [de],a", {0x12}},
      {"ld a,[c]", {0xF2}},
      {"ld a,[$ff00+c]", {0xF2}},
      {"ld [c],a", {0xE2}},
      {"ld [$ff00+c],a", {0xE2}},
      {"ld [$c000],a", {0xEA, 0x00, 0xC0}},
      {"ld a,[rly]", {0xFA, 0x44, 0xFF}},
      {"ld a,255", {0x3E, 0xFF}},
      {"ld a,-1", {0x3E, 0xFF}},
      {"ld a,-128", {0x3E, 0x80}},
      {"ld hl,-1", {0x21, 0xFF, 0xFF}},
      {"ld hl,$12345", {0x21, 0x45, 0x23}},
      {"ld bc,$1234", {0x01, 0x34, 0x12}},
      {"ld sp,$fffe", {0x31, 0xFE, 0xFF}},
      {"ld sp,hl", {0xF9}},
      {"ld hl,sp-2", {0xF8, 0xFE}},
      {"ld hl,sp+127", {0xF8, 0x7F}},
      {"ld [$c100],sp", {0x08, 0x00, 0xC1}},
      // ldh: full high-page addresses, page offsets and names alike.
      {"ldh a,[$ff44]", {0xF0, 0x44}},
      {"ldh a,[$44]", {0xF0, 0x44}},
      {"ldh a,[rly]", {0xF0, 0x44}},
      {"ldh [rie],a", {0xE0, 0xFF}},
      {"ldh [0],a", {0xE0, 0x00}},
      {"ldh a,[c]", {0xF2}},
      {"ldh [c],a", {0xE2}},
      // Arithmetic and logic.
      {"add hl,bc", {0x09}},
      {"add hl,sp", {0x39}},
      {"add sp,-2", {0xE8, 0xFE}},
      {"add a,b", {0x80}},
      {"add b", {0x80}},
      {"add a,$10", {0xC6, 0x10}},
      {"adc a,[hl]", {0x8E}},
      {"sub 1", {0xD6, 0x01}},
      {"sbc a,255", {0xDE, 0xFF}},
      {"and $07", {0xE6, 0x07}},
      {"xor a", {0xAF}},
      {"xor a,a", {0xAF}},
      {"or l", {0xB5}},
      {"cp $1c", {0xFE, 0x1C}},
      {"inc a", {0x3C}},
      {"dec [hl]", {0x35}},
      {"inc sp", {0x33}},
      {"dec bc", {0x0B}},
      // Jumps and calls.
      {"jp hl", {0xE9}},
      {"jp [hl]", {0xE9}},
      {"jp $1234", {0xC3, 0x34, 0x12}},
      {"jp c,$1234", {0xDA, 0x34, 0x12}},
      {"call $7ff3", {0xCD, 0xF3, 0x7F}},
      {"call nz,0", {0xC4, 0x00, 0x00}},
      {"jr 0", {0x18, 0xFE}},
      {"jr nc,2", {0x30, 0x00}},
      {"jr 129", {0x18, 0x7F}},
      {"ret", {0xC9}},
      {"ret z", {0xC8}},
      {"ret c", {0xD8}},
      {"rst $28", {0xEF}},
      {"rst 8", {0xCF}},
      {"rst 0", {0xC7}},
      {"rst $38", {0xFF}},
      {"push af", {0xF5}},
      {"pop bc", {0xC1}},
      // The CB page.
      {"rlc b", {0xCB, 0x00}},
      {"swap a", {0xCB, 0x37}},
      {"srl [hl]", {0xCB, 0x3E}},
      {"bit 7,a", {0xCB, 0x7F}},
      {"set 0,[hl]", {0xCB, 0xC6}},
      {"res 3,e", {0xCB, 0x9B}},
  };
  // Each source is streamed into the failure output so a mismatching row names itself; the
  // helper's default origin is 0, as jr 0 giving 18 FE shows.
  for (const FormCase& c : cases) {
    EXPECT_EQ(assembleBytes(c.source), c.bytes) << c.source;
  }
}

TEST(Sm83EncodingTest, JrDisplacementIsRelativeToTheNextInstruction) {
  // The jr sits at 0 and ends at 2, so jr self is 0-2 = -2 = $FE; jr ahead skips one nop, so 3-2 =
  // 1.
  EXPECT_EQ(assembleBytes("self: jr self", std::nullopt), (Bytes{0x18, 0xFE}));
  EXPECT_EQ(assembleBytes("jr ahead\nnop\nahead: ret", std::nullopt),
            (Bytes{0x18, 0x01, 0x00, 0xC9}));
  // A numeric target is an address, so it depends on where the code sits.
  EXPECT_EQ(assembleBytes("jr $c000", 0xC000), (Bytes{0x18, 0xFE}));
  // The jr at $C001 ends at $C003, so reaching $C000 takes -3 = $FD.
  EXPECT_EQ(assembleBytes("nop\njr $c000", 0xC000), (Bytes{0x00, 0x18, 0xFD}));

  // 130 bytes ahead of the jr's own address is 128 past the next one.
  std::string farAhead = "jr target\n";
  for (int i = 0; i < 128; ++i) farAhead += "nop\n";
  farAhead += "target: ret";
  EXPECT_EQ(assemblyError(farAhead), lineError(1, "jr target out of range (128 bytes)"));
  // Origin 200: the nops take 200 and 201, the jr ends at 204, so target 0 gives -204.
  EXPECT_EQ(assemblyError("nop\nnop\njr 0", 200),
            lineError(3, "jr target out of range (-204 bytes)"));

  std::string farBack = "back:\n";
  for (int i = 0; i < 128; ++i) farBack += "nop\n";
  EXPECT_EQ(assemblyError(farBack + "jr back"),
            lineError(130, "jr target out of range (-130 bytes)"));

  // The edges of the range: -128 and +127.
  std::string nops;
  // 126 nops put jr 0 at 126, ending at 128, so -128 = $80 is the lowest accepted; jr 129 at 0
  // gives 127 = $7F, the highest.
  for (int i = 0; i < 126; ++i) nops += "nop\n";
  EXPECT_EQ(assembleBytes(nops + "jr 0").back(), 0x80);
  EXPECT_EQ(assembleBytes("jr 129").back(), 0x7F);
}

// One refusal row; its expected line number is not stored but counted from the source's newlines.
struct ErrorCase {
  std::string source;
  std::string message;  // raised on the last line of the source
};

TEST(Sm83EncodingTest, RefusesEachKindOfBadInstruction) {
  // 1abc: starts with a digit, so it is not a label and the whole token is reported as the
  // mnemonic; stop takes no operand and its second byte 00 is emitted without one; the LD row
  // shows operands reported lower-cased with spaces removed; ld hl,sp with no offset reads sp as
  // an unknown symbol; ldh accepts [c] but reads $ff00+c as an expression in which c is unknown;
  // ld [hl],[hl] would fall on halt's opcode.
  const std::vector<ErrorCase> cases = {
      {"frob a", "unknown mnemonic 'frob'"},
      {"1abc: nop", "unknown mnemonic '1abc:'"},
      {"org2 $100", "unknown mnemonic 'org2'"},
      {"nop a", "nop: expected 0 operand(s)"},
      {"reti 1", "reti: expected 0 operand(s)"},
      {"stop 0", "stop: expected 0 operand(s)"},
      {"ld a", "ld: expected 2 operand(s)"},
      {"ld a,b,c", "ld: expected 2 operand(s)"},
      {"ld [hl],[hl]", "ld [hl],[hl] is not an instruction (that opcode is halt)"},
      {"ld a,bc", "ld: unsupported operands 'a', 'bc'"},
      {"ld b,[bc]", "ld: unsupported operands 'b', '[bc]'"},
      {"ld bc,[$c000]", "ld: unsupported operands 'bc', '[$c000]'"},
      {"ld [bc],b", "ld: unsupported operands '[bc]', 'b'"},
      {"ld [$c000],$12", "ld: unsupported operands '[$c000]', '$12'"},
      {"ld $c000,a", "ld: unsupported operands '$c000', 'a'"},
      {"LD [ $c000 ] , B", "ld: unsupported operands '[$c000]', 'b'"},
      {"ld a,256", "8-bit value out of range: 256"},
      {"ld a,-129", "8-bit value out of range: -129"},
      {"ld hl,sp", "unknown symbol 'sp'"},
      {"ld hl,sp+", "empty expression term"},
      {"ld hl,sp+256", "8-bit value out of range: 256"},
      {"ld a,", "empty expression"},
      {"ldh a", "ldh: expected 2 operand(s)"},
      {"ldh a,b", "ldh: operands must be a,[n] or [n],a"},
      {"ldh b,[$44]", "ldh: operands must be a,[n] or [n],a"},
      {"ldh [$44],b", "ldh: operands must be a,[n] or [n],a"},
      {"ldh a,[$1234]", "ldh address out of high page: $1234"},
      {"ldh [-1],a", "ldh address out of high page: -1"},
      {"ldh a,[$ff00+c]", "unknown symbol 'c'"},
      {"add hl,af", "add hl,rp: bad register pair"},
      {"add hl,5", "add hl,rp: bad register pair"},
      {"add sp,-129", "8-bit value out of range: -129"},
      {"add b,c", "add: first operand must be A"},
      {"cp b,c", "cp: first operand must be A"},
      {"cp", "cp: wrong operand count"},
      {"cp a,b,c", "cp: wrong operand count"},
      {"and 300", "8-bit value out of range: 300"},
      {"inc", "inc: expected 1 operand(s)"},
      {"inc af", "inc: bad operand 'af'"},
      {"dec $10", "dec: bad operand '$10'"},
      {"jp", "jp: wrong operand count"},
      {"jp z,1,2", "jp: wrong operand count"},
      {"jp po,$100", "jp: bad condition 'po'"},
      {"call", "call: wrong operand count"},
      {"call pe,$100", "call: bad condition 'pe'"},
      {"jr", "jr: wrong operand count"},
      {"jr zz,0", "jr: bad condition 'zz'"},
      {"ret z,c", "ret: wrong operand count"},
      {"ret m", "ret: bad condition 'm'"},
      {"rst", "rst: expected 1 operand(s)"},
      {"rst $40", "rst: vector must be one of $00..$38 step 8"},
      {"rst 4", "rst: vector must be one of $00..$38 step 8"},
      {"rst -8", "rst: vector must be one of $00..$38 step 8"},
      {"push", "push: expected 1 operand(s)"},
      {"push sp", "push: bad register pair 'sp'"},
      {"pop a", "pop: bad register pair 'a'"},
      {"swap", "swap: expected 1 operand(s)"},
      {"swap bc", "swap: bad register 'bc'"},
      {"bit 1", "bit: expected 2 operand(s)"},
      {"bit 1,bc", "bit: bad register 'bc'"},
      {"res 8,b", "res: bit index must be 0..7"},
      {"set -1,b", "set: bit index must be 0..7"},
      {"call there", "unknown symbol 'there'"},
      {"nop\n\nfoo", "unknown mnemonic 'foo'"},
  };
  for (const ErrorCase& c : cases) {
    std::uint64_t lastLine = 1;
    for (const char ch : c.source) lastLine += ch == '\n';
    EXPECT_EQ(assemblyError(c.source), lineError(lastLine, c.message)) << c.source;
  }
}

// Shape faults are found in the first pass, at the first statement that has
// one; value faults only in the second, after every shape has passed.
TEST(Sm83EncodingTest, ShapeFaultsComeBeforeValueFaults) {
  EXPECT_EQ(assemblyError("ld a,256\nfrob"), lineError(2, "unknown mnemonic 'frob'"));
  EXPECT_EQ(assemblyError("call missing\npush sp"), lineError(2, "push: bad register pair 'sp'"));
  EXPECT_EQ(assemblyError("call missing\nld a,$"), lineError(2, "empty number"));
  // Between two value faults, the one on the earlier line is reported.
  EXPECT_EQ(assemblyError("ld a,256\nld a,-129"), lineError(1, "8-bit value out of range: 256"));
}

TEST(Sm83EncodingTest, EncoderHelpersClassifyOperands) {
  // Register indices follow the encoding order b,c,d,e,h,l,[hl],a, so [hl] is 6; a pair is not an
  // 8-bit register and gives -1.
  EXPECT_EQ(Sm83Assembler::parseRegister8("[hl]"), 6);
  EXPECT_EQ(Sm83Assembler::parseRegister8("hl"), -1);
  // The flag picks the fourth pair: false gives bc,de,hl,sp and true gives bc,de,hl,af, so sp and
  // af are each 3 in one table and -1 in the other.
  EXPECT_EQ(Sm83Assembler::parseRegisterPair("sp", false), 3);
  EXPECT_EQ(Sm83Assembler::parseRegisterPair("sp", true), -1);
  EXPECT_EQ(Sm83Assembler::parseRegisterPair("af", true), 3);
  EXPECT_EQ(Sm83Assembler::parseRegisterPair("af", false), -1);
  // Conditions index nz,z,nc,c, and matching is case-sensitive.
  EXPECT_EQ(Sm83Assembler::parseCondition("c"), 3);
  EXPECT_EQ(Sm83Assembler::parseCondition("C"), -1);  // operands arrive lower-cased
  // With its last argument true, checkByte hands 300 back instead of refusing it; with false, -128
  // passes as the lowest value ld a accepts.
  EXPECT_EQ(Sm83Assembler::checkByte(300, 1, true), 300);
  EXPECT_EQ(Sm83Assembler::checkByte(-128, 1, false), -128);

  const SymbolTable table = Sm83Assembler::predefinedSymbols();
  // Likewise with true, ldhAddress yields $34, the low byte of $1234 that an ldh instruction
  // refuses; rnr52 resolves to the high-page offset $26.
  EXPECT_EQ(Sm83Assembler::ldhAddress("$1234", 1, table, true), 0x34);
  EXPECT_EQ(Sm83Assembler::ldhAddress("rnr52", 1, table, false), 0x26);

  std::vector<std::uint8_t> out{0xAA};
  // emit appends the low byte of each value, so $1FF and -1 both give $FF.
  Sm83Assembler::emit(out, {0x1FF, -1, 0});
  EXPECT_EQ(out, (Bytes{0xAA, 0xFF, 0xFF, 0x00}));

  // Encoding appends to whatever the output already holds.
  Sm83Assembler::encodeInstruction("ld", {"a", "$12"}, 0, 1, table, false, out, 0);
  // ld a,$12 is appended as 3E 12 after the four bytes already there.
  EXPECT_EQ(out, (Bytes{0xAA, 0xFF, 0xFF, 0x00, 0x3E, 0x12}));
  // ORG is not an instruction to encodeInstruction, and the error carries the line number it was
  // given, 5.
  EXPECT_EQ(
      errorOf([&] { Sm83Assembler::encodeInstruction("org", {"0"}, 0, 5, table, false, out, 0); }),
      lineError(5, "unknown mnemonic 'org'"));
}

}  // namespace
}  // namespace travune::vm
