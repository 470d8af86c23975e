// The Game Boy backend's cartridges (resident image, hosted cartridge), its
// time accounting, battery save data and machine states.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/vm/game_boy_backend.hpp"
#include "game_boy_test_programs.hpp"

namespace travune::vm {
namespace {

// Runs the call and returns the text of an Exception it throws, or "no error" if the call returns
// normally; exceptions of any other type pass through to the test.
template <class Exception, class Call>
std::string messageOf(Call&& call) {
  try {
    call();
  } catch (const Exception& error) {
    return error.what();
  }
  return "no error";
}

// Reads a flat cartridge offset range through readValue, one byte at a time.
std::vector<std::uint8_t> romBytes(GameBoyBackend& backend, std::uint32_t offset,
                                   std::uint32_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t at = offset + i;
    // Offsets below 0x4000 are read straight from bank 0. Higher offsets are encoded with the bank
    // number above bit 16 and the address inside the 0x4000-0x7FFF window. For example, offset
    // 0x8063 becomes bank 2 at window address 0x4063, which is 0x24063.
    const std::uint32_t address = at < 0x4000 ? at : ((at / 0x4000) << 16 | (0x4000 + at % 0x4000));
    bytes[i] = static_cast<std::uint8_t>(backend.readValue(address, 1));
  }
  return bytes;
}

// ---- Resident image --------------------------------------------------------------

TEST(ResidentImage, BytesOfABuiltImage) {
  GameBoyBackend backend(false);
  const std::vector<std::uint8_t> routine{0x3E, 0x01, 0xC9};
  // With no place requested, the monochrome backend puts the routine at 0x0160.
  ASSERT_EQ(backend.placeRoutine(routine, std::nullopt), 0x0160);
  const std::vector<std::uint8_t> low{1, 2, 3};
  const std::vector<std::uint8_t> banked(100, 0x77);
  // The banked part at 0x24000 is bank 2 at window address 0x4000, which is flat offset 0x8000.
  // Its 100 bytes run to 0x8063.
  const ResidentImagePart parts[] = {{low, 0x0200}, {banked, 0x24000}};
  backend.configureResidentImage(parts, 0x0013, 0);

  // A place of 0x10000 bytes from 0 fits, and one byte more does not. This ties the built image's
  // extent to the 64 KiB that the bank-2 part needs.
  EXPECT_EQ(backend.classifyPlace(Place{0, 0x10000, 1}), true);  // 64 KiB
  EXPECT_EQ(backend.classifyPlace(Place{0, 0x10001, 1}), false);
  // The mapper argument lands in the header's type byte at 0x0147. The ROM size code at 0x0148 is
  // 1, and 32 KiB shifted left by 1 gives the 64 KiB image. The RAM size byte at 0x0149 stays 0.
  EXPECT_EQ(romBytes(backend, 0x0146, 4), (std::vector<std::uint8_t>{0, 0x13, 0x01, 0}));
  EXPECT_EQ(romBytes(backend, 0x0100, 4), std::vector<std::uint8_t>(4, 0));  // no entry, no logo
  EXPECT_EQ(romBytes(backend, 0x0160, 4), (std::vector<std::uint8_t>{0x3E, 0x01, 0xC9, 0}));
  // The low part starts exactly at 0x0200; the zero bytes on each side show nothing else was
  // written around it.
  EXPECT_EQ(romBytes(backend, 0x01FF, 5), (std::vector<std::uint8_t>{0, 1, 2, 3, 0}));
  EXPECT_EQ(romBytes(backend, 0x8000, 1), std::vector<std::uint8_t>{0x77});
  // Reading one byte past the 100-byte banked part gives 0.
  EXPECT_EQ(romBytes(backend, 0x8063, 2), (std::vector<std::uint8_t>{0x77, 0}));

  // Building again keeps the placed routine and drops the old parts.
  backend.configureResidentImage({}, 0, 0xD000);
  // The second build passes no parts and no mapper, with a stack top of 0xD000.
  EXPECT_EQ(romBytes(backend, 0x0160, 3), routine);
  EXPECT_EQ(romBytes(backend, 0x0200, 1), std::vector<std::uint8_t>{0});
  // Without the banked part the ROM size code falls back to 0, which is a 32 KiB image.
  EXPECT_EQ(romBytes(backend, 0x0148, 1), std::vector<std::uint8_t>{0});
  // A place starting at bank 1's window and running one byte beyond that window is refused once
  // the image is back to 32 KiB.
  EXPECT_FALSE(backend.classifyPlace(Place{0x14000, 0x4001, 1}));
}

TEST(ResidentImage, Refusals) {
  const std::vector<std::uint8_t> bytes(16, 0xAA);
  const std::vector<std::uint8_t> none;
  struct Case {
    bool colour;
    std::vector<ResidentImagePart> parts;
    std::uint16_t mapper;
    std::uint32_t stackTop;
    std::string message;  // empty: accepted
  };
  // Each case below checks one rule. The colour model reserves low bank 0 up to 2304 (0x0900) and
  // the monochrome model up to 512 (0x0200). Flat parts must lie below 0x8000. Banked addresses
  // need a mapper and a window address in 0x4000-0x7FFF. Bank 1 at 0x4000 (0x14000) is the same
  // flat byte as 0x4000, so the two collide. Parts that merely touch, such as 0x4000 plus 16 bytes
  // and then 0x4010, are accepted. A stack top of 0 is accepted, while any other value must lie in
  // 0xC000-0xDFFF.
  const Case cases[] = {
      {false, {{bytes, 0x0200}}, 0, 0, ""},
      {true,
       {{bytes, 0x0200}},
       0,
       0,
       "driver image base 512 falls in the boot-ROM / engine-reserved low window (first free "
       "bank-0 byte is 2304)"},
      {true, {{bytes, 0x0900}}, 0, 0, ""},
      {false,
       {{bytes, 0x0150}},
       0,
       0,
       "driver image base 336 falls in the boot-ROM / engine-reserved low window (first free "
       "bank-0 byte is 512)"},
      {true,
       {{bytes, 0x0150}},
       0,
       0,
       "driver image base 336 falls in the boot-ROM / engine-reserved low window (first free "
       "bank-0 byte is 2304)"},
      {false, {{none, 0x4000}}, 0, 0, "resident driver image has no bytes"},
      {false,
       {{bytes, 0x8000}},
       0,
       0,
       "flat driver image base 32768 is outside the low 32 KiB (0x0000-0x7FFF); use gb::banked "
       "for a higher bank"},
      {false,
       {{bytes, 0x24000}},
       0,
       0,
       "banked driver placement requires a mapper (DriverBinding.mapper); the none mapper is a "
       "flat 32 KiB image"},
      {false,
       {{bytes, 0x23000}},
       0x13,
       0,
       "banked driver image address must be in the switchable window 0x4000-0x7FFF"},
      {false,
       {{bytes, 0x4000}, {bytes, 0x14000}},
       0x13,
       0,
       "driver images overlap in the cartridge image"},
      {false,
       {{bytes, 0x4000}, {bytes, 0x400F}},
       0,
       0,
       "driver images overlap in the cartridge image"},
      {false, {{bytes, 0x4000}, {bytes, 0x4010}}, 0, 0, ""},
      {false,
       {{bytes, 0x7FF8}},
       0,
       0,
       "driver placement exceeds 32 KiB but no mapper is declared (use gb::Mbc3)"},
      {false,
       {{bytes, 0x4000}},
       0,
       0xBFFF,
       "resident driver stack top 49151 is not in work RAM (0xC000-0xDFFF)"},
      {false,
       {{bytes, 0x4000}},
       0,
       0xE000,
       "resident driver stack top 57344 is not in work RAM (0xC000-0xDFFF)"},
      {false,
       {{bytes, 0xFFFF4000}},
       0x19,
       0,
       "configureResidentImage: the driver image would end at byte 1073725456, beyond the "
       "8388608 bytes the largest Game Boy cartridge holds."},
  };
  // The last case uses bank 0xFFFF. 0xFFFF × 0x4000 is 1073725440 bytes, and adding the 16-byte
  // part gives the 1073725456 quoted in the message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Each case gets a fresh backend, so no earlier image or mapper can affect a later case.
    GameBoyBackend backend(c.colour);
    const std::string message = messageOf<std::invalid_argument>(
        [&] { backend.configureResidentImage(c.parts, c.mapper, c.stackTop); });
    // An empty expected message means the call must return normally, which messageOf reports as
    // "no error".
    EXPECT_EQ(message, c.message.empty() ? "no error" : c.message);
  }
}

TEST(ResidentImage, PartsBesideTheArenaKeepItsRoutines) {
  // The low window (from 0x0200 up) keeps every part clear of the arena,
  // which ends at 0x0200.
  GameBoyBackend backend(false);
  const std::vector<std::uint8_t> routine(16, 0xC9);
  // The 16-byte routine at 0x01F0 ends at 0x01FF, right below the first free low byte.
  backend.placeRoutine(routine, 0x01F0);
  const std::vector<std::uint8_t> bytes(16, 0xAA);
  const ResidentImagePart part[] = {{bytes, 0x0200}};
  backend.configureResidentImage(part, 0, 0);
  // The last routine byte and the first part byte sit side by side, so building the image did not
  // clear the arena.
  EXPECT_EQ(romBytes(backend, 0x01FF, 2), (std::vector<std::uint8_t>{0xC9, 0xAA}));
}

TEST(ResidentImage, CallResidentCountsCyclesUpToTheLanding) {
  GameBoyBackend backend(false);
  // callResident needs a built image and raises logic_error before one exists.
  EXPECT_EQ(messageOf<std::logic_error>([&] { backend.callResident(0x4000, {}, 1000); }),
            "callResident: configureResidentImage has not run on this backend");

  const std::vector<std::uint8_t> ret{0xC9};
  // Each piece is assembled for the address it is placed at, so its jumps and labels resolve
  // correctly.
  const std::vector<std::uint8_t> code = test::assembleAt(0x4010, "ld [$c000],a\n ld a,b\n ret");
  const std::vector<std::uint8_t> spin = test::assembleAt(0x4020, "spin: jr spin");
  const ResidentImagePart parts[] = {{ret, 0x4000}, {code, 0x4010}, {spin, 0x4020}};
  backend.configureResidentImage(parts, 0, 0xD800);
  // These two bytes sit at the landing address 0xFFFD. After the call they must read back
  // unchanged.
  backend.writeValue(0xFFFD, 0xBEEF, 2);

  // A bare RET: 16 cycles, then the landing's parking jump of 12.
  EXPECT_EQ(backend.callResident(0x4000, {}, 1000), 28u);
  EXPECT_EQ(backend.readValue(0xFFFD, 2), 0xBEEFu);
  // The return address 0xFFFD was pushed at 0xD800, and the RET leaves SP two bytes above it.
  EXPECT_EQ(backend.readRegister(kRegSP), 0xD802u);
  EXPECT_EQ(backend.readValue(0xD800, 2), 0xFFFDu);

  // Register values apply in order; ids above 13 are skipped.
  const RegisterValue values[] = {{kRegA, 5}, {kRegB, 9}, {kRegA, 6}, {14, 1}};
  // ld [nn],a 16 + ld a,b 4 + ret 16 + jr 12
  EXPECT_EQ(backend.callResident(0x4010, values, 1000), 48u);
  EXPECT_EQ(backend.readValue(0xC000, 1), 6u);
  EXPECT_EQ(backend.readRegister(kRegA), 9u);

  // A routine that never returns stops once its budget has run.
  const std::uint64_t cycles = backend.callResident(0x4020, {}, 1000);
  // The budget is checked between instructions. The 12-cycle jump can therefore carry the total
  // past 1000, but by less than one more jump.
  EXPECT_GE(cycles, 1000u);
  EXPECT_LT(cycles, 1012u);
}

// ---- Hosted cartridges -------------------------------------------------------------

std::vector<std::uint8_t> cartridge(std::uint8_t type, std::uint8_t ramCode) {
  // Builds a 32 KiB blank image with only the header's type byte (0x0147) and RAM size code
  // (0x0149) set.
  std::vector<std::uint8_t> image(0x8000, 0);
  image[0x0147] = type;
  image[0x0149] = ramCode;
  return image;
}

// A machine either hosts a game's cartridge or builds its own image, and the first of the two
// forbids the other.
TEST(HostedCartridge, CartridgeKindsExcludeEachOther) {
  GameBoyBackend backend(false);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { backend.hostCartridge({}); }),
            "the cartridge image has no bytes");
  EXPECT_EQ(messageOf<std::logic_error>([&] { backend.bootHostedRom(); }),
            "bootHostedRom: no game cartridge is hosted on this machine (host the image first)");
  const std::vector<std::uint8_t> image = cartridge(0, 0);
  // The returned span covers the whole hosted image.
  const std::span<const std::uint8_t> rom = backend.hostCartridge(image);
  EXPECT_EQ(rom.size(), 0x8000u);
  backend.hostCartridge(image);  // hosting again is allowed
  EXPECT_EQ(messageOf<std::logic_error>([&] { backend.configureResidentImage({}, 0, 0); }),
            "this VM hosts a game's own cartridge; the resident-driver path synthesizes an image "
            "of its own — writing its header and placing engine content into the gaps — and "
            "cannot share the game's");
  EXPECT_THROW(backend.callResident(0x4000, {}, 10), std::logic_error);

  GameBoyBackend builder(false);
  builder.configureResidentImage({}, 0, 0);
  EXPECT_EQ(messageOf<std::logic_error>([&] { builder.hostCartridge(image); }),
            "this VM already hosts an engine-built cartridge; the engine writes that image's "
            "header and places its own content into the gaps, so a game's cartridge cannot "
            "share it");
  EXPECT_THROW(builder.bootHostedRom(), std::logic_error);
}

// Each case checks the registers and I/O bytes left after the boot sequence for one machine model
// and cartridge header.
TEST(HostedCartridge, BootStateForEachModelAndCartridge) {
  struct Case {
    const char* name;
    bool colour;
    std::vector<std::uint8_t> image;
    RegisterSet registers;
    std::uint8_t ff4c;
    std::uint8_t ff6c;
  };
  std::vector<std::uint8_t> plain(0x8000, 0);
  std::vector<std::uint8_t> colourCart = plain;
  // Bit 7 of 0x0143 marks the cartridge as a colour one.
  colourCart[0x0143] = 0x80;
  std::vector<std::uint8_t> licensed = plain;
  // 0x01 at 0x014B is the old licensee code the colour boot sums the title for.
  licensed[0x014B] = 0x01;
  for (int i = 0x134; i <= 0x143; ++i) licensed[i] = 0x11;  // the 0x143 byte keeps bit 7 clear
  // 0x33 at 0x014B defers to the two-character new licensee code at 0x0144-0x0145, which is "01"
  // here and "02" in the next image.
  std::vector<std::uint8_t> newLicensee = licensed;
  newLicensee[0x014B] = 0x33;
  newLicensee[0x0144] = '0';
  newLicensee[0x0145] = '1';
  std::vector<std::uint8_t> otherLicensee = newLicensee;
  otherLicensee[0x0145] = '2';
  std::vector<std::uint8_t> shortColour(0x143, 0);  // too short to read the colour flag
  // For the licensed cases, B is 0x10. That is the low byte of the title sum: 16 bytes × 0x11 =
  // 0x110. Images the sum does not apply to leave B at 0x00.
  const Case cases[] = {
      {"monochrome",
       false,
       colourCart,
       {0x01B0, 0x0013, 0x00D8, 0x014D, 0xFFFE, 0x0100},
       0xFF,
       0xFF},
      {"colour cartridge",
       true,
       colourCart,
       {0x1180, 0x0000, 0xFF56, 0x000D, 0xFFFE, 0x0100},
       0x80,
       0xFF},
      {"monochrome cartridge on colour",
       true,
       plain,
       {0x1180, 0x0000, 0x0008, 0x007C, 0xFFFE, 0x0100},
       0x04,
       0x01},
      {"old licensee sums the title",
       true,
       licensed,
       {0x1180, 0x1000, 0x0008, 0x007C, 0xFFFE, 0x0100},
       0x04,
       0x01},
      {"new licensee 01 sums the title",
       true,
       newLicensee,
       {0x1180, 0x1000, 0x0008, 0x007C, 0xFFFE, 0x0100},
       0x04,
       0x01},
      {"another new licensee does not",
       true,
       otherLicensee,
       {0x1180, 0x0000, 0x0008, 0x007C, 0xFFFE, 0x0100},
       0x04,
       0x01},
      {"short image",
       true,
       shortColour,
       {0x1180, 0x0000, 0x0008, 0x007C, 0xFFFE, 0x0100},
       0x04,
       0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameBoyBackend backend(c.colour);
    backend.hostCartridge(c.image);
    backend.bootHostedRom();
    const RegisterSet got{static_cast<std::uint16_t>(backend.readRegister(kRegAF)),
                          static_cast<std::uint16_t>(backend.readRegister(kRegBC)),
                          static_cast<std::uint16_t>(backend.readRegister(kRegDE)),
                          static_cast<std::uint16_t>(backend.readRegister(kRegHL)),
                          static_cast<std::uint16_t>(backend.readRegister(kRegSP)),
                          static_cast<std::uint16_t>(backend.readRegister(kRegPC))};
    EXPECT_EQ(got, c.registers);
    EXPECT_EQ(backend.readValue(0xFF4C, 1), c.ff4c);
    EXPECT_EQ(backend.readValue(0xFF6C, 1), c.ff6c);
    // LCDC, BGP and IF take the same values after boot in every case.
    EXPECT_EQ(backend.readValue(0xFF40, 1), 0x91u);
    EXPECT_EQ(backend.readValue(0xFF47, 1), 0xFCu);
    EXPECT_EQ(backend.readValue(0xFF0F, 1), 0xE1u);
  }
}

// ---- Time ----------------------------------------------------------------------------

TEST(MachineTime, AdvanceClockRunsWholeParkingJumps) {
  // advanceClock runs only whole 12-cycle parking jumps and carries no remainder. 11 runs nothing.
  // 25 runs two jumps (24), not three, even after the earlier 11. 70224 is exactly 5852 jumps.
  GameBoyBackend backend(false);
  const std::uint64_t start = backend.bridge().clockCycles();
  backend.advanceClock(11);
  EXPECT_EQ(backend.bridge().clockCycles(), start);
  backend.advanceClock(25);
  EXPECT_EQ(backend.bridge().clockCycles(), start + 24);
  backend.advanceClock(70224);
  EXPECT_EQ(backend.bridge().clockCycles(), start + 24 + 70224);
  // No execution hook is left installed once advanceClock returns.
  EXPECT_FALSE(backend.bridge().executionHookInstalled());
}

TEST(MachineTime, AdvanceClockLeavesRegistersAndParkedBytesAlone) {
  GameBoyBackend backend(false);
  backend.setRegister(kRegHL, 0x1234);
  backend.setRegister(kRegPC, 0xC000);
  backend.writeValue(0xFFFD, 0x0102, 2);
  backend.advanceClock(1000);
  EXPECT_EQ(backend.readRegister(kRegHL), 0x1234u);
  EXPECT_EQ(backend.readRegister(kRegPC), 0xC000u);
  // The parking jumps ran at the 0xFFFD landing, yet the bytes there and the registers are as they
  // were set.
  EXPECT_EQ(backend.readValue(0xFFFD, 2), 0x0102u);
}

TEST(MachineTime, RunForKeepsTheCarryOfIndivisibleSteps) {
  GameBoyBackend backend(false);
  // The blank image is all NOPs (4 cycles each).
  backend.startAt(0x0200);
  // A budget of zero runs nothing and returns 0.
  EXPECT_EQ(backend.runFor(0), 0u);
  const std::uint64_t start = backend.bridge().clockCycles();
  // Three NOPs of 4 cycles give 12 and leave 2 cycles of credit.
  EXPECT_EQ(backend.runFor(10), 12u);  // three NOPs
  EXPECT_EQ(backend.runFor(2), 0u);    // covered by the carry of 2
  EXPECT_EQ(backend.runFor(4), 4u);
  // Only four NOPs actually ran: 12 + 4 = 16.
  EXPECT_EQ(backend.bridge().clockCycles() - start, 16u);
}

TEST(MachineTime, ABankedSurplusIsSpentBeforeRunning) {
  GameBoyBackend backend(false);
  backend.startAt(0x0200);
  std::vector<std::uint8_t> state = backend.saveState();
  // Byte 8 of the saved state holds the time bank, counted in ticks. Each cycle is two ticks, so
  // 40 ticks is 20 cycles.
  state[8] = 40;  // a time bank of 40 ticks
  ASSERT_TRUE(backend.loadState(state));
  const std::uint64_t start = backend.bridge().clockCycles();
  // The 10 cycles are paid from the bank as 20 ticks, so the clock does not move.
  EXPECT_EQ(backend.runFor(10), 10u);
  EXPECT_EQ(backend.bridge().clockCycles(), start);
  const std::vector<std::uint8_t> after = backend.saveState();
  EXPECT_EQ(after[8], 20);
  // advanceClock also draws on the bank first. It takes the remaining 20 ticks and leaves the
  // clock where it was.
  backend.advanceClock(10);  // the rest of the bank
  EXPECT_EQ(backend.saveState()[8], 0);
  EXPECT_EQ(backend.bridge().clockCycles(), start);
}

// ---- Sound, video and joypad ----------------------------------------------------------

TEST(MachineOutput, FramesSamplesAndKeysReachTheirEnds) {
  GameBoyBackend backend(false);
  backend.hostCartridge(cartridge(0, 0));
  backend.bootHostedRom();  // the LCD is on after boot
  int frames = 0;
  backend.setFrameSink([&](std::span<const std::uint8_t> pixels, int width, int height,
                           RasterPixelFormat format, FrameField field) {
    // Every frame is RGBA with 4 bytes per pixel, delivered whole rather than as a field.
    ++frames;
    EXPECT_EQ(pixels.size(), static_cast<std::size_t>(width) * height * 4);
    EXPECT_EQ(format, RasterPixelFormat::Rgba8);
    EXPECT_EQ(field, FrameField::Whole);
  });
  std::size_t samples = 0;
  backend.setAudioOutput(32768, [&](std::int16_t, std::int16_t) { ++samples; });
  backend.runFor(2 * 70224);
  // The LCD is on, yet no frame reaches the sink while video output is disabled.
  EXPECT_EQ(frames, 0);  // video is off until it is switched on
  backend.setVideoEnabled(true);
  backend.runFor(3 * 70224);
  // Three frame lengths may not align with frame boundaries, so only two whole frames are
  // required.
  EXPECT_GE(frames, 2);
  // Sound runs on in advanceClock too: 5 frames' worth of samples by now.
  backend.advanceClock(70224);
  // Six frame lengths have run in all: 2 + 3 through runFor and 1 through advanceClock. At 4194304
  // / 32768 = 128 cycles per sample, 6 × 70224 / 128 is 3291.75 samples, with 64 allowed either
  // way.
  EXPECT_NEAR(static_cast<double>(samples), 6 * 70224.0 * 32768 / 4194304, 64);
  backend.setAudioOutput(32768, {});
  // An empty callback stops delivery, so the count must not grow after this point.
  const std::size_t heard = samples;
  backend.runFor(70224);
  EXPECT_EQ(samples, heard);

  // Right pressed: the direction lines read it as a low bit 0.
  backend.setButtons(0x01);
  // Writing 0x20 to the joypad register leaves bit 4 low, which selects the direction lines before
  // they are read back.
  test::loadProgram(backend, 0xC000, "ld a,$20\n ldh [rp1],a\n ldh a,[rp1]\n ret");
  test::callRoutine(backend, 0xC000);
  EXPECT_EQ(backend.readRegister(kRegA) & 0x0F, 0x0Eu);
  backend.setButtons(0x00);
  test::callRoutine(backend, 0xC000);
  // With no buttons pressed, all four low bits read high.
  EXPECT_EQ(backend.readRegister(kRegA) & 0x0F, 0x0Fu);
}

// ---- Battery save data --------------------------------------------------------------------

TEST(SaveData, OnlyAHostedCartridgeKeepsData) {
  GameBoyBackend blank(false);
  GameBoyBackend built(false);
  built.configureResidentImage({}, 0, 0);
  // A blank machine and one with a built image both report a .sav extension but keep no bytes and
  // refuse every write, even an empty one.
  for (GameBoyBackend* backend : {&blank, &built}) {
    EXPECT_TRUE(backend->keepsSaveData());
    EXPECT_EQ(backend->saveExtension(), "sav");
    EXPECT_EQ(backend->saveDataSize(), 0u);
    EXPECT_TRUE(backend->readSaveData().empty());
    EXPECT_FALSE(backend->saveDataChanged());
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { backend->writeSaveData({}); }),
              "writeSaveData: this machine hosts no cartridge of its own, so it keeps nothing");
  }
}

TEST(SaveData, BatterySizeRules) {
  GameBoyBackend plain(false);
  // Cartridge type 0 keeps nothing. An empty write is accepted, and any other length is refused
  // with the expected size in the message.
  plain.hostCartridge(cartridge(0x00, 0));
  EXPECT_EQ(plain.saveDataSize(), 0u);
  plain.writeSaveData({});
  const std::vector<std::uint8_t> one(1);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { plain.writeSaveData(one); }),
            "writeSaveData: 1 bytes is not what this cartridge keeps (0)");

  GameBoyBackend battery(false);
  // The size comes from the header: type 0x03 with RAM code 0x02 gives 8192 bytes.
  battery.hostCartridge(cartridge(0x03, 0x02));  // MBC1, RAM and battery, 8 KiB
  EXPECT_EQ(battery.saveDataSize(), 8192u);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { battery.writeSaveData(one); }),
            "writeSaveData: 1 bytes is not what this cartridge keeps (8192)");
  std::vector<std::uint8_t> data(8192);
  // i × 7 is cut to one byte, which gives a repeating but non-constant pattern to compare.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  battery.writeSaveData(data);
  EXPECT_EQ(battery.readSaveData(), data);
}

TEST(SaveData, ChangedAnswersOnceAfterTheGuestWrites) {
  GameBoyBackend backend(false);
  backend.hostCartridge(cartridge(0x03, 0x02));
  // The first call consumes any flag raised by hosting, so the next one starts from false.
  backend.saveDataChanged();
  EXPECT_FALSE(backend.saveDataChanged());
  // Writing 0x0A to 0x0000 enables the cartridge RAM, and 0x42 is then stored at its first byte,
  // 0xA000.
  test::loadProgram(backend, 0xC000, "ld a,$0a\n ld [$0000],a\n ld a,$42\n ld [$a000],a\n ret");
  test::callRoutine(backend, 0xC000);
  EXPECT_TRUE(backend.saveDataChanged());
  // The flag reports a change once and is cleared by being read.
  EXPECT_FALSE(backend.saveDataChanged());
  EXPECT_EQ(backend.readSaveData()[0], 0x42);
}

// ---- Machine states ------------------------------------------------------------------------

TEST(MachineState, RoundTripRestoresMemoryRegistersAndCounters) {
  GameBoyBackend backend(false);
  backend.startAt(0x0200);
  backend.runFor(10);  // leaves a carry of 2 cycles
  backend.writeValue(0xC123, 0x5A, 1);
  backend.setRegister(kRegDE, 0xBEEF);
  const std::vector<std::uint8_t> state = backend.saveState();
  EXPECT_EQ(state[0], 4);  // the carry, in ticks
  backend.writeValue(0xC123, 0x00, 1);
  backend.setRegister(kRegDE, 0);
  // These changes and the extra run must all be undone by loading the state.
  backend.runFor(1000);
  ASSERT_TRUE(backend.loadState(state));
  EXPECT_EQ(backend.readValue(0xC123, 1), 0x5Au);
  EXPECT_EQ(backend.readRegister(kRegDE), 0xBEEFu);
  // Saving straight after a load gives the same bytes, so nothing is lost in the round trip.
  EXPECT_EQ(backend.saveState(), state);

  // Loaded into a fresh machine of the same kind, the state runs on alike.
  GameBoyBackend other(false);
  // A state saved on one machine loads into another of the same model and cartridge, and saves
  // back identically.
  ASSERT_TRUE(other.loadState(state));
  EXPECT_EQ(other.saveState(), state);
}

TEST(MachineState, RefusedStatesChangeNothing) {
  GameBoyBackend backend(false);
  const std::vector<std::uint8_t> state = backend.saveState();
  backend.writeValue(0xC000, 0x77, 1);
  std::vector<std::uint8_t> longer = state;
  longer.push_back(0);
  std::vector<std::uint8_t> shorter = state;
  shorter.pop_back();
  GameBoyBackend colour(true);
  GameBoyBackend otherCartridge(false);
  otherCartridge.hostCartridge(cartridge(0x03, 0x02));
  // The refused inputs are: empty, 15 bytes, one byte too long, one byte too short, a colour
  // model's state and a state from a machine with a different cartridge.
  const std::vector<std::vector<std::uint8_t>> refused = {{},
                                                          std::vector<std::uint8_t>(15),
                                                          longer,
                                                          shorter,
                                                          colour.saveState(),
                                                          otherCartridge.saveState()};
  for (const auto& bytes : refused) {
    EXPECT_FALSE(backend.loadState(bytes)) << bytes.size();
    // After each refusal, the byte written before the attempts is still 0x77.
    EXPECT_EQ(backend.readValue(0xC000, 1), 0x77u);
  }
}

TEST(MachineState, PatchedRamEscapesAreSavedUnpatched) {
  GameBoyBackend backend(false);
  backend.writeValue(0xC000, 0x3E, 1);
  // The escape puts 0xC9 in place of the RAM byte and keeps the displaced 0x3E.
  backend.addEscape(0xC000, true);
  // The saved state holds the displaced 0x3E rather than the live 0xC9, as the load into a plain
  // machine shows.
  const std::vector<std::uint8_t> state = backend.saveState();
  EXPECT_EQ(backend.readValue(0xC000, 1), 0xC9u);

  GameBoyBackend plain(false);
  ASSERT_TRUE(plain.loadState(state));
  EXPECT_EQ(plain.readValue(0xC000, 1), 0x3Eu);

  // Loading a state whose byte differs takes that byte as the displaced one.
  plain.writeValue(0xC000, 0x06, 1);
  // The escape stays in force after the load, and the loaded 0x06 becomes the byte it displaces.
  ASSERT_TRUE(backend.loadState(plain.saveState()));
  EXPECT_EQ(backend.readValue(0xC000, 1), 0xC9u);
  backend.removeEscape(0xC000);
  // Removing the escape puts back the byte taken from the loaded state, not the one it first
  // displaced.
  EXPECT_EQ(backend.readValue(0xC000, 1), 0x06u);
}

TEST(MachineState, UnitsAndModesThatRefuse) {
  GameBoyBackend backend(false);
  // This backend offers save states and buttons, but refuses to act as a separate audio unit or to
  // play samples.
  EXPECT_TRUE(backend.hasSaveStates());
  EXPECT_TRUE(backend.hasButtons());
  EXPECT_EQ(messageOf<std::logic_error>([&] { backend.becomeAudioUnit(); }),
            "this core's audio is not a unit of its own");
  EXPECT_EQ(messageOf<std::logic_error>([&] { backend.sampleAt(0); }),
            "this core's sound chip plays no samples from audio RAM");
}

}  // namespace
}  // namespace travune::vm
