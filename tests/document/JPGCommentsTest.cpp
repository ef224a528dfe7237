// The JPEG comment segment: bytes written and read, the pair scan, the limits, and real JPEG
// files that libjpeg still decodes and whose comment rdjpgcom prints.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "DocTestSupport.h"
#include "document/ZOKI_ZML.h"
#include "document/uJPGComments.h"
#include "platform/Ansi.h"
#include "platform/Files.h"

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

// The segment's own bytes may look like markers: a text holding 0xFF 0xFE (as "\xFF\xFE" in
// Windows-1252) or 0xFF 0xD9, and a text of 65,532 bytes, whose length field is 0xFF 0xFE.
TEST_F(JpgFiles, TextsThatLookLikeMarkersReadBack) {
  const QByteArray cases[] = {
      QByteArray("name \xFF\xFE\x00\x03 end", 13),
      QByteArray("\xFF\xFE"),
      QByteArray("a\xFF\xD9" "b\xFF\xFE\xFF\xFE\x01\x00" "c", 10),
      QByteArray(65532, 'x'),
      QByteArray(65532, '\xFE'),
      QByteArray(65533, '\xFF'),
  };
  for (const QByteArray& text : cases) {
    SCOPED_TRACE(text.left(16).toHex().toStdString() + " (" + std::to_string(text.size()) + " bytes)");
    const QByteArray once = tag(Picture(), text);
    EXPECT_EQ(comment(once), FromAnsi(text));
    // Tagged again over the first: the newer text is read, the older one is skipped whole.
    EXPECT_EQ(comment(tag(once, "second")), QStringLiteral("second"));
    EXPECT_EQ(comment(tag(tag(Picture(), "first"), text)), FromAnsi(text));
  }
}

TEST_F(JpgFiles, APictureCutShortInsideASegmentIsNotTagged) {
  // Appended behind it, the comment would be read as the rest of the cut segment.
  const QByteArray cut = Bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 'a', 'b'});
  WriteFile(path("out.jpg"), Picture());
  auto jpg = Stream(cut);
  auto xml = Stream("abc");
  EXPECT_THROW(AddCommentToStream(path("out.jpg"), jpg, *xml), EJPGCommentError);
  EXPECT_NE(jpg, nullptr);
  EXPECT_EQ(ReadFile(path("out.jpg")), Picture());
  // Cut short inside entropy-coded data, the comment is found behind it.
  const QByteArray scan = Bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 1, 2, 0xFF, 0x00, 3});
  EXPECT_EQ(comment(tag(scan, "abc")), QStringLiteral("abc"));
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

// A real picture of w x h pixels, compressed by libjpeg with the given options; with a comment
// that libjpeg's comment writer puts in front of the frame.
QByteArray RealJpeg(const QTemporaryDir& dir, int w, int h, QStringList options = {}, const QString& note = {}) {
  QByteArray ppm = "P6\n" + QByteArray::number(w) + ' ' + QByteArray::number(h) + "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ppm += Bytes({x * 4, y * 5, (x * y) & 0xFF});
  const QString in = dir.filePath(QStringLiteral("in-%1x%2.ppm").arg(w).arg(h));
  WriteFile(in, ppm);
  QByteArray jpeg = RunTool(Tool("cjpeg"), options << in);
  EXPECT_TRUE(jpeg.startsWith(Bytes({0xFF, 0xD8})));
  if (!note.isEmpty()) {
    const QString plain = dir.filePath(QStringLiteral("plain-%1x%2.jpg").arg(w).arg(h));
    WriteFile(plain, jpeg);
    jpeg = RunTool(Tool("wrjpgcom"), {QStringLiteral("-comment"), note, plain});
  }
  return jpeg;
}

TEST_F(JpgFiles, LibjpegDecodesATaggedPictureAndPrintsOurText) {
  const QByteArray jpeg = RealJpeg(dir, 64, 48, {QStringLiteral("-quality"), QStringLiteral("90")});
  WriteFile(path("in.jpg"), jpeg);

  TXMLDocument doc;
  LoadDefault(doc);
  GetZOKI_Station(doc)->Get_TitleBlock()->Get_Target()->Set_TargetName(QStringLiteral("Tau Ceti – Ω"));
  // Written raw in Windows-1252, "ÿþ" is the comment marker's pair of bytes.
  GetZOKI_Station(doc)->Get_TitleBlock()->Get_Target()->Set_Note(QStringLiteral("ÿþ ÿÙ"));
  const QByteArray text = doc.AnsiXML();
  ASSERT_TRUE(text.contains("\xFF\xFE"));
  const QByteArray tagged = tag(jpeg, text, "tagged.jpg");

  EXPECT_EQ(RunTool(Tool("djpeg"), {path("tagged.jpg")}), RunTool(Tool("djpeg"), {path("in.jpg")}))
      << "the picture decodes to the same pixels";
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

// EXIF data (APP1) whose thumbnail is a whole JPEG picture with its own comment and end marker.
QByteArray ExifWithThumbnail(const QByteArray& thumbnail) {
  auto be16 = [](int v) { return Bytes({(v >> 8) & 0xFF, v & 0xFF}); };
  auto be32 = [&](quint32 v) { return be16(int(v >> 16)) + be16(int(v & 0xFFFF)); };
  QByteArray tiff = "MM" + be16(42) + be32(8);
  tiff += be16(0) + be32(14);  // IFD0: no entries; IFD1 follows at 14
  tiff += be16(2);             // IFD1: where the thumbnail is and how long
  tiff += be16(0x0201) + be16(4) + be32(1) + be32(44);
  tiff += be16(0x0202) + be16(4) + be32(1) + be32(quint32(thumbnail.size()));
  tiff += be32(0);
  tiff += thumbnail;
  const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
  return Bytes({0xFF, 0xE1}) + be16(int(body.size()) + 2) + body;
}

// Pictures as cameras and libjpeg write them, untagged and tagged: which comment is read.
TEST_F(JpgFiles, CommentsAreFoundByWalkingTheMarkers) {
  const QByteArray plain = RealJpeg(dir, 64, 48);
  const QByteArray thumbnail = RealJpeg(dir, 16, 12, {}, QStringLiteral("thumbnail note"));
  ASSERT_TRUE(thumbnail.contains("thumbnail note"));
  QByteArray camera = plain;
  camera.insert(2, ExifWithThumbnail(thumbnail));  // behind the start-of-image marker
  WriteFile(path("plain.jpg"), plain);
  WriteFile(path("camera.jpg"), camera);
  EXPECT_EQ(RunTool(Tool("djpeg"), {path("camera.jpg")}), RunTool(Tool("djpeg"), {path("plain.jpg")}))
      << "libjpeg reads the picture with its thumbnail";
  const QByteArray withRestarts = RealJpeg(dir, 64, 48, {QStringLiteral("-restart"), QStringLiteral("1B")});
  ASSERT_TRUE(withRestarts.contains(Bytes({0xFF, 0xD0})));
  const QByteArray headed = RealJpeg(dir, 64, 48, {}, QStringLiteral("written by the camera"));

  const struct {
    const char* name;
    QByteArray picture;
    QString untagged;  // what an untagged picture yields
  } cases[] = {
      {"plain", plain, {}},
      {"thumbnail with its own comment", camera, {}},
      {"restart markers in the scan", withRestarts, {}},
      {"comment in front of the frame", headed, QStringLiteral("written by the camera")},
  };
  TXMLDocument doc;
  LoadDefault(doc);
  const QByteArray text = doc.AnsiXML();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(comment(c.picture), c.untagged);
    WriteFile(path("before.jpg"), c.picture);
    const QByteArray tagged = tag(c.picture, text, "after.jpg");
    EXPECT_EQ(comment(tagged), FromAnsi(text));
    EXPECT_EQ(RunTool(Tool("djpeg"), {path("after.jpg")}), RunTool(Tool("djpeg"), {path("before.jpg")}))
        << "the picture decodes to the same pixels";
    if (c.picture == camera) {
      EXPECT_EQ(tagged.mid(2, camera.size() - plain.size()), ExifWithThumbnail(thumbnail)) << "the thumbnail is untouched";
    }
  }
}

// Files tagged before keep their document: the comment written over the final end marker and a
// new marker behind it, once or twice, also behind a fill byte.
TEST_F(JpgFiles, FilesTaggedBeforeStayReadable) {
  const QByteArray jpeg = RealJpeg(dir, 32, 24);
  auto segment = [](const QByteArray& text) {
    return Bytes({0xFF, 0xFE, int((text.size() + 2) >> 8), int((text.size() + 2) & 0xFF)}) + text;
  };
  const QByteArray eoi = Bytes({0xFF, 0xD9});
  const QByteArray body = jpeg.chopped(2);
  const struct {
    const char* name;
    QByteArray bytes;
    QString expected;
  } cases[] = {
      {"once", body + segment("<a/>") + eoi, QStringLiteral("<a/>")},
      {"twice", body + segment("<a/>") + segment("<b/>") + eoi, QStringLiteral("<b/>")},
      {"in front of a fill byte", body + segment("<c/>") + Bytes({0xFF}) + eoi, QStringLiteral("<c/>")},
      {"without an end marker", QByteArray("plain data") + segment("t") + eoi, QStringLiteral("t")},
  };
  for (const auto& c : cases) EXPECT_EQ(comment(c.bytes), c.expected) << c.name;
}

}  // namespace
}  // namespace zoki::test
