// Drives the video unit directly: line and mode timing, the STAT and VBlank
// interrupts, VRAM and OAM blocking, the LCD switch, and small hand-built
// scenes checked pixel by pixel.

#include "engine/vm/gb/ppu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace travune::vm::gb {
namespace {

constexpr std::uint16_t kLcdc = 0xFF40, kStat = 0xFF41, kScy = 0xFF42, kScx = 0xFF43, kLy = 0xFF44,
                        kLyc = 0xFF45, kBgp = 0xFF47, kObp0 = 0xFF48, kObp1 = 0xFF49, kWy = 0xFF4A,
                        kWx = 0xFF4B;
constexpr std::uint32_t kLine = Ppu::kCyclesPerLine;
constexpr std::uint32_t kFrame = Ppu::kCyclesPerFrame;

int modeOf(const Ppu& ppu) {
  return ppu.readRegister(kStat) & 3;
}

// Moves a unit in the state the boot ROM left to the first cycle of line 0.
void runToFrameStart(Ppu& ppu) {
  ppu.advance(0);
  ppu.advance(ppu.cyclesUntilNextEvent());
  ASSERT_EQ(ppu.readRegister(kLy), 0);
  ASSERT_EQ(ppu.readRegister(kStat) & 3, 2);
}

Ppu atFrameStart() {
  Ppu ppu;
  runToFrameStart(ppu);
  return ppu;
}

// Advances one cycle at a time and counts the cycles on which each interrupt
// was raised.
struct InterruptCounts {
  int vblank = 0;
  int stat = 0;
};
InterruptCounts countInterrupts(Ppu& ppu, std::uint32_t cycles) {
  InterruptCounts counts;
  for (std::uint32_t i = 0; i < cycles; ++i) {
    const std::uint8_t raised = ppu.advance(1);
    counts.vblank += raised & 1;
    counts.stat += (raised >> 1) & 1;
  }
  return counts;
}

// Length of mode 3 on the current line; the unit must be at the line's start.
std::uint32_t measureTransfer(Ppu& ppu) {
  ppu.advance(80);
  EXPECT_EQ(modeOf(ppu), 3);
  std::uint32_t length = 0;
  while (modeOf(ppu) == 3) {
    ppu.advance(1);
    ++length;
  }
  return length;
}

TEST(PpuTiming, EveryCycleOfAFrameHasTheRightModeAndLy) {
  Ppu ppu = atFrameStart();
  for (std::uint32_t t = 0; t < kFrame; ++t) {
    const std::uint32_t line = t / kLine, cycle = t % kLine;
    int mode = 1;
    if (line < 144) mode = cycle < 80 ? 2 : cycle < 80 + 172 ? 3 : 0;
    const std::uint32_t ly = (line == 153 && cycle >= 4) ? 0 : line;
    ASSERT_EQ(modeOf(ppu), mode) << "line " << line << " cycle " << cycle;
    ASSERT_EQ(ppu.readRegister(kLy), ly) << "line " << line << " cycle " << cycle;
    ppu.advance(1);
  }
  EXPECT_EQ(ppu.readRegister(kLy), 0);
  EXPECT_EQ(modeOf(ppu), 2);
}

TEST(PpuTiming, PostBootStateIsInVblankWithLyZeroMatchingLyc) {
  Ppu ppu;
  EXPECT_EQ(ppu.readRegister(kLcdc), 0x91);
  EXPECT_EQ(ppu.readRegister(kStat), 0x85);
  EXPECT_EQ(ppu.readRegister(kBgp), 0xFC);
  EXPECT_EQ(ppu.readRegister(kLy), 0);
  EXPECT_GT(ppu.cyclesUntilNextEvent(), 0u);
}

struct TransferCase {
  const char* name;
  std::uint8_t lcdc;
  std::uint8_t scx;
  std::uint8_t wx;
  std::vector<std::uint8_t> objectXs;  // all on line 0
  std::uint32_t expected;
};

TEST(PpuTiming, PixelTransferLengthGrowsWithScrollWindowAndObjects) {
  const std::vector<TransferCase> cases = {
      {"plain", 0x93, 0, 200, {}, 172},
      {"fine scroll", 0x93, 3, 200, {}, 175},
      {"coarse scroll costs nothing", 0x93, 8, 200, {}, 172},
      {"window", 0xB3, 0, 7, {}, 178},
      {"window enabled but right of the screen", 0xB3, 0, 167, {}, 172},
      {"object on a tile edge", 0x93, 0, 200, {8}, 183},
      {"object four pixels into a tile", 0x93, 0, 200, {12}, 179},
      {"object five pixels into a tile", 0x93, 0, 200, {13}, 178},
      {"object shifted by the fine scroll", 0x93, 4, 200, {8}, 172 + 4 + 6 + 1},
      {"two objects on one tile wait once", 0x93, 0, 200, {8, 8}, 189},
      {"object right of the screen", 0x93, 0, 200, {168}, 172},
      {"objects disabled", 0x91, 0, 200, {8}, 172},
      {"only ten objects per line",
       0x93,
       0,
       200,
       {13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13},
       172 + 60},
  };
  for (const TransferCase& c : cases) {
    Ppu ppu = atFrameStart();
    ppu.writeRegister(kLcdc, c.lcdc);
    ppu.writeRegister(kScx, c.scx);
    ppu.writeRegister(kWx, c.wx);
    ppu.writeRegister(kWy, 0);
    for (std::size_t i = 0; i < c.objectXs.size(); ++i) {
      ppu.oam()[i * 4] = 16;  // covers lines 0-7
      ppu.oam()[i * 4 + 1] = c.objectXs[i];
    }
    EXPECT_EQ(measureTransfer(ppu), c.expected) << c.name;
    ppu.advance(ppu.cyclesUntilNextEvent());
    EXPECT_EQ(ppu.readRegister(kLy), 1) << c.name << ": the line still lasts 456 cycles";
  }
}

TEST(PpuInterrupts, VblankIsRequestedOncePerFrameAtLine144) {
  Ppu ppu = atFrameStart();
  EXPECT_EQ(ppu.advance(144 * kLine - 1) & 1, 0);
  EXPECT_EQ(ppu.advance(1) & 1, 1);
  EXPECT_EQ(ppu.readRegister(kLy), 144);
  EXPECT_EQ(modeOf(ppu), 1);
  Ppu counted = atFrameStart();
  EXPECT_EQ(countInterrupts(counted, 3 * kFrame).vblank, 3);
}

struct StatCase {
  const char* name;
  std::uint8_t enables;
  std::uint8_t lyc;
  int perFrame;
};

TEST(PpuInterrupts, StatFiresOnRisingEdgesOfTheOredSources) {
  const std::vector<StatCase> cases = {
      {"nothing enabled", 0x00, 5, 0},
      {"HBlank: once per visible line", 0x08, 200, 144},
      {"VBlank: once per frame", 0x10, 200, 1},
      {"OAM scan: each visible line and the start of VBlank", 0x20, 200, 145},
      {"LY == LYC", 0x40, 5, 1},
      {"LY == LYC for line 0 starts on the last line", 0x40, 0, 1},
      {"LY == LYC never matches", 0x40, 200, 0},
      {"HBlank and OAM scan join up and fire once per line", 0x28, 200, 145},
      {"VBlank holds the line through LY == LYC in VBlank", 0x50, 150, 1},
      {"LY == LYC on line 5 joins the HBlanks before and after it", 0x48, 5, 143},
  };
  for (const StatCase& c : cases) {
    Ppu ppu = atFrameStart();
    ppu.writeRegister(kLyc, c.lyc);
    ppu.writeRegister(kStat, c.enables);
    ppu.advance(kFrame);  // settle the line and skip what the writes raised
    EXPECT_EQ(countInterrupts(ppu, kFrame).stat, c.perFrame) << c.name;
    EXPECT_EQ(countInterrupts(ppu, kFrame).stat, c.perFrame) << c.name << " (second frame)";
  }
}

TEST(PpuInterrupts, LycMatchSetsTheStatFlagOnTheMatchingLine) {
  Ppu ppu = atFrameStart();
  ppu.writeRegister(kLyc, 3);
  ppu.writeRegister(kStat, 0x40);
  ppu.advance(0);
  EXPECT_EQ(ppu.readRegister(kStat) & 0x04, 0);
  EXPECT_EQ(ppu.advance(3 * kLine - 1), 0);
  EXPECT_EQ(ppu.advance(1), 2);
  EXPECT_EQ(ppu.readRegister(kStat) & 0x04, 0x04);
  ppu.advance(kLine);
  EXPECT_EQ(ppu.readRegister(kStat) & 0x04, 0);
}

TEST(PpuInterrupts, WritingLycToTheCurrentLineRaisesStatAtOnce) {
  Ppu ppu = atFrameStart();
  ppu.advance(2 * kLine + 100);
  ppu.writeRegister(kStat, 0x40);
  EXPECT_EQ(ppu.advance(0), 0);
  EXPECT_GT(ppu.cyclesUntilNextEvent(), 0u);
  ppu.writeRegister(kLyc, 2);
  EXPECT_EQ(ppu.cyclesUntilNextEvent(), 0u);
  EXPECT_EQ(ppu.advance(0), 2);
  EXPECT_EQ(ppu.advance(0), 0);
}

TEST(PpuInterrupts, WritingStatInHblankOrVblankRaisesStatOnDmg) {
  struct Case {
    const char* name;
    std::uint32_t at;
    std::uint8_t lyc;
    std::uint8_t raised;
  };
  const std::vector<Case> cases = {
      {"HBlank", 300, 200, 2},
      {"VBlank", 150 * kLine, 200, 2},
      {"OAM scan", 10, 200, 0},
      {"pixel transfer", 100, 200, 0},
      {"pixel transfer on the LYC line", 100, 0, 2},
  };
  for (const Case& c : cases) {
    Ppu ppu = atFrameStart();
    ppu.writeRegister(kLyc, c.lyc);
    ppu.advance(c.at);
    ppu.writeRegister(kStat, 0x00);
    EXPECT_EQ(ppu.advance(0), c.raised) << c.name;
  }
}

TEST(PpuAccess, VramIsBlockedInModeThreeAndOamInModesTwoAndThree) {
  struct Case {
    std::uint32_t at;
    bool vramOpen;
    bool oamOpen;
  };
  const std::vector<Case> cases = {
      {0, true, false},  {79, true, false}, {80, false, false},        {251, false, false},
      {252, true, true}, {455, true, true}, {145 * kLine, true, true},
  };
  for (const Case& c : cases) {
    Ppu ppu = atFrameStart();
    ppu.vram()[0x123] = 0x42;
    ppu.oam()[7] = 0x24;
    ppu.advance(c.at);
    ppu.writeVram(0x8124, 0x11);
    ppu.writeOam(0xFE08, 0x22);
    EXPECT_EQ(ppu.readVram(0x8123), c.vramOpen ? 0x42 : 0xFF) << "cycle " << c.at;
    EXPECT_EQ(ppu.readOam(0xFE07), c.oamOpen ? 0x24 : 0xFF) << "cycle " << c.at;
    EXPECT_EQ(ppu.vram()[0x124], c.vramOpen ? 0x11 : 0x00) << "cycle " << c.at;
    EXPECT_EQ(ppu.oam()[8], c.oamOpen ? 0x22 : 0x00) << "cycle " << c.at;
    ppu.dmaWriteOam(9, 0x33);  // DMA reaches OAM whatever the mode
    EXPECT_EQ(ppu.oam()[9], 0x33);
  }
}

// A unit rendering into its own buffer, with an encoder that keeps the grey
// level, recording the frame types it reports. It stays in the state the boot
// ROM left until start() so that a scene is set up before its frame begins.
struct Screen {
  Ppu ppu;
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(160 * 144, 0x12345678);
  std::vector<int> frames;
  std::vector<std::vector<std::uint32_t>> shots;  // the buffer at each callback

  Screen() { attach(ppu); }
  void attach(Ppu& unit) {
    unit.setRgbEncoder([](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
      return std::uint32_t{r} | std::uint32_t{g} << 8 | std::uint32_t{b} << 16;
    });
    unit.setPixelBuffer(pixels.data());
    unit.setRenderingEnabled(true);
    unit.setVblankCallback([this](int type) {
      frames.push_back(type);
      shots.push_back(pixels);
    });
  }
  // The DMG shade (0 white to 3 black) of a pixel.
  int shade(int x, int y) const {
    const std::uint32_t level = pixels[static_cast<std::size_t>(y) * 160 + x] & 0xFF;
    switch (level) {
      case 0xFF:
        return 0;
      case 0xAA:
        return 1;
      case 0x55:
        return 2;
      case 0x00:
        return 3;
      default:
        return -1;
    }
  }
  std::string row(int y, int x0, int width) const {
    std::string out;
    for (int x = x0; x < x0 + width; ++x) out += static_cast<char>('0' + shade(x, y));
    return out;
  }
  void start() { runToFrameStart(ppu); }
  // Runs a whole frame from its start to the end of its visible lines.
  void renderFrame() {
    start();
    ppu.advance(144 * kLine);
  }
};

// Writes an 8x8 tile from rows of colour digits '0'-'3' (16 rows for a pair).
void setTile(Ppu& ppu, std::size_t offset, const std::vector<std::string>& rows) {
  for (std::size_t y = 0; y < rows.size(); ++y) {
    std::uint8_t low = 0, high = 0;
    for (int x = 0; x < 8; ++x) {
      const int colour = rows[y][static_cast<std::size_t>(x)] - '0';
      low |= static_cast<std::uint8_t>((colour & 1) << (7 - x));
      high |= static_cast<std::uint8_t>((colour >> 1) << (7 - x));
    }
    ppu.vram()[offset + y * 2] = low;
    ppu.vram()[offset + y * 2 + 1] = high;
  }
}

const std::vector<std::string> kStripes = {"01230123", "12301230", "23012301", "30123012",
                                           "01230123", "12301230", "23012301", "30123012"};
const std::vector<std::string> kSolid3(8, "33333333");
const std::vector<std::string> kSolid1(8, "11111111");
const std::vector<std::string> kArrow = {"30000000", "33000000", "33300000", "33330000",
                                         "00000000", "00000000", "00000000", "00000001"};

void putObject(Ppu& ppu, int index, int y, int x, std::uint8_t tile, std::uint8_t attributes) {
  const auto base = static_cast<std::size_t>(index) * 4;
  ppu.oam()[base] = static_cast<std::uint8_t>(y + 16);
  ppu.oam()[base + 1] = static_cast<std::uint8_t>(x + 8);
  ppu.oam()[base + 2] = tile;
  ppu.oam()[base + 3] = attributes;
}

TEST(PpuRender, BackgroundTileThroughThePaletteWithScroll) {
  Screen s;
  setTile(s.ppu, 16, kStripes);  // tile 1 at 0x8010
  s.ppu.vram()[0x1800] = 1;      // map (0, 0)
  s.ppu.writeRegister(kBgp, 0xE4);
  s.renderFrame();
  ASSERT_EQ(s.frames, std::vector<int>{0});
  EXPECT_EQ(s.row(0, 0, 10), "0123012300");
  EXPECT_EQ(s.row(3, 0, 10), "3012301200");
  EXPECT_EQ(s.row(8, 0, 10), "0000000000");

  Screen scrolled;
  setTile(scrolled.ppu, 16, kStripes);
  scrolled.ppu.vram()[0x1800 + 32 * 1 + 1] = 1;  // map (1, 1): pixels (8-15, 8-15)
  scrolled.ppu.writeRegister(kBgp, 0x1B);        // reversed shades
  scrolled.ppu.writeRegister(kScx, 5);
  scrolled.ppu.writeRegister(kScy, 6);
  scrolled.renderFrame();
  EXPECT_EQ(scrolled.row(2, 0, 12), "333321032103");  // tile row 0 from screen x 3
  EXPECT_EQ(scrolled.row(0, 0, 12), "333333333333");
}

TEST(PpuRender, SignedTileAddressingAndTheSecondMap) {
  Screen s;
  setTile(s.ppu, 0x0800, kSolid1);   // tile 0x80 in the signed block at 0x8800
  setTile(s.ppu, 0x1000, kSolid3);   // tile 0x00 in the signed block (0x9000)
  setTile(s.ppu, 0x0000, kStripes);  // tile 0x00 in the unsigned block: must not show
  for (std::size_t i = 0; i < 0x400; ++i) s.ppu.vram()[0x1C00 + i] = (i == 0) ? 0x80 : 0x00;
  s.ppu.writeRegister(kBgp, 0xE4);
  s.ppu.writeRegister(kLcdc, 0x89);  // signed tiles, map at 0x9C00, BG on
  s.renderFrame();
  EXPECT_EQ(s.row(0, 0, 10), "1111111133");
  EXPECT_EQ(s.row(100, 150, 10), "3333333333");
}

TEST(PpuRender, ScrollWrapsAroundTheMap) {
  Screen s;
  setTile(s.ppu, 16, kStripes);
  s.ppu.vram()[0x1800 + 31 * 32 + 31] = 1;  // the map's last tile
  s.ppu.vram()[0x1800] = 1;                 // and its first
  s.ppu.writeRegister(kBgp, 0xE4);
  s.ppu.writeRegister(kScx, 252);
  s.ppu.writeRegister(kScy, 252);
  s.renderFrame();
  EXPECT_EQ(s.row(0, 0, 12), "012300000000");  // tile row 4 from column 4, then map column 0
  EXPECT_EQ(s.row(4, 0, 12), "000001230123");
}

TEST(PpuRender, BackgroundOffGivesColourZero) {
  Screen s;
  setTile(s.ppu, 0, kSolid3);
  s.ppu.writeRegister(kBgp, 0xE4);
  s.ppu.writeRegister(kLcdc, 0x90);
  s.renderFrame();
  EXPECT_EQ(s.row(50, 0, 8), "00000000");
}

TEST(PpuRender, WindowCoversTheBackgroundFromWxAndWy) {
  Screen s;
  setTile(s.ppu, 16, kSolid3);
  setTile(s.ppu, 32, kStripes);
  for (std::size_t i = 0; i < 0x400; ++i) s.ppu.vram()[0x1C00 + i] = 1;  // window map: solid
  s.ppu.vram()[0x1C00] = 2;                                              // window (0, 0): stripes
  s.ppu.writeRegister(kBgp, 0xE4);
  s.ppu.writeRegister(kWy, 40);
  s.ppu.writeRegister(kWx, 7 + 100);
  s.ppu.writeRegister(kLcdc, 0xF1);  // window on, window map 0x9C00
  s.renderFrame();
  EXPECT_EQ(s.row(39, 96, 8), "00000000");
  EXPECT_EQ(s.row(40, 96, 12), "000001230123");
  EXPECT_EQ(s.row(41, 96, 12), "000012301230");
  EXPECT_EQ(s.row(48, 96, 12), "000033333333");
  EXPECT_EQ(s.row(143, 159, 1), "3");

  Screen left;  // WX below 7 cuts the window's first pixels off
  setTile(left.ppu, 32, kStripes);
  left.ppu.writeRegister(kBgp, 0xE4);
  left.ppu.writeRegister(kWy, 0);
  left.ppu.writeRegister(kWx, 4);
  for (std::size_t i = 0; i < 0x400; ++i) left.ppu.vram()[0x1C00 + i] = 2;
  left.ppu.writeRegister(kLcdc, 0xF1);
  left.renderFrame();
  EXPECT_EQ(left.row(0, 0, 8), "30123012");  // starts at window column 3
}

TEST(PpuRender, WindowLineCounterSkipsLinesWhereTheWindowIsHidden) {
  Screen s;
  // Window tiles numbered by their map row so the drawn row is visible.
  const std::vector<std::string> rowsByLine = {"10000000", "20000000", "30000000", "11000000",
                                               "22000000", "33000000", "11100000", "22200000"};
  setTile(s.ppu, 16, rowsByLine);
  setTile(s.ppu, 32, kSolid3);
  for (std::size_t i = 0; i < 32; ++i) {
    s.ppu.vram()[0x1C00 + i] = 1;       // window row 0
    s.ppu.vram()[0x1C00 + 32 + i] = 2;  // window row 1
  }
  s.ppu.writeRegister(kBgp, 0xE4);
  s.ppu.writeRegister(kWy, 0);
  s.ppu.writeRegister(kWx, 7);
  s.ppu.writeRegister(kLcdc, 0xF1);
  s.start();
  s.ppu.advance(3 * kLine);       // lines 0-2 show window lines 0-2
  s.ppu.writeRegister(kWx, 200);  // lines 3-9 hide it
  s.ppu.advance(7 * kLine);
  s.ppu.writeRegister(kWx, 7);  // line 10 goes on with window line 3
  s.ppu.advance(134 * kLine);
  EXPECT_EQ(s.row(2, 0, 2), "30");
  EXPECT_EQ(s.row(5, 0, 2), "00");
  EXPECT_EQ(s.row(10, 0, 2), "11");
  EXPECT_EQ(s.row(14, 0, 2), "22");  // window line 7
  EXPECT_EQ(s.row(15, 0, 2), "33");  // window line 8: the second map row
}

TEST(PpuRender, ObjectsWithFlipsPalettesAndBackgroundPriority) {
  Screen s;
  setTile(s.ppu, 16, kArrow);   // object tile 1
  setTile(s.ppu, 32, kSolid1);  // background tile 2
  s.ppu.writeRegister(kBgp, 0xE4);
  s.ppu.writeRegister(kObp0, 0xE4);
  s.ppu.writeRegister(kObp1, 0x1B);       // 3 -> 0 (white), 1 -> 2
  s.ppu.vram()[0x1800 + 32 * 4 + 4] = 2;  // background tile under pixels (32-39, 32-39)
  putObject(s.ppu, 0, 0, 0, 1, 0x00);     // plain
  putObject(s.ppu, 1, 0, 16, 1, 0x20);    // X flip
  putObject(s.ppu, 2, 10, 0, 1, 0x40);    // Y flip
  putObject(s.ppu, 3, 10, 16, 1, 0x10);   // OBP1
  putObject(s.ppu, 4, 32, 32, 1, 0x80);   // behind a background of colour 1
  putObject(s.ppu, 5, 32, 50, 1, 0x80);   // behind a background of colour 0: shows
  s.ppu.writeRegister(kLcdc, 0x93);
  s.renderFrame();
  EXPECT_EQ(s.row(0, 0, 8), "30000000");
  EXPECT_EQ(s.row(3, 0, 8), "33330000");
  EXPECT_EQ(s.row(7, 0, 8), "00000001");
  EXPECT_EQ(s.row(0, 16, 8), "00000003");
  EXPECT_EQ(s.row(7, 16, 8), "10000000");
  EXPECT_EQ(s.row(10, 0, 8), "00000001");
  EXPECT_EQ(s.row(17, 0, 8), "30000000");
  EXPECT_EQ(s.row(13, 16, 8), "00000000");  // colour 3 through OBP1 is white
  EXPECT_EQ(s.row(17, 16, 8), "00000002");
  EXPECT_EQ(s.row(32, 32, 8), "11111111");  // hidden behind colour 1
  EXPECT_EQ(s.row(32, 50, 8), "30000000");

  Screen edges;  // objects hanging over the top and left edges show their inner part
  setTile(edges.ppu, 16, kArrow);
  edges.ppu.writeRegister(kObp0, 0xE4);
  putObject(edges.ppu, 0, -2, -2, 1, 0x00);
  edges.ppu.writeRegister(kLcdc, 0x93);
  edges.renderFrame();
  EXPECT_EQ(edges.row(0, 0, 8), "30000000");  // tile row 2 from its column 2
  EXPECT_EQ(edges.row(1, 0, 8), "33000000");
  EXPECT_EQ(edges.row(5, 0, 8), "00000100");
}

TEST(PpuRender, SmallerXWinsThenEarlierOamEntryAndTransparencyLetsTheNextThrough) {
  Screen s;
  setTile(s.ppu, 16, kSolid1);
  setTile(s.ppu, 32, kSolid3);
  setTile(s.ppu, 48,
          {"00003333", "00003333", "00003333", "00003333", "00003333", "00003333", "00003333",
           "00003333"});
  s.ppu.writeRegister(kObp0, 0xE4);
  s.ppu.writeRegister(kBgp, 0xE4);
  putObject(s.ppu, 0, 0, 4, 1, 0);   // later in X, earlier in OAM
  putObject(s.ppu, 1, 0, 0, 2, 0);   // smaller X wins its overlap
  putObject(s.ppu, 2, 20, 8, 1, 0);  // equal X: entry 2 beats entry 3
  putObject(s.ppu, 3, 20, 8, 2, 0);
  putObject(s.ppu, 4, 40, 0, 3, 0);  // left half transparent ...
  putObject(s.ppu, 5, 40, 2, 1, 0);  // ... so this one shows through there
  s.ppu.writeRegister(kLcdc, 0x93);
  s.renderFrame();
  EXPECT_EQ(s.row(0, 0, 14), "33333333111100");
  EXPECT_EQ(s.row(20, 8, 9), "111111110");
  EXPECT_EQ(s.row(40, 0, 11), "00113333110");
}

TEST(PpuRender, OnlyTheFirstTenObjectsOfALineAreDrawn) {
  Screen s;
  setTile(s.ppu, 16, kSolid3);
  s.ppu.writeRegister(kObp0, 0xE4);
  // Entry 0 sits on other lines; entries 1-11 cover line 8 side by side.
  putObject(s.ppu, 0, 60, 0, 1, 0);
  for (int i = 1; i <= 11; ++i) putObject(s.ppu, i, 8, (i - 1) * 8, 1, 0);
  s.ppu.writeRegister(kLcdc, 0x93);
  s.renderFrame();
  EXPECT_EQ(s.row(8, 0, 80), std::string(80, '3'));
  EXPECT_EQ(s.row(8, 80, 8), "00000000");  // the eleventh is dropped
  EXPECT_EQ(s.row(60, 0, 8), "33333333");
}

TEST(PpuRender, TallObjectsUseATilePairAndFlipAsOne) {
  Screen s;
  setTile(s.ppu, 4 * 16, kSolid1);  // tile 4: top half
  setTile(s.ppu, 5 * 16, kSolid3);  // tile 5: bottom half
  s.ppu.writeRegister(kObp0, 0xE4);
  putObject(s.ppu, 0, 0, 0, 5, 0x00);   // bit 0 of the tile number is ignored
  putObject(s.ppu, 1, 0, 20, 4, 0x40);  // Y flip swaps the halves
  s.ppu.writeRegister(kLcdc, 0x97);
  s.renderFrame();
  EXPECT_EQ(s.row(7, 0, 8), "11111111");
  EXPECT_EQ(s.row(8, 0, 8), "33333333");
  EXPECT_EQ(s.row(15, 0, 8), "33333333");
  EXPECT_EQ(s.row(16, 0, 8), "00000000");
  EXPECT_EQ(s.row(0, 20, 8), "33333333");
  EXPECT_EQ(s.row(15, 20, 8), "11111111");
}

TEST(PpuFrames, EncoderSeesTheFourGreyLevels) {
  Ppu ppu = atFrameStart();
  std::vector<std::array<std::uint8_t, 3>> asked;
  ppu.setRgbEncoder([&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    asked.push_back({r, g, b});
    return 0u;
  });
  const std::vector<std::array<std::uint8_t, 3>> expected = {
      {0xFF, 0xFF, 0xFF}, {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55}, {0x00, 0x00, 0x00}};
  EXPECT_EQ(asked, expected);
}

TEST(PpuFrames, FrameTypesFollowRenderingAndTheLcdSwitch) {
  Screen s;
  s.start();
  s.ppu.advance(kFrame);
  ASSERT_EQ(s.frames, std::vector<int>{0});

  s.ppu.setRenderingEnabled(false);
  s.ppu.advance(kFrame);
  EXPECT_EQ(s.frames.back(), 3);
  s.ppu.setRenderingEnabled(true);  // mid-frame: this frame is incomplete
  s.ppu.advance(kFrame);
  EXPECT_EQ(s.frames.back(), 3);
  s.ppu.advance(kFrame);
  EXPECT_EQ(s.frames.back(), 0);
  EXPECT_EQ(s.frames.size(), 4u);

  s.ppu.writeRegister(kLcdc, 0x11);  // off at the start of a frame
  s.frames.clear();
  std::fill(s.pixels.begin(), s.pixels.end(), 0x12);
  s.ppu.advance(kFrame - 1);
  EXPECT_TRUE(s.frames.empty());
  s.ppu.advance(1);
  EXPECT_EQ(s.frames, std::vector<int>{1});
  EXPECT_EQ(s.shade(0, 0), 0);
  EXPECT_EQ(s.shade(159, 143), 0);
  s.ppu.setRenderingEnabled(false);
  s.ppu.advance(kFrame * 2);
  EXPECT_EQ(s.frames, (std::vector<int>{1, 3, 3}));
}

TEST(PpuLcd, OffHoldsLyAtZeroWithModeZeroAndNoInterrupts) {
  Ppu ppu = atFrameStart();
  ppu.writeRegister(kStat, 0x78);
  ppu.advance(kFrame);  // through a frame with everything enabled
  ppu.advance(50 * kLine + 100);
  ppu.writeRegister(kLcdc, 0x11);
  EXPECT_EQ(ppu.readRegister(kLy), 0);
  EXPECT_EQ(ppu.readRegister(kStat) & 3, 0);
  ppu.advance(0);
  const InterruptCounts counts = countInterrupts(ppu, 2 * kFrame);
  EXPECT_EQ(counts.vblank, 0);
  EXPECT_EQ(counts.stat, 0);
  EXPECT_EQ(ppu.readRegister(kLy), 0);
  ppu.vram()[0] = 7;
  EXPECT_EQ(ppu.readVram(0x8000), 7);
  ppu.writeOam(0xFE00, 9);
  EXPECT_EQ(ppu.readOam(0xFE00), 9);
}

TEST(PpuLcd, SwitchingOnStartsLineZeroOneMCycleInWithoutAnOamScanAndShowsABlankFirstFrame) {
  Screen s;
  setTile(s.ppu, 0, kSolid3);
  s.ppu.writeRegister(kBgp, 0xE4);
  s.ppu.writeRegister(kLcdc, 0x11);
  s.ppu.advance(1000);
  s.frames.clear();
  s.ppu.writeRegister(kLcdc, 0x91);
  EXPECT_EQ(s.ppu.readRegister(kLy), 0);
  EXPECT_EQ(modeOf(s.ppu), 0);
  s.ppu.writeOam(0xFE00, 5);
  EXPECT_EQ(s.ppu.readOam(0xFE00), 5);  // no OAM scan on this line
  // The write's M-cycle is the line's first: every change comes one M-cycle
  // earlier than on a line of a running frame.
  s.ppu.advance(75);
  EXPECT_EQ(modeOf(s.ppu), 0);
  EXPECT_EQ(s.ppu.readOam(0xFE00), 5);
  s.ppu.advance(1);
  EXPECT_EQ(modeOf(s.ppu), 3);
  s.ppu.advance(171);
  EXPECT_EQ(modeOf(s.ppu), 3);
  s.ppu.advance(1);
  EXPECT_EQ(modeOf(s.ppu), 0);
  s.ppu.advance(kLine - 4 - 248 - 1);
  EXPECT_EQ(s.ppu.readRegister(kLy), 0);
  EXPECT_EQ(modeOf(s.ppu), 0);
  s.ppu.advance(1);
  EXPECT_EQ(s.ppu.readRegister(kLy), 1);
  EXPECT_EQ(modeOf(s.ppu), 2);
  // The next lines keep their length.
  s.ppu.advance(kLine);
  EXPECT_EQ(s.ppu.readRegister(kLy), 2);
  EXPECT_EQ(modeOf(s.ppu), 2);

  s.ppu.advance(kFrame - 2 * kLine + 4);
  ASSERT_EQ(s.frames, std::vector<int>{1});
  EXPECT_EQ(s.shade(0, 0), 0);  // blank, although the background is black
  s.ppu.advance(kFrame);
  EXPECT_EQ(s.frames, (std::vector<int>{1, 0}));
  EXPECT_EQ(s.shade(0, 0), 3);
}

TEST(PpuLcd, SwitchingOnWithLyc0RaisesTheLycInterrupt) {
  Ppu ppu = atFrameStart();
  ppu.writeRegister(kLcdc, 0x11);
  ppu.writeRegister(kLyc, 0);
  ppu.writeRegister(kStat, 0x40);
  ppu.advance(100);
  ppu.writeRegister(kLcdc, 0x91);
  EXPECT_EQ(ppu.advance(0), 2);
  EXPECT_EQ(ppu.readRegister(kStat) & 0x04, 0x04);
}

// A scene that keeps every part of the unit busy: scroll, window, objects
// and register writes between lines.
void buildBusyScene(Ppu& ppu) {
  std::mt19937 random(7);
  for (std::size_t i = 0; i < 0x1800; ++i) ppu.vram()[i] = static_cast<std::uint8_t>(random());
  for (std::size_t i = 0x1800; i < 0x2000; ++i)
    ppu.vram()[i] = static_cast<std::uint8_t>(random() % 64);
  for (std::size_t i = 0; i < 0xA0; ++i) ppu.oam()[i] = static_cast<std::uint8_t>(random() % 170);
  ppu.writeRegister(kScx, 3);
  ppu.writeRegister(kScy, 9);
  ppu.writeRegister(kWy, 50);
  ppu.writeRegister(kWx, 60);
  ppu.writeRegister(kObp0, 0xD2);
  ppu.writeRegister(kObp1, 0x4E);
  ppu.writeRegister(kLyc, 77);
  ppu.writeRegister(kStat, 0x68);
  ppu.writeRegister(kLcdc, 0xF3);
  ppu.advance(0);
}

TEST(PpuChunking, AnySplitOfTheCyclesGivesTheSameResults) {
  Screen whole, split;
  buildBusyScene(whole.ppu);
  buildBusyScene(split.ppu);
  std::mt19937 random(11);
  std::uint32_t elapsed = 0;
  while (elapsed < 3 * kFrame) {
    const std::uint32_t chunk = 1 + random() % 1500;
    std::uint8_t raisedStepwise = 0;
    for (std::uint32_t i = 0; i < chunk; ++i) raisedStepwise |= whole.ppu.advance(1);
    ASSERT_EQ(split.ppu.advance(chunk), raisedStepwise) << "at " << elapsed;
    elapsed += chunk;
    for (std::uint16_t reg = 0xFF40; reg <= 0xFF4B; ++reg) {
      ASSERT_EQ(split.ppu.readRegister(reg), whole.ppu.readRegister(reg)) << "at " << elapsed;
    }
  }
  EXPECT_EQ(split.frames, whole.frames);
  EXPECT_EQ(split.pixels, whole.pixels);
}

TEST(PpuChunking, NothingObservableChangesBeforeTheNextEvent) {
  Ppu ppu;
  buildBusyScene(ppu);
  for (int i = 0; i < 2000; ++i) {
    const std::uint32_t quiet = ppu.cyclesUntilNextEvent();
    ASSERT_GT(quiet, 0u);
    const std::uint8_t stat = ppu.readRegister(kStat), ly = ppu.readRegister(kLy);
    ASSERT_EQ(ppu.advance(quiet - 1), 0);
    ASSERT_EQ(ppu.readRegister(kStat), stat);
    ASSERT_EQ(ppu.readRegister(kLy), ly);
    ppu.advance(1);
  }
}

TEST(PpuState, SaveAndLoadResumeTheSameFrames) {
  constexpr int kSavedOnLine = 60;
  Screen original;
  buildBusyScene(original.ppu);
  original.ppu.advance(kFrame + kSavedOnLine * kLine + 123);
  StateWriter writer;
  original.ppu.save(writer);
  original.frames.clear();
  original.shots.clear();
  original.ppu.advance(2 * kFrame);

  Screen restored;  // a unit in another state: everything must come from the state
  restored.start();
  restored.ppu.advance(kFrame + 5 * kLine);
  restored.frames.clear();
  restored.shots.clear();
  StateReader reader(writer.data());
  restored.ppu.load(reader);
  EXPECT_EQ(reader.remaining(), 0u);
  restored.ppu.advance(2 * kFrame);

  // The frame in progress was only partly drawn from the state.
  EXPECT_EQ(restored.frames, (std::vector<int>{3, 0}));
  ASSERT_EQ(restored.shots.size(), 2u);
  ASSERT_EQ(original.shots.size(), 2u);
  const std::size_t firstWholeLine = (kSavedOnLine + 1) * 160;
  EXPECT_TRUE(std::equal(restored.shots[0].begin() + firstWholeLine, restored.shots[0].end(),
                         original.shots[0].begin() + firstWholeLine));
  EXPECT_EQ(restored.shots[1], original.shots[1]);
  for (std::uint16_t reg = 0xFF40; reg <= 0xFF4B; ++reg) {
    EXPECT_EQ(restored.ppu.readRegister(reg), original.ppu.readRegister(reg));
  }
}

TEST(PpuState, AStateSavedOnTheFirstLineAfterSwitchingOnKeepsItShort) {
  Ppu original = atFrameStart();
  original.writeRegister(kLcdc, 0x11);
  original.writeRegister(kLcdc, 0x91);
  original.advance(20);
  StateWriter writer;
  original.save(writer);

  Ppu restored = atFrameStart();
  StateReader reader(writer.data());
  restored.load(reader);
  EXPECT_EQ(modeOf(restored), 0);  // still no OAM scan
  restored.advance(kLine - 4 - 20 - 1);
  EXPECT_EQ(restored.readRegister(kLy), 0);
  restored.advance(1);
  EXPECT_EQ(restored.readRegister(kLy), 1);
  EXPECT_EQ(modeOf(restored), 2);

  // That line starts one M-cycle in, so it never stands at its cycle 0.
  std::vector<std::uint8_t> bytes = writer.data();
  const std::size_t lineCycle = 0x2000 + 0xA0 + 10 + 1;
  bytes[lineCycle] = 0;
  StateReader early(bytes);
  EXPECT_THROW(restored.load(early), std::invalid_argument);
}

TEST(PpuState, StateHasOneSizeAndBadStatesChangeNothing) {
  Ppu fresh;
  Ppu busy;
  buildBusyScene(busy);
  busy.advance(12345);
  StateWriter a, b;
  fresh.save(a);
  busy.save(b);
  ASSERT_EQ(a.data().size(), b.data().size());

  const std::size_t registers = 0x2000 + 0xA0;
  const std::size_t line = registers + 10;
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
  };
  const std::vector<Case> cases = {
      {"line past 153", line, 154},
      {"cycle past the line", line + 2, 0x02},  // lineCycle 456 + ...
      {"mode against the cycle", line + 5, 3},
      {"STAT bits that cannot be set", registers + 1, 0x81},
      {"switch-on line flag past line 0", b.data().size() - 1, 1},
      {"switch-on line flag not 0 or 1", b.data().size() - 1, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = b.data();
    bytes[c.offset] = c.value;
    Ppu target = fresh;
    StateReader reader(bytes);
    EXPECT_THROW(target.load(reader), std::invalid_argument) << c.name;
    StateWriter after;
    target.save(after);
    EXPECT_EQ(after.data(), a.data()) << c.name;
  }
  std::vector<std::uint8_t> shorter = b.data();
  shorter.pop_back();
  StateReader reader(shorter);
  Ppu target;
  EXPECT_THROW(target.load(reader), std::out_of_range);
}

}  // namespace
}  // namespace travune::vm::gb
