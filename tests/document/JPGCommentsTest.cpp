// The JPEG comment segment: bytes written and read, the pair scan, the limits, and real JPEG
// files that libjpeg still decodes and whose comment rdjpgcom prints.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "DocTestSupport.h"
#include "document/DocFiles.h"
#include "document/ZOKI_ZML.h"
#include "document/uJPGComments.h"

namespace zoki::test {
namespace {

std::unique_ptr<QBuffer> Stream(const QByteArray& bytes) {
  auto b = std::make_unique<QBuffer>();
  b->setData(bytes);
  b->open(QIODevice::ReadWrite);
  return b;
}

// 1,000 bytes: SOI, filler without 0xFF, EOI.
QByteArray Picture() {
  QByteArray b = Bytes({0xFF, 0xD8});
  for (int i = 0; b.size() < 998; ++i) b.append(char(i % 200));
  return b + Bytes({0xFF, 0xD9});
}

class JpgFiles : public ::testing::Test {
 protected:
  // Tags `picture` with `text` into a file and returns the file's bytes.
  QByteArray tag(const QByteArray& picture, const QByteArray& text, const char* name = "out.jpg") {
    auto jpg = Stream(picture);
    auto xml = Stream(text);
    AddCommentToStream(path(name), jpg, *xml);
    EXPECT_EQ(jpg, nullptr) << "the picture stream is consumed";
    return ReadFile(path(name));
  }
  QString comment(const QByteArray& bytes) { return ExtractComment(*Stream(bytes)); }
  QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
  QTemporaryDir dir;
};

TEST_F(JpgFiles, CommentGoesInFrontOfTheEndMarker) {
  const QByteArray out = tag(Picture(), "abc");
  ASSERT_EQ(out.size(), 1007);
  EXPECT_EQ(out.left(998), Picture().left(998));
  EXPECT_EQ(out.mid(998), Bytes({0xFF, 0xFE, 0x00, 0x05, 'a', 'b', 'c', 0xFF, 0xD9}));
  EXPECT_EQ(comment(out), QStringLiteral("abc"));
}

TEST_F(JpgFiles, SegmentLengthsAndTheLastCommentWins) {
  const QByteArray empty = tag(Picture(), {});
  EXPECT_EQ(empty.mid(998), Bytes({0xFF, 0xFE, 0x00, 0x02, 0xFF, 0xD9}));
  EXPECT_EQ(comment(empty), QString());

  const QByteArray long300 = tag(Picture(), QByteArray(300, 'x'));
  EXPECT_EQ(long300.mid(1000, 2), Bytes({0x01, 0x2E}));

  const QByteArray again = tag(tag(Picture(), "abc"), "xyz");
  EXPECT_EQ(comment(again), QStringLiteral("xyz"));
  EXPECT_TRUE(again.contains("abc")) << "older segments stay";
  EXPECT_TRUE(again.endsWith(Bytes({0xFF, 0xFE, 0x00, 0x05, 'x', 'y', 'z', 0xFF, 0xD9})));

  EXPECT_EQ(comment(Picture()), QString());
  EXPECT_EQ(tag("plain data", "t"), QByteArray("plain data") + Bytes({0xFF, 0xFE, 0, 3, 't', 0xFF, 0xD9}));
  // Windows-1252 bytes decode as such.
  EXPECT_EQ(comment(tag(Picture(), "J\xFCrgen \x80")), QStringLiteral("Jürgen €"));
}

TEST_F(JpgFiles, PairScan) {
  const struct {
    QByteArray bytes;
    bool found;
    int at;
  } cases[] = {
      {Bytes({0x00, 0xFF, 0xD9, 0x00, 0xFF, 0xD9}), true, 4},
      {Bytes({0x00, 0xFF, 0xFF, 0xD9}), false, -1},  // the byte after 0xFF is consumed
      {Bytes({0xFF, 0xD9}), true, 0},
      {Bytes({0xD9, 0xFF}), false, -1},
      {{}, false, -1},
  };
  for (const auto& c : cases) {
    auto s = Stream(c.bytes);
    std::int32_t at = -1;
    EXPECT_EQ(Find2ByteOccuranceStart(s.get(), 0xFF, 0xD9, at), c.found) << c.bytes.toHex().toStdString();
    EXPECT_EQ(at, c.at);
    EXPECT_EQ(s->pos(), c.bytes.size());
  }
  std::int32_t untouched = 7;
  EXPECT_FALSE(Find2ByteOccuranceStart(nullptr, 0xFF, 0xD9, untouched));
  EXPECT_EQ(untouched, 7);
}

TEST_F(JpgFiles, TextsBeyondOneSegmentAreRefusedAndTheFileUntouched) {
  const QByteArray original = Picture();
  WriteFile(path("out.jpg"), original);
  auto jpg = Stream(original);
  auto xml = Stream(QByteArray(65534, 'x'));
  EXPECT_THROW(AddCommentToStream(path("out.jpg"), jpg, *xml), EJPGCommentError);
  EXPECT_NE(jpg, nullptr) << "the picture stays the caller's";
  EXPECT_EQ(ReadFile(path("out.jpg")), original);

  const QByteArray full = tag(original, QByteArray(65533, 'y'));
  EXPECT_EQ(full.mid(998, 4), Bytes({0xFF, 0xFE, 0xFF, 0xFF}));
  EXPECT_EQ(comment(full).size(), 65533);
}

TEST_F(JpgFiles, BrokenCommentSegmentsRaise) {
  EXPECT_THROW(comment(Picture() + Bytes({0xFF, 0xFE, 0x00})), EReadError);
  EXPECT_THROW(comment(Picture() + Bytes({0xFF, 0xFE, 0x00, 0x09, 'a'})), EReadError);
  EXPECT_THROW(comment(Picture() + Bytes({0xFF, 0xFE, 0x00, 0x01})), EJPGCommentError);
}

TEST_F(JpgFiles, ThumbnailsAndTrailingBytesSurvive) {
  // An embedded thumbnail ends with its own marker; the picture's final marker follows a fill
  // byte, which the forward pair scan would miss.
  QByteArray picture = Bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x08, 0xFF, 0xD8, 1, 2, 0xFF, 0xD9});
  picture += QByteArray(50, 'p') + Bytes({0xFF, 0xFF, 0xD9});
  const QByteArray out = tag(picture, "t");
  EXPECT_EQ(out, picture.left(picture.size() - 3) + Bytes({0xFF, 0xFE, 0, 3, 't', 0xFF, 0xFF, 0xD9}));
  EXPECT_EQ(comment(out), QStringLiteral("t")) << "not hidden behind the fill byte";

  const QByteArray trailer = Picture() + "TRAILER-DATA";
  EXPECT_EQ(tag(trailer, "t"), Picture().left(998) + Bytes({0xFF, 0xFE, 0, 3, 't', 0xFF, 0xD9}) + "TRAILER-DATA");
}

TEST_F(JpgFiles, FailedSaveLeavesTheFileAsItWas) {
  WriteFile(path("out.jpg"), Picture());
  auto jpg = Stream(QByteArray(8000, 'j'));
  auto xml = Stream("abc");
  {
    FileSizeLimit limit(4096);
    EXPECT_THROW(AddCommentToStream(path("out.jpg"), jpg, *xml), EFCreateError);
  }
  EXPECT_EQ(ReadFile(path("out.jpg")), Picture());
  EXPECT_NE(jpg, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Outside readers

QString Tool(const char* name) {
  const QString p = QStandardPaths::findExecutable(QLatin1String(name));
  EXPECT_FALSE(p.isEmpty()) << name << " is installed by scripts/setup";
  return p;
}

// djpeg's trace form of a comment: one newline per line end, "\\" for a backslash, octal
// escapes for bytes that are not printable ASCII.
QByteArray AsDjpegPrintsIt(const QByteArray& text) {
  QByteArray out;
  char last = 0;
  for (const char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    if (ch == '\r' || (ch == '\n' && last != '\r'))
      out += '\n';
    else if (ch == '\\')
      out += "\\\\";
    else if (u >= 0x20 && u < 0x7F)
      out += ch;
    else if (ch != '\n')
      out += '\\' + QByteArray::number(u, 8).rightJustified(3, '0');
    last = ch;
  }
  return out;
}

TEST_F(JpgFiles, LibjpegDecodesATaggedPictureAndPrintsOurText) {
  // A real picture, compressed by libjpeg.
  QByteArray ppm = "P6\n64 48\n255\n";
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ppm += Bytes({x * 4, y * 5, (x * y) & 0xFF});
  WriteFile(path("in.ppm"), ppm);
  const QByteArray jpeg = RunTool(Tool("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("90"), path("in.ppm")});
  ASSERT_TRUE(jpeg.startsWith(Bytes({0xFF, 0xD8})));
  WriteFile(path("in.jpg"), jpeg);

  TXMLDocument doc;
  LoadDefault(doc);
  GetZOKI_Station(doc)->Get_TitleBlock()->Get_Target()->Set_TargetName(QStringLiteral("Tau Ceti – Ω"));
  const QByteArray text = doc.AnsiXML();
  const QByteArray tagged = tag(jpeg, text, "tagged.jpg");

  EXPECT_EQ(RunTool(Tool("djpeg"), {path("tagged.jpg")}), RunTool(Tool("djpeg"), {path("in.jpg")}))
      << "the picture decodes to the same pixels";
  // libjpeg's decoder meets the comment on its way to the end marker and, tracing, prints it.
  // (rdjpgcom cannot: it stops at the first scan, and the comment stands behind the scans.)
  const QByteArray trace =
      RunTool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("\"$0\" -verbose -verbose \"$1\" 2>&1 >/dev/null"),
                                     Tool("djpeg"), path("tagged.jpg")});
  const QByteArray header = "Comment, length " + QByteArray::number(text.size()) + ":\n";
  ASSERT_TRUE(trace.contains(header)) << trace.toStdString();
  const qsizetype from = trace.indexOf(header) + header.size();
  EXPECT_EQ(trace.mid(from, trace.indexOf("\nEnd Of Image", from) - from), AsDjpegPrintsIt(text));

  auto fromJpg = Stream(tagged);
  TXMLDocument fromComment;
  fromComment.LoadFromXML(ExtractComment(*fromJpg));
  EXPECT_EQ(fromComment.XML(), doc.XML());
}

}  // namespace
}  // namespace zoki::test
