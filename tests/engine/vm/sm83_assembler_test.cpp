/*
 * Tests the assembler on whole sources: how a routine gets its address (an ORG line, the origin
 * argument, or the allocator given to assembleForArena), how labels resolve across its two passes,
 * and which source faults are reported on which source line. Cases go through the shared helpers
 * assembleBytes, assemblyError and lineError, or through assembleSource, which always supplies the
 * table from predefinedSymbols. FakeArena replaces the allocator callback, so a test can fix the
 * address it hands out and inspect the lengths it was asked for.
 */
#include "engine/vm/sm83_assembler.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sm83_test_helpers.hpp"

namespace travune::vm {
namespace {

using test::assembleBytes;
using test::assemblyError;
using test::lineError;
using Bytes = std::vector<std::uint8_t>;

// Passes the table from predefinedSymbols so sources can use names such as rly or rDIV; with
// origin left empty, only an ORG line can give the routine an address.
AssembledRoutine assembleSource(std::string_view source,
                                std::optional<std::uint32_t> origin = std::nullopt) {
  return Sm83Assembler::assemble(source, Sm83Assembler::predefinedSymbols(), origin);
}

// Expected refusal when a source with no address uses a label as an absolute value; the label is
// quoted as given, so positionMessage("top") begins with 'top' in single quotes.
std::string positionMessage(std::string_view label) {
  return "'" + std::string(label) +
         "' is a position in this source, and the source has no address — say where it is "
         "with ORG, or let the machine place it";
}

// The origin argument 0x0160 loses to ORG: call entry takes three bytes at $C000, so entry is
// $C003, and both call and ld hl encode it little-endian as 03 C0; the text after ';' is dropped.
TEST(Sm83AssemblerTest, OrgSetsTheAddressOfEveryLabel) {
  const AssembledRoutine routine = assembleSource(
      "  org $c000 ; the work area\n"
      "  call entry\n"
      "entry: ld hl,entry\n"
      "  ret\n",
      0x0160);
  EXPECT_EQ(routine.origin, 0xC000u);
  EXPECT_EQ(routine.bytes, (Bytes{0xCD, 0x03, 0xC0, 0x21, 0x03, 0xC0, 0xC9}));
}

TEST(Sm83AssemblerTest, OriginArgumentPlacesASourceWithoutOrg) {
  // With no ORG the argument places the code: nop at $0160 and here at $0161, so jp here gives C3
  // 61 01; the trailing label end: on its own emits nothing.
  const AssembledRoutine routine = assembleSource("nop\nhere: nop\njp here\nend:", 0x0160);
  EXPECT_EQ(routine.origin, 0x0160u);
  EXPECT_EQ(routine.bytes, (Bytes{0x00, 0x00, 0xC3, 0x61, 0x01}));
}

TEST(Sm83AssemblerTest, ForwardReferencesResolveInTheSecondPass) {
  // Labels used before they are defined: jr z,later sits at 0 with its next instruction at 2 and
  // later at 4, so the displacement is 2; jp later at $4000 is three bytes, so later is $4003; the
  // two-byte ld puts later at 2, so later+2 is 4.
  EXPECT_EQ(assembleBytes("jr z,later\nnop\nnop\nlater: ret", std::nullopt),
            (Bytes{0x28, 0x02, 0x00, 0x00, 0xC9}));
  EXPECT_EQ(assembleBytes("jp later\nlater: ret", 0x4000), (Bytes{0xC3, 0x03, 0x40, 0xC9}));
  EXPECT_EQ(assembleBytes("ld a,later+2\nlater: ret", 0), (Bytes{0x3E, 0x04, 0xC9}));
}

TEST(Sm83AssemblerTest, SourceWithoutAddressUsesItsLabelsOnlyAsJrTargets) {
  // A jr displacement is a difference of two positions, so it needs no address: ldh fills bytes
  // 0-1, jr nz,top at 2 ends at 4, giving 0-4 = $FC, and jr top+1 at 4 gives 1-6 = $FB.
  const AssembledRoutine routine = assembleSource(
      "top: ldh a,[rDIV]\n"
      "  jr nz,top\n"
      "  jr top+1\n"
      "  ret\n");
  EXPECT_FALSE(routine.origin);
  EXPECT_EQ(routine.bytes, (Bytes{0xF0, 0x04, 0x20, 0xFC, 0x18, 0xFB, 0xC9}));

  // call, ld hl,top+1 and ldh [spot] each need the label's absolute value, so each is refused on
  // its own source line, even when the label, like spot, is defined only afterwards.
  EXPECT_EQ(assemblyError("top: nop\nnop\ncall top", std::nullopt),
            lineError(3, positionMessage("top")));
  EXPECT_EQ(assemblyError("top: nop\nld hl,top+1", std::nullopt),
            lineError(2, positionMessage("top")));
  EXPECT_EQ(assemblyError("ldh [spot],a\nspot:", std::nullopt),
            lineError(1, positionMessage("spot")));
  // The same source with an address is fine.
  EXPECT_EQ(assembleBytes("top: nop\nnop\ncall top", 0x100), (Bytes{0, 0, 0xCD, 0x00, 0x01}));
}

TEST(Sm83AssemblerTest, SourcesWithoutInstructionsGiveNoBytes) {
  // A comment and blank lines, or nothing at all, assemble to zero bytes without error.
  EXPECT_TRUE(assembleSource("; only a comment\n\n").bytes.empty());
  EXPECT_TRUE(assembleSource("").bytes.empty());
  // ORG alone still fixes the origin when nothing follows it.
  const AssembledRoutine orgOnly = assembleSource("org $150");
  EXPECT_TRUE(orgOnly.bytes.empty());
  EXPECT_EQ(orgOnly.origin, 0x150u);
}

TEST(Sm83AssemblerTest, DirectiveOrgFindsTheAddress) {
  const SymbolTable symbols = Sm83Assembler::predefinedSymbols();
  // directiveOrg reads only the parsed ORG statement: the keyword is case-insensitive and its
  // operand may be a predefined symbol, here rly = $FF44.
  EXPECT_EQ(Sm83Assembler::directiveOrg(Sm83Assembler::parseSource("ORG rly\nnop"), symbols),
            0xFF44u);
  // An ORG of 0 comes back as 0, distinct from the empty result for a source with no ORG.
  EXPECT_EQ(Sm83Assembler::directiveOrg(Sm83Assembler::parseSource("org 0"), symbols), 0u);
  EXPECT_EQ(Sm83Assembler::directiveOrg(Sm83Assembler::parseSource("org $ffff"), symbols), 0xFFFFu);
  EXPECT_FALSE(Sm83Assembler::directiveOrg(Sm83Assembler::parseSource("nop"), symbols));
}

// One refusal: the source, the 1-based source line the error must name, and the message lineError
// pairs with that line.
struct DriverError {
  std::string source;
  std::uint64_t line;
  std::string message;
};

TEST(Sm83AssemblerTest, RefusesBadOrgAndLabels) {
  // Labels are folded to lower case and share one namespace with the predefined symbols, so RLY
  // collides with rly and Loop with loop; a blank line still counts toward the line number, and
  // several labels may share a line. ORG accepts only 0..$FFFF, and a label defined after it is
  // unknown when ORG is evaluated.
  const std::vector<DriverError> cases = {
      {"start:\norg $c000", 2, "ORG comes first, before any label or instruction"},
      {"label: org $c000", 1, "ORG comes first, before any label or instruction"},
      {"nop\norg $c000", 2, "ORG comes first, before any label or instruction"},
      {"org $c000\norg $d000", 2, "a second ORG; a source has one address"},
      {"org $c000\nnop\norg $d000", 3, "a second ORG; a source has one address"},
      {"org", 1, "org: expected 1 operand(s)"},
      {"org 1,2", 1, "org: expected 1 operand(s)"},
      {"org $10000", 1, "ORG address out of range: 65536"},
      {"org -1", 1, "ORG address out of range: -1"},
      {"org here\nhere: nop", 1, "unknown symbol 'here'"},
      {"org $", 1, "empty number"},
      {"rly: nop", 1, "duplicate label 'rly'"},
      {"RLY: nop", 1, "duplicate label 'rly'"},
      {"loop: nop\n\nLoop: nop", 3, "duplicate label 'loop'"},
      {"a: b: a: nop", 1, "duplicate label 'a'"},
      // ORG is checked before anything is encoded.
      {"frob\norg 1", 2, "ORG comes first, before any label or instruction"},
      // A malformed number is reported before an unknown name, wherever it stands.
      {"call missing\nld a,$", 2, "empty number"},
  };
  // The source is streamed into the failure output so a mismatching case can be identified.
  for (const DriverError& c : cases) {
    EXPECT_EQ(assemblyError(c.source), lineError(c.line, c.message)) << c.source;
  }
}

TEST(Sm83AssemblerTest, AssemblyKeepsNoStateBetweenCalls) {
  const std::string source = "org $c000\nhere: jp here";
  // Two runs of one source must give identical bytes.
  EXPECT_EQ(assembleBytes(source), assembleBytes(source));
  // A label of one source is unknown to the next.
  EXPECT_EQ(assemblyError("jp here"), lineError(1, "unknown symbol 'here'"));
}

// Stands in for a machine's routine arena: answers with a fixed address and
// records the lengths it was asked for.
struct FakeArena {
  // Address handed out for every request; empty means the arena has no room.
  std::optional<std::uint32_t> answer;
  // Lengths passed to the allocator, in the order asked.
  std::vector<std::size_t> asked;

  // placed lists routines already in the arena as address and length; the callback captures this,
  // so answers and records belong to this FakeArena.
  AssembledRoutine assemble(std::string_view source, std::vector<ArenaPlacement> placed = {}) {
    return Sm83Assembler::assembleForArena(source, placed, [this](std::size_t length) {
      asked.push_back(length);
      return answer;
    });
  }
};

TEST(Sm83AssemblerTest, ArenaAssemblyUsesTheAllocatorsAddress) {
  FakeArena arena{0x0170, {}};
  // The allocator is asked once, for 5 bytes (nop, nop and a three-byte jp), so lengths are known
  // before any address; here then lands at $0170 and jp here encodes 70 01.
  const AssembledRoutine routine = arena.assemble("here: nop\nnop\njp here", {{0x0160, 16}});
  EXPECT_EQ(arena.asked, (std::vector<std::size_t>{5}));
  EXPECT_EQ(routine.origin, 0x0170u);
  EXPECT_EQ(routine.bytes, (Bytes{0x00, 0x00, 0xC3, 0x70, 0x01}));
}

TEST(Sm83AssemblerTest, ArenaAssemblyWithoutRoomTargetsTheEndOfThePlacedRoutines) {
  FakeArena full{std::nullopt, {}};
  // With no room the origin is the highest end among the placed routines, whatever their order:
  // $0160+$50 = $01B0, $01B0+$50 = $0200 and $0170+$10 = $0180, so $0200; with none placed it is
  // $0160.
  EXPECT_EQ(full.assemble("nop", {{0x0160, 0x50}, {0x01B0, 0x50}, {0x0170, 0x10}}).origin, 0x0200u);
  EXPECT_EQ(full.assemble("nop").origin, 0x0160u);
  // End addresses wrap in 16 bits; the arena start is the floor.
  EXPECT_EQ(full.assemble("nop", {{0xFFF0, 0x20}}).origin, 0x0160u);
}

TEST(Sm83AssemblerTest, ArenaAssemblyKeepsAnOrgAndRaisesErrorsFirst) {
  FakeArena arena{0x0160, {}};
  // An ORG wins over the arena: the allocator is not consulted and here sits at $C000.
  const AssembledRoutine routine = arena.assemble("org $c000\nhere: call here");
  EXPECT_TRUE(arena.asked.empty());
  EXPECT_EQ(routine.origin, 0xC000u);
  EXPECT_EQ(routine.bytes, (Bytes{0xCD, 0x00, 0xC0}));

  // Source faults are raised before the allocator is asked, so asked is still empty after both
  // refusals.
  EXPECT_EQ(test::errorOf([&] { arena.assemble("nop\norg 1"); }),
            lineError(2, "ORG comes first, before any label or instruction"));
  EXPECT_EQ(test::errorOf([&] { arena.assemble("jp nowhere"); }),
            lineError(1, "unknown symbol 'nowhere'"));
  EXPECT_TRUE(arena.asked.empty());
}

}  // namespace
}  // namespace travune::vm
