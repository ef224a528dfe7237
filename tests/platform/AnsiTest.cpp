#include <gtest/gtest.h>

#include <QFile>

#include "platform/Ansi.h"

using namespace zoki;

TEST(Ansi, RoundTripsEveryDefinedByte) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(char(b));
  EXPECT_EQ(ToAnsi(FromAnsi(all)), all);
}

TEST(Ansi, MapsTheWindows1252Range) {
  struct Case {
    const char16_t* text;
    const char* bytes;
  } cases[] = {
      {u"\u20AC", "\x80"},          // euro sign
      {u"\u2019", "\x92"},          // right single quote
      {u"\u017E", "\x9E"},          // z caron
      {u"\u00E9t\u00E9", "\xE9t\xE9"},
      {u"\u00B0", "\xB0"},          // degree sign
      {u"\u4E2D", "?"},             // not in the code page
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(ToAnsi(text), QByteArray(c.bytes)) << text.toStdString();
    if (QByteArray(c.bytes) != "?") {
      EXPECT_EQ(FromAnsi(c.bytes), text);
    }
  }
}

// The program's sound resources are built in and are real RIFF WAVE files.
TEST(Resources, SoundsAreBuiltIn) {
  for (const char* name : {"CONNECTING", "ERROR", "FOUNDETWAV", "READY", "WHALEWAV"}) {
    QFile f(QStringLiteral(":/sounds/%1.wav").arg(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    const QByteArray head = f.read(12);
    EXPECT_TRUE(head.startsWith("RIFF") && head.mid(8, 4) == "WAVE") << name;
  }
}
