// The CAT text of the receiver link: commands, reply framing and reply parsing, and the serial
// settings codes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <limits>

#include "equipment/uSDRConsole_CAT.h"
#include "equipment/uSDRConsole_Port.h"

namespace zoki::cat {
namespace {

// These tests cover the CAT text of the receiver link: encoding a set command, reading a frequency
// from a reply, and filling the dotted display. They also cover TFramer, which splits arriving
// bytes at ';' and carries an unfinished reply over into DataPacket, so that any split of the
// stream gives the same replies. The last group maps the stored integer serial codes onto
// QSerialPort enums, chooses the device path, checks the code ranges and edits a copy of the
// settings in TComPortDialog. The round-trip test links the encoder and the parser: a sent command
// without its ';' parses back to the same hertz.
TEST(CATEncode, SetCommandPadsToTenDigitsAndKeepsLongerOnes) {
  const struct {
    std::int64_t hertz;
    const char* text;
  } cases[] = {
      {1420000000, "FA1420000000;"},
      {4203963, "FA0004203963;"},
      {0, "FA0000000000;"},
      {1, "FA0000000001;"},
      {9999999999, "FA9999999999;"},
      {10000000000, "FA10000000000;"},
      {123456789012, "FA123456789012;"},
      {std::numeric_limits<std::int64_t>::max(), "FA9223372036854775807;"},
      // No CAT form: nothing is sent.
      {-1, ""},
      {-1420000000, ""},
  };
  // The encoding is FA, then the decimal zero-padded to at least ten digits, then ';'. Longer
  // numbers keep all their digits, and a negative frequency gives an empty string.
  for (const auto& c : cases) EXPECT_EQ(EncodeSetFrequency(c.hertz), c.text) << c.hertz;
  EXPECT_EQ(kQuery, "FA;");
}

// Only the last ten characters count: "FA00001420000000" ends in "1420000000". Leading blanks and
// a sign are accepted ("FA-000000005" gives -5), but a trailing blank, an inner space, a letter, a
// hex prefix or a NUL among the digits gives no frequency.
TEST(CATParse, FrequencyIsTheLastTenCharacters) {
  const struct {
    std::string reply;
    std::optional<std::int64_t> hertz;
  } cases[] = {
      {"FA1420000000", 1420000000},
      {"FA00001420000000", 1420000000},  // padded: the leading characters are not examined
      {"FA01420000000", 1420000000},
      {"12345", 12345},                  // shorter than ten: the whole text
      {"0000000000", 0},
      {"FA09999999999", 9999999999},
      {std::string("\xFF\xFE#junk FA") + "0004203963", 4203963},
      {"   1420000", 1420000},           // blanks in front of the digits
      {"+000000042", 42},
      {"FA-000000005", -5},
      // Junk: no frequency.
      {"", std::nullopt},
      {"FA", std::nullopt},
      {"?", std::nullopt},
      {"FA14200000x0", std::nullopt},
      {"FA 1420000", std::nullopt},
      {"1420000 ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"0x1A", std::nullopt},
      {"ID019", std::nullopt},
      {std::string("FA1420000\0" "00", 12), std::nullopt},  // a NUL among the digits
  };
  for (const auto& c : cases) EXPECT_EQ(ParseReply(c.reply), c.hertz) << '"' << c.reply << '"';
}

TEST(CATParse, EverySetFrequencyReadsBackAsSent) {
  // 2147483648 is one past the largest 32-bit signed value, so it checks that the 64-bit width
  // survives.
  for (std::int64_t f : {0LL, 1LL, 4203963LL, 1420000000LL, 2147483648LL, 9999999999LL}) {
    std::string text = EncodeSetFrequency(f);
    // A reply carries no terminator because the framer strips it, so the ';' is removed to match.
    text.pop_back();  // the terminator
    EXPECT_EQ(ParseReply(text), f);
  }
}

// Digits fill d.ddd.ddd.ddd from the left with zero padding. Zero has its own text, and an
// eleven-digit value shows only its first ten digits.
TEST(CATDisplay, FillsTheDottedTemplate) {
  const struct {
    std::int64_t hertz;
    const char* text;
  } cases[] = {
      {0, "Zero Boss"},
      {1420455600, "1.420.455.600"},
      {1420000000, "1.420.000.000"},
      {4203963, "0.004.203.963"},
      {1, "0.000.000.001"},
      {12345678901, "1.234.567.890"},  // eleven digits: the first ten
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayText(c.hertz), c.text) << c.hertz;
}

// Gathers the replies of every block in order, as a reader would across successive reads.
std::vector<std::string> FeedAll(TFramer& f, const std::vector<std::string>& blocks) {
  std::vector<std::string> out;
  for (const std::string& b : blocks) {
    for (std::string& r : f.Feed(b)) out.push_back(std::move(r));
  }
  return out;
}

TEST(CATFramer, RepliesSplitOrJoinedGiveTheSameReplies) {
  const std::string stream = "FA00000000001;FA00000000002;";
  const std::vector<std::string> expected = {"FA00000000001", "FA00000000002"};
  TFramer whole;
  EXPECT_EQ(FeedAll(whole, {stream}), expected);
  // Cut runs from 0 to the full size, so an empty first or last block is also fed.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    TFramer f;
    EXPECT_EQ(FeedAll(f, {stream.substr(0, cut), stream.substr(cut)}), expected) << cut;
  }
  TFramer bytewise;
  std::vector<std::string> single;
  for (char c : stream) single.emplace_back(1, c);
  EXPECT_EQ(FeedAll(bytewise, single), expected);
}

TEST(CATFramer, TerminatorsAloneAreEmptyRepliesAndAnUnfinishedReplyWaits) {
  TFramer f;
  // Each lone ';' ends an empty reply.
  EXPECT_EQ(FeedAll(f, {";;"}), (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(f.Feed("FA0001").empty());
  EXPECT_EQ(f.DataPacket, "FA0001");
  // The kept "FA0001" is put in front of the next block before it is split.
  EXPECT_EQ(f.Feed("420000000;"), std::vector<std::string>{"FA0001420000000"});
  EXPECT_TRUE(f.DataPacket.empty());
}

// Without a ';' the kept text is trimmed to at most 2 * kKeep. The reply ending the noise still
// parses, because parsing reads only the last ten characters.
TEST(CATFramer, AReplyWithoutEndKeepsOnlyItsTail) {
  TFramer f;
  std::string noise(100000, 'x');
  f.Feed(noise);
  EXPECT_LE(f.DataPacket.size(), 2 * TFramer::kKeep);
  const auto replies = f.Feed("0004203963;");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(ParseReply(replies[0]), 4203963);
}

}  // namespace
}  // namespace zoki::cat

namespace zoki {
namespace {

TEST(ComSettings, StationCodesMapToTheLineSettings) {
  const struct {
    int code;
    QSerialPort::Parity parity;
  } parities[] = {{0, QSerialPort::NoParity},
                  {1, QSerialPort::OddParity},
                  {2, QSerialPort::EvenParity},
                  {3, QSerialPort::MarkParity},
                  {4, QSerialPort::SpaceParity}};
  // Parity codes 0 to 4 are taken in the order none, odd, even, mark, space.
  for (const auto& p : parities) EXPECT_EQ(ToParity(p.code), p.parity) << p.code;
  EXPECT_EQ(ToStopBits(0), QSerialPort::OneStop);
  EXPECT_EQ(ToStopBits(1), QSerialPort::OneAndHalfStop);
  EXPECT_EQ(ToStopBits(2), QSerialPort::TwoStop);
  EXPECT_EQ(ToFlowControl(0), QSerialPort::NoFlowControl);
  EXPECT_EQ(ToFlowControl(1), QSerialPort::SoftwareControl);
  EXPECT_EQ(ToFlowControl(2), QSerialPort::HardwareControl);
  EXPECT_EQ(ToDataBits(5), QSerialPort::Data5);
  EXPECT_EQ(ToDataBits(7), QSerialPort::Data7);
  EXPECT_EQ(ToDataBits(8), QSerialPort::Data8);
}

TEST(ComSettings, DeviceIsTheSettingOrThePortNumbersDevice) {
  TComSettings s;
  // Port 4 maps to ttyS3 (port minus one). A non-empty Device overrides the port.
  EXPECT_EQ(DevicePath(s), "/dev/ttyS3");  // port 4, as COM4
  s.Port = 1;
  EXPECT_EQ(DevicePath(s), "/dev/ttyS0");
  s.Device = "/dev/ttyUSB0";
  EXPECT_EQ(DevicePath(s), "/dev/ttyUSB0");
}

// why receives the name of the field that was refused. The rows give its edges: parity 0..4, stop
// bits and flow control 0..2, data bits 5..8, and a rate and port of 0 are refused.
TEST(ComSettings, CodesOutsideTheirRangeAreRefused) {
  EXPECT_TRUE(ValidComSettings(TComSettings()));
  const struct {
    void (*spoil)(TComSettings&);
    const char* name;
  } cases[] = {
      {[](TComSettings& s) { s.Parity = 5; }, "Parity"},
      {[](TComSettings& s) { s.Parity = -1; }, "Parity"},
      {[](TComSettings& s) { s.StopBits = 3; }, "StopBits"},
      {[](TComSettings& s) { s.FlowControl = 3; }, "FlowControl"},
      {[](TComSettings& s) { s.DataBits = 9; }, "DataBits"},
      {[](TComSettings& s) { s.DataBits = 4; }, "DataBits"},
      {[](TComSettings& s) { s.Rate = 0; }, "Rate"},
      {[](TComSettings& s) { s.Port = 0; }, "Port"},
  };
  for (const auto& c : cases) {
    TComSettings s;
    c.spoil(s);
    QString why;
    EXPECT_FALSE(ValidComSettings(s, &why)) << c.name;
    EXPECT_EQ(why, c.name);
  }
}

TEST(ComSettings, DialogEditsACopyInTheStationCodes) {
  TComSettings s;
  s.Device = "/dev/ttyUSB1";
  s.Rate = 19200;
  s.Parity = 3;
  s.DataBits = 7;
  s.StopBits = 2;
  s.FlowControl = 1;
  TComPortDialog dlg(s);
  // The dialog starts from the given settings and changes only its own copy.
  EXPECT_EQ(dlg.settings(), s);
  dlg.cbParity->setCurrentIndex(4);
  dlg.cbRate->setCurrentText("115200");
  dlg.edDevice->clear();
  dlg.sePort->setValue(2);
  const TComSettings edited = dlg.settings();
  EXPECT_EQ(edited.Parity, 4);
  EXPECT_EQ(edited.Rate, 115200);
  // Clearing the device edit makes the path fall back to port 2, which is ttyS1.
  EXPECT_EQ(DevicePath(edited), "/dev/ttyS1");
}

}  // namespace
}  // namespace zoki
