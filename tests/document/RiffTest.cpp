// The RIFF chunk store on real files: layout byte for byte, padding, the loader's checks and
// their texts, atomic saves, and WAV files that sox still reads after we tagged them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include "DocTestSupport.h"
#include "document/Riff/uRiff.h"
#include "document/ZOKI_ZML.h"
#include "platform/Files.h"

namespace zoki::test {
namespace {

QByteArray Le32(quint32 v) {
  QByteArray b(4, 0);
  qToLittleEndian(v, b.data());
  return b;
}

QByteArray Chunk(const char* id, const QByteArray& data, bool pad = true) {
  QByteArray out = QByteArray(id, 4) + Le32(quint32(data.size())) + data;
  if (pad && (data.size() & 1)) out.append('\0');
  return out;
}

QByteArray Riff(const char* form, const QByteArray& chunks, const char* signature = "RIFF", qint64 size = -1) {
  return QByteArray(signature, 4) + Le32(quint32(size < 0 ? 4 + chunks.size() : size)) + QByteArray(form, 4) + chunks;
}

QByteArray Pattern(int n, int seed) {
  QByteArray b(n, 0);
  for (int i = 0; i < n; ++i) b[i] = char((i * 7 + seed) & 0xFF);
  return b;
}

// A conforming WAV file: "fmt " (16 bytes) and "data" (1000 bytes).
QByteArray SmallWav() {
  QByteArray fmt;
  fmt += Bytes({1, 0, 1, 0}) + Le32(8000) + Le32(16000) + Bytes({2, 0, 16, 0});
  return Riff("WAVE", Chunk("fmt ", fmt) + Chunk("data", Pattern(1000, 3)));
}

class RiffFiles : public ::testing::Test {
 protected:
  QString put(const char* name, const QByteArray& bytes) {
    const QString p = dir.filePath(QLatin1String(name));
    WriteFile(p, bytes);
    return p;
  }
  QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
  // Loads and expects the failure text.
  void expectLoadFails(const QByteArray& bytes, const char* message) {
    try {
      riff.LoadFromFile(put("bad.riff", bytes));
      ADD_FAILURE() << "loaded: " << message;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
  QTemporaryDir dir;
  TRiff riff;
};

TEST_F(RiffFiles, ConformingWavLoadsAndSavesByteIdentical) {
  riff.LoadFromFile(put("in.wav", SmallWav()));
  EXPECT_EQ(riff.GetFourCC(), TFourCC("WAVE"));
  ASSERT_EQ(riff.GetChunkCount(), 2);
  EXPECT_EQ(riff.GetChunkName(0), TFourCC("fmt "));
  EXPECT_EQ(riff.GetChunkName(1), TFourCC("data"));
  EXPECT_EQ(riff.GetChunk(1)->data(), Pattern(1000, 3));
  EXPECT_EQ(riff.GetChunk(1)->pos(), 1000) << "a loaded stream stands at its end";
  riff.SaveToFile(path("out.wav"));
  EXPECT_EQ(ReadFile(path("out.wav")), SmallWav());
}

TEST_F(RiffFiles, AddedOddChunkComesLastWithItsPadAndTheSizeField) {
  riff.LoadFromFile(put("in.wav", SmallWav()));
  QBuffer* zml = riff.AddChunk(TFourCC("ZML "));
  EXPECT_EQ(zml->pos(), 0);
  zml->write("abc", 3);
  zml->seek(1);  // written from the first byte, whatever the position
  riff.SaveToFile(path("out.wav"));
  const QByteArray out = ReadFile(path("out.wav"));
  EXPECT_EQ(qFromLittleEndian<quint32>(out.constData() + 4), 1048u);
  EXPECT_EQ(out.size(), 8 + 1048);
  EXPECT_EQ(out.right(12), QByteArray("ZML ") + Le32(3) + QByteArray("abc") + QByteArray(1, '\0'));
  EXPECT_EQ(out.left(out.size() - 12), QByteArray(SmallWav()).replace(4, 4, Le32(1048)));
  EXPECT_THROW(riff.AddChunk(TFourCC("ZML ")), EAssertionFailed);
}

TEST_F(RiffFiles, LoaderChecksAndTheirTexts) {
  const QByteArray oneChunk = Chunk("fmt ", Pattern(16, 1));
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* message;
    int chunksLeft;
  };
  const Case cases[] = {
      {"5 bytes", Riff("WAVE", {}).left(5), "Can't read riff header (Riff\\uRiff, line 116)", 0},
      {"10 bytes", Riff("WAVE", {}).left(10), "Can't read riff type (Riff\\uRiff, line 117)", 0},
      {"2 bytes after the last chunk", Riff("WAVE", oneChunk + "ab"), "Can't read chunk type (Riff\\uRiff, line 120)", 1},
      {"6 bytes after the last chunk", Riff("WAVE", oneChunk + "abcdef"), "Can't read chunk size (Riff\\uRiff, line 121)", 1},
      {"duplicate", Riff("WAVE", oneChunk + Chunk("data", "xy") + oneChunk),
       "Chunk already exists (Riff\\uRiff, line 180)", 2},
      // Over-long sizes are refused instead of reading past the data.
      {"size past the end", Riff("WAVE", oneChunk + QByteArray("data") + Le32(100) + Pattern(99, 0)),
       "Chunk \"data\" of 100 bytes runs past the end of the file", 1},
      {"huge size", Riff("WAVE", QByteArray("data") + Le32(0xFFFFFFFFu) + "x"),
       "Chunk \"data\" of 4294967295 bytes runs past the end of the file", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectLoadFails(c.bytes, c.message);
    EXPECT_EQ(riff.GetChunkCount(), c.chunksLeft) << "the chunks completed before the failure stay";
  }
  // The form type as far as it was read.
  riff.SetFourCC(TFourCC("zzzz"));
  expectLoadFails(QByteArray("RIFF") + Le32(4) + "AB", "Can't read riff type (Riff\\uRiff, line 117)");
  EXPECT_EQ(riff.GetFourCC(), TFourCC("ABzz"));
}

TEST_F(RiffFiles, LenientLayoutsLoad) {
  struct Case {
    const char* name;
    QByteArray bytes;
    int chunks;
  };
  const Case cases[] = {
      {"12 bytes", Riff("WAVE", {}), 0},
      {"odd chunk, pad, next chunk", Riff("WAVE", Chunk("odd ", "abc") + Chunk("next", "xy")), 2},
      {"odd chunk at the end without pad", Riff("WAVE", Chunk("next", "xy") + Chunk("odd ", "abc", false)), 2},
      {"other signature and wrong size", Riff("AVI ", Chunk("LIST", "1234"), "RIFX", 7), 1},
      {"empty chunk", Riff("WAVE", Chunk("none", {})), 1},
  };
  for (const auto& c : cases) {
    riff.LoadFromFile(put("ok.riff", c.bytes));
    EXPECT_EQ(riff.GetChunkCount(), c.chunks) << c.name;
  }
  riff.LoadFromFile(put("ok.riff", Riff("WAVE", Chunk("odd ", "abc") + Chunk("next", "xy"))));
  EXPECT_EQ(riff.GetChunk(0)->data(), QByteArray("abc"));
  EXPECT_EQ(riff.GetChunk(1)->data(), QByteArray("xy"));
}

TEST_F(RiffFiles, IndexAndDeletion) {
  riff.LoadFromFile(put("in.wav", Riff("WAVE", Chunk("fmt ", "1234") + Chunk("data", "ab") + Chunk("ZML ", "x"))));
  EXPECT_EQ(riff.IndexOf(TFourCC("ZML ")), 2);
  EXPECT_EQ(riff.IndexOf(TFourCC("zml ")), -1) << "identifiers compare byte for byte";
  riff.DeleteChunkByFourCC(TFourCC("LIST"));
  EXPECT_EQ(riff.GetChunkCount(), 3);
  const struct {
    std::function<void()> call;
    const char* message;
  } bad[] = {
      {[&] { riff.DeleteChunkByIndex(riff.GetChunkCount()); }, "Index out of range (Riff\\uRiff, line 192)"},
      {[&] { riff.GetChunk(-1); }, "Index out of range (Riff\\uRiff, line 89)"},
      {[&] { riff.GetChunkName(3); }, "Index out of range (Riff\\uRiff, line 95)"},
  };
  for (const auto& b : bad) {
    try {
      b.call();
      ADD_FAILURE() << b.message;
    } catch (const EAssertionFailed& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
  }
  riff.DeleteChunkByIndex(0);
  EXPECT_EQ(riff.GetChunkName(0), TFourCC("data"));
  EXPECT_EQ(riff.IndexOf(TFourCC("ZML ")), 1);
  riff.Clear();
  EXPECT_EQ(riff.GetChunkCount(), 0);
}

// Many chunks: every identifier is told apart from every other, also after deletions, a Clear and
// a failed load, and a duplicate far down a long file is still met where it stands.
TEST_F(RiffFiles, IdentifiersOfManyChunksAreKeptApart) {
  constexpr int kChunks = 20000;
  auto id = [](int i) {
    QByteArray b(4, 0);
    qToBigEndian(quint32(0x41000000u + quint32(i)), b.data());
    return b;
  };
  QByteArray chunks;
  for (int i = 0; i < kChunks; ++i) chunks += id(i) + Le32(0);
  riff.LoadFromFile(put("many.riff", Riff("MANY", chunks)));
  ASSERT_EQ(riff.GetChunkCount(), kChunks);
  EXPECT_EQ(riff.IndexOf(TFourCC::FromBytes(id(kChunks - 1).constData())), kChunks - 1);
  EXPECT_EQ(riff.IndexOf(TFourCC::FromBytes(id(kChunks).constData())), -1);

  // A deleted identifier can be added again; the others still cannot.
  riff.DeleteChunkByFourCC(TFourCC::FromBytes(id(7).constData()));
  riff.DeleteChunkByIndex(0);
  EXPECT_EQ(riff.IndexOf(TFourCC::FromBytes(id(7).constData())), -1);
  riff.AddChunk(TFourCC::FromBytes(id(7).constData()));
  riff.AddChunk(TFourCC::FromBytes(id(0).constData()));
  EXPECT_EQ(riff.IndexOf(TFourCC::FromBytes(id(0).constData())), kChunks - 1);
  EXPECT_THROW(riff.AddChunk(TFourCC::FromBytes(id(8).constData())), EAssertionFailed);
  riff.Clear();
  riff.AddChunk(TFourCC::FromBytes(id(8).constData()));
  EXPECT_EQ(riff.GetChunkCount(), 1);

  // The duplicate is the last chunk of the file: everything before it stays.
  expectLoadFails(Riff("MANY", chunks + id(kChunks / 2) + Le32(0)), "Chunk already exists (Riff\\uRiff, line 180)");
  EXPECT_EQ(riff.GetChunkCount(), kChunks);
  // A new load forgets the identifiers of the failed one.
  riff.LoadFromFile(put("one.riff", Riff("MANY", id(kChunks / 2) + Le32(0))));
  EXPECT_EQ(riff.GetChunkCount(), 1);
  EXPECT_EQ(riff.IndexOf(TFourCC::FromBytes(id(kChunks - 1).constData())), -1);
  riff.AddChunk(TFourCC::FromBytes(id(kChunks - 1).constData()));
}

TEST_F(RiffFiles, FailedSavesLeaveTheOriginalByteIdentical) {
  const QString target = put("in.wav", SmallWav());
  riff.LoadFromFile(target);
  riff.AddChunk(TFourCC("ZML "))->write(Pattern(4000, 9));
  {
    FileSizeLimit limit(2048);  // the disk fills up half-way through the new file
    try {
      riff.SaveToFile(target);
      ADD_FAILURE() << "saved";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "Can't write chunk data (Riff\\uRiff, line 156)");
    }
  }
  EXPECT_EQ(ReadFile(target), SmallWav());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("in.wav")});
  EXPECT_THROW(riff.LoadFromFile(path("missing.wav")), EFOpenError);
}

// A chunk larger than what loading reads at once stays in the file until asked for.
TEST_F(RiffFiles, ChunksStillInTheFileFollowItsFate) {
  QByteArray fmt = Bytes({1, 0, 1, 0}) + Le32(8000) + Le32(16000) + Bytes({2, 0, 16, 0});
  const QByteArray large = Riff("WAVE", Chunk("fmt ", fmt) + Chunk("data", Pattern(300001, 3)));
  // Saved over the file it came from: the chunks are taken from the file as it was loaded.
  const QString in = put("in.wav", large);
  riff.LoadFromFile(in);
  riff.AddChunk(TFourCC("ZML "))->write("abcd");
  riff.SaveToFile(in);
  riff.SaveToFile(path("again.wav"));
  EXPECT_EQ(ReadFile(path("again.wav")), ReadFile(in));
  EXPECT_EQ(ReadFile(in), Riff("WAVE", Chunk("fmt ", fmt) + Chunk("data", Pattern(300001, 3)) + Chunk("ZML ", "abcd")));
  riff.LoadFromFile(in);
  EXPECT_EQ(riff.GetChunk(1)->data(), Pattern(300001, 3));

  // Deleted after loading: still readable through the open file.
  riff.LoadFromFile(in);
  const QByteArray before = ReadFile(in);
  QFile::remove(in);
  riff.SaveToFile(path("rescued.wav"));
  EXPECT_EQ(ReadFile(path("rescued.wav")), before);

  // Written to after loading: the store refuses to mix old and new bytes.
  const QString other = put("other.wav", large);
  riff.LoadFromFile(other);
  WriteFile(other, Riff("WAVE", Chunk("fmt ", fmt) + Chunk("data", Pattern(300003, 77))));
  EXPECT_THROW(riff.SaveToFile(path("mixed.wav")), ERiffError);
  EXPECT_FALSE(QFile::exists(path("mixed.wav")));
  EXPECT_THROW(riff.GetChunk(1), ERiffError);
  EXPECT_EQ(riff.GetChunk(0)->data(), fmt) << "a small chunk was read with the file";
}

TEST_F(RiffFiles, SizesBeyond32BitsAreRefusedBeforeWriting) {
  const QString target = put("in.wav", SmallWav());
  riff.LoadFromFile(target);
  // Reserved, never touched: the pages are not really used.
  riff.GetChunk(1)->buffer().resize(qsizetype(0x100000000LL));
  EXPECT_THROW(riff.SaveToFile(target), ERiffError);
  riff.GetChunk(1)->buffer().resize(qsizetype(0xFFFFFFF0LL));  // fits alone, not with the rest
  EXPECT_THROW(riff.SaveToFile(target), ERiffError);
  riff.GetChunk(1)->buffer().clear();
  EXPECT_EQ(ReadFile(target), SmallWav());
}

// ---------------------------------------------------------------------------------------------
// Outside readers

TEST_F(RiffFiles, SoxStillReadsATaggedWavWithItsSamplesUnchanged) {
  const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
  ASSERT_FALSE(sox.isEmpty()) << "sox is installed by scripts/setup";
  const QString in = path("tone.wav"), out = path("tagged.wav");
  RunTool(sox, {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"),
                QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), in, QStringLiteral("synth"),
                QStringLiteral("0.25"), QStringLiteral("sine"), QStringLiteral("440")});

  TXMLDocument doc;
  LoadDefault(doc);
  GetZOKI_Station(doc)->Get_TitleBlock()->Get_Personel()->Set_SysOp(QStringLiteral("Jürgen Ω"));
  riff.LoadFromFile(in);
  ASSERT_GE(riff.IndexOf(TFourCC("data")), 0);
  QByteArray text = doc.AnsiXML();
  if (!(text.size() & 1)) text.append(' ');  // an odd chunk, so the pad byte is exercised
  riff.DeleteChunkByFourCC(TFourCC("ZML "));
  riff.AddChunk(TFourCC("ZML "))->write(text);
  riff.SaveToFile(out);

  const QByteArray info = RunTool(QStandardPaths::findExecutable(QStringLiteral("soxi")), {out});
  EXPECT_TRUE(info.contains("Sample Rate    : 8000")) << info.toStdString();
  EXPECT_TRUE(info.contains("Channels       : 2")) << info.toStdString();
  EXPECT_TRUE(info.contains("2000 samples")) << info.toStdString();
  const QStringList raw = {QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-")};
  const QByteArray before = RunTool(sox, QStringList{in} + raw);
  EXPECT_EQ(before.size(), 2000 * 4);
  EXPECT_EQ(RunTool(sox, QStringList{out} + raw), before);

  // The document comes back from the chunk as the same tree.
  TRiff back;
  back.LoadFromFile(out);
  TXMLDocument fromWav;
  fromWav.LoadFromStream(back.GetChunk(back.IndexOf(TFourCC("ZML ")))->data());
  EXPECT_EQ(fromWav.XML(), doc.XML());
  EXPECT_EQ(back.GetChunkName(back.GetChunkCount() - 1), TFourCC("ZML "));
}

}  // namespace
}  // namespace zoki::test
