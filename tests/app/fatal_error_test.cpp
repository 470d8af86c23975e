/*
 * Tests FatalErrorReport, which tells a fatal reason on a stream and through a message-box shower.
 * When a log path is given, the report adds a line saying where the log is. Tests also cover
 * messageBoxShower, which decides from an environment value whether a box is shown at all. The
 * fixture swaps the real box for a recorder of title and text pairs, so no window ever waits for a
 * person.
 */
#include "app/fatal_error.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vastrel {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::Pair;

const std::string kReason =
    "No ROM was chosen, so there is nothing to extract from. Vastrel cannot start.";
// Used only as text in the report; the file is never opened.
const fs::path kLog = "/home/player/.local/share/Vastrel/Vastrel/vastrel.log";

class FatalError : public testing::Test {
 protected:
  // Records what a message box would show, instead of showing it.
  MessageBoxShower recordingShower() {
    return [this](const std::string& title, const std::string& text) {
      boxes.emplace_back(title, text);
    };
  }

  std::ostringstream stream;
  std::vector<std::pair<std::string, std::string>> boxes;
};

TEST_F(FatalError, TellsTheReasonAndWhereTheLogIsOnTheStreamAndInABox) {
  const FatalErrorReport report(stream, recordingShower(), kLog);
  report(kReason);

  // A blank line separates the reason from the log line; only the stream gets a final newline, the
  // box text does not.
  const std::string told = kReason + "\n\nDetails are in the log: " + kLog.string();
  EXPECT_EQ(stream.str(), told + "\n");
  EXPECT_THAT(boxes, ElementsAre(Pair("Vastrel", told)));
}

TEST_F(FatalError, AReportThatEndsItsLinesItselfGetsNoEmptyLinesMore) {
  const FatalErrorReport report(stream, recordingShower(), kLog);
  report("Missing:\n  assets/gfx/default/font.png\n");
  // The reason's own closing newline is kept, and only one more is added to make the blank line.
  EXPECT_EQ(stream.str(), "Missing:\n  assets/gfx/default/font.png\n\nDetails are in the log: " +
                              kLog.string() + "\n");
}

TEST_F(FatalError, WithoutALogFileOnlyTheReasonIsTold) {
  const FatalErrorReport report(stream, recordingShower(), std::nullopt);
  report(kReason);
  EXPECT_EQ(stream.str(), kReason + "\n");
  EXPECT_THAT(boxes, ElementsAre(Pair("Vastrel", kReason)));
}

TEST_F(FatalError, WithoutAShowerTheReasonGoesOnlyToTheStream) {
  // An empty shower is allowed: the report still reaches the stream and nothing else is called.
  const FatalErrorReport report(stream, MessageBoxShower{}, kLog);
  report(kReason);
  EXPECT_EQ(stream.str(), report.text(kReason) + "\n");
}

// The value of VASTREL_NO_MESSAGE_BOX decides; a shower that is given
// shows SDL's box (not called here: it would wait for a person).
TEST(MessageBoxShowerChoice, TheEnvironmentCanLeaveTheBoxOut) {
  struct Case {
    const char* value;
    bool box;
  };
  // Only "1" and "yes" here leave the box out; an unset variable, an empty value and "0" keep it.
  for (const Case& c : {Case{nullptr, true}, Case{"", true}, Case{"0", true}, Case{"1", false},
                        Case{"yes", false}}) {
    EXPECT_EQ(static_cast<bool>(messageBoxShower(c.value)), c.box)
        << (c.value != nullptr ? c.value : "(not set)");
  }
  EXPECT_STREQ(kNoMessageBoxVariable, "VASTREL_NO_MESSAGE_BOX");
}

}  // namespace
}  // namespace vastrel
