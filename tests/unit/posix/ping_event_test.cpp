// The _NET_WM_PING client message the agent sends, and which events that
// reach the root window are a window's answer to it.
#include <gtest/gtest.h>

#include <cstring>

#include "agent/linux/ping_event.h"

namespace {

using x11_agent::AnswerOf;
using x11_agent::PingAtoms;
using x11_agent::PingEvent;

// Two different values, so a mix-up shows: 301 must appear as the message type and 302 as the
// first datum.
const PingAtoms kAtoms{301, 302};

// Starts from a zeroed event and copies only the message's bytes, so whatever the generic event
// has beyond them stays zero. Copying also avoids reading one struct through a pointer to the
// other.
xcb_generic_event_t AsGeneric(const xcb_client_message_event_t& message) {
  xcb_generic_event_t event{};
  std::memcpy(&event, &message, sizeof message);
  return event;
}

TEST(PingEventTest, ThePingNamesTheProtocolTheTimestampAndTheWindow) {
  const xcb_client_message_event_t ping = PingEvent(kAtoms, 0x400001, 77);
  EXPECT_EQ(ping.response_type, XCB_CLIENT_MESSAGE);
  EXPECT_EQ(ping.format, 32);
  EXPECT_EQ(ping.window, 0x400001u);
  EXPECT_EQ(ping.type, 301u);
  EXPECT_EQ(ping.data.data32[0], 302u);
  EXPECT_EQ(ping.data.data32[1], 77u);
  EXPECT_EQ(ping.data.data32[2], 0x400001u);
  EXPECT_EQ(ping.data.data32[3], 0u);
  EXPECT_EQ(ping.data.data32[4], 0u);
}

struct EventCase {
  const char* name;
  xcb_client_message_event_t event;
  bool isAnswer;
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

// The client sends the ping back to the root window: the window field then
// names the root, the third datum still the client's window.
xcb_client_message_event_t Returned(std::uint8_t responseType = XCB_CLIENT_MESSAGE | 0x80) {
  // Starting from the ping itself means each refused case below differs from a true answer in a
  // single field.
  xcb_client_message_event_t event = PingEvent(kAtoms, 0x400001, 77);
  // The 0x80 bit of the default marks an event that came through SendEvent; the low seven bits
  // carry the event type.
  event.response_type = responseType;
  // Differs from 0x400001, so the parameterised test fails if the answer's window is taken from
  // this field rather than from the third datum.
  event.window = 0x100;
  return event;
}

// Changes its own copy and returns it, which lets a case be written as one expression. The plain
// function pointer accepts only lambdas that capture nothing.
xcb_client_message_event_t With(xcb_client_message_event_t event, void (*change)(xcb_client_message_event_t&)) {
  change(event);
  return event;
}

class PingAnswerTest : public testing::TestWithParam<EventCase> {};

TEST_P(PingAnswerTest, IsToldFromOtherEvents) {
  const std::optional<x11_agent::PingAnswer> answer = AnswerOf(kAtoms, AsGeneric(GetParam().event));
  ASSERT_EQ(answer.has_value(), GetParam().isAnswer);
  if (answer) {
    EXPECT_EQ(answer->window, 0x400001u);
    EXPECT_EQ(answer->timestamp, 77u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Events, PingAnswerTest,
    testing::Values(
        EventCase{"SentBack", Returned(), true},
        EventCase{"SentBackWithoutTheSentFlag", Returned(XCB_CLIENT_MESSAGE), true},
        EventCase{"AnotherEventType", Returned(XCB_CREATE_NOTIFY), false},
        EventCase{"AnotherMessageType", With(Returned(), [](xcb_client_message_event_t& e) { e.type = 999; }), false},
        EventCase{"AnotherProtocol",
                  With(Returned(), [](xcb_client_message_event_t& e) { e.data.data32[0] = 303; }), false},
        EventCase{"NotThirtyTwoBits", With(Returned(), [](xcb_client_message_event_t& e) { e.format = 8; }), false}),
    [](const testing::TestParamInfo<EventCase>& c) { return std::string(c.param.name); });

// The event is built from the same default atoms it is checked against, so its type and protocol
// equal them. That equality must not be enough to make it an answer.
TEST(PingEventTest, WithoutInternedAtomsNothingIsAnAnswer) {
  const PingAtoms none{};
  xcb_client_message_event_t event = PingEvent(none, 0x400001, 77);
  EXPECT_FALSE(AnswerOf(none, AsGeneric(event)));
}

}  // namespace
