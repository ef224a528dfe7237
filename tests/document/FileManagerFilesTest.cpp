// The file manager's files and settings on real files in temporary folders: the start document
// and the "File Manager" settings, station-document files with their auto-save, WAV files tagged
// and read back (sox reads them), JPG files tagged and read back (libjpeg decodes them), the
// dialogs and boxes scripted, failures that leave every file whole.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QGroupBox>
#include <QHelpEvent>
#include <QToolTip>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QEventLoop>
#include <QTabWidget>
#include <QTimer>
#include <functional>

#include "DocTestSupport.h"
#include "document/Riff/uRiff.h"
#include "document/uFileManager.h"
#include "document/uJPGComments.h"
#include "platform/Ansi.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/Form.h"
#include "platform/Settings.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TextFit.h"
#include "ui_uFileManager.h"

namespace zoki::test {
namespace {

// The settings key the window reads at creation and writes on close. setting() opens it without
// creating it, so a missing key shows as "<no key>".
const QString kKey = QStringLiteral("\\SOFTWARE\\ZOKI Net\\File Manager");
// The tail of the question asked when an opened WAV or JPG carries a document. Tests prefix "File:
// '" and the shown file name to compare the whole message.
const QString kQuestionTail = QStringLiteral(
    "' Contains ZML \r\n - Yes to Overwrite current ZML from this file. \r\n - No Don't change current ZML");

// Finds a tool on PATH. An empty result marks the test failed but still returns the empty path, so
// the RunTool that follows reports the failed start as well.
QString Tool(const char* name) {
  const QString p = QStandardPaths::findExecutable(QLatin1String(name));
  EXPECT_FALSE(p.isEmpty()) << name << " is installed by scripts/setup";
  return p;
}

// A station-document text laid out otherwise than the document's own text (tabs, LF line ends),
// as another program may have written it into a WAV chunk or a JPG comment.
QString CarriedText(const QString& target) {
  TXMLDocument doc;
  LoadDefault(doc);
  GetZOKI_Station(doc)->Get_TitleBlock()->Get_Target()->Set_TargetName(target);
  QString text = doc.XML();
  // CRLF is replaced first, then each pair of spaces becomes a tab. The text then differs from
  // doc.XML() in both line ends and indentation, yet still carries the target name.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("  "), QStringLiteral("\t"));
  return text;
}

// The target name a station-document text or file holds.
QString TargetOf(TXMLDocument& doc) { return GetZOKI_Station(doc)->Get_TitleBlock()->Get_Target()->Get_TargetName(); }
// Loads the file into its own document, so the result shows what is on disk and not what the
// window holds.
QString TargetOfFile(const QString& file) {
  TXMLDocument doc;
  doc.LoadFromFile(file);
  return TargetOf(doc);
}
QString TargetOfText(const QByteArray& text) {
  TXMLDocument doc;
  doc.LoadFromStream(text);
  return TargetOf(doc);
}

// Each test gets a fresh temporary folder in dir and creates the window itself through start().
// Any settings written before start() are therefore what FormCreate reads.
class FileManagerFiles : public StationTest {
 protected:
  // The window is destroyed first, while the monitor count and the base fixture it was created
  // under still exist. The count is then put back to 0.
  void TearDown() override {
    fm.reset();
    SetMonitorCount(0);
    StationTest::TearDown();
  }
  // Creates the window: FormCreate reads the settings written before.
  void start() { fm = std::make_unique<TfrmFileManager>(); }
  QString path(const QString& name) const { return dir.filePath(name); }
  // A station-document file: the built-in document with its own target name.
  QString writeDoc(const QString& name, const QString& target) {
    // Only the target name is changed from the built-in document, so files written here differ
    // from one another in that name alone, and TargetOfFile reads it back.
    TXMLDocument doc;
    LoadDefault(doc);
    GetZOKI_Station(doc)->Get_TitleBlock()->Get_Target()->Set_TargetName(target);
    doc.SaveToFile(path(name));
    return path(name);
  }
  // Opening with false does not create the key, so checking a setting never makes the key exist.
  // The two bracketed texts tell a missing key from a missing value.
  QString setting(const QString& name) {
    TRegistry reg;
    if (!reg.OpenKey(kKey, false)) return QStringLiteral("<no key>");
    return reg.ValueExists(name) ? reg.ReadString(name) : QStringLiteral("<no value>");
  }
  // The operator picks `file` in the next file dialog.
  void pick(const QString& file) { dialogs.fileNames.push_back(file); }
  // Runs a handler as the event loop would: a failure reaches the application's error box.
  void run(void (TfrmFileManager::*handler)()) { Guarded([&] { (fm.get()->*handler)(); }); }
  QString panel(int i) const { return fm->panelText(i); }
  QString formTarget() const { return fm->ui->edTargetName->text(); }
  // GroupReady is the window's own test of a group being free. busy is its negation and is checked
  // separately from isEnabled.
  bool busy(QGroupBox* g) const { return !TfrmFileManager::GroupReady(g); }
  // Runs `act` inside a nested event loop that the next message pass starts, as a status upload
  // started by a timer during a save keeps the messages flowing for its whole length.
  void inANestedLoop(const std::function<void()>& act) {
    // The outer single-shot fires at the first message pass inside the save. Its nested QEventLoop
    // then runs act from a second zero timer and quits, so act sees the window exactly as it is
    // mid-save.
    QTimer::singleShot(0, fm.get(), [act] {
      QEventLoop upload;
      // Capturing upload by reference holds only because upload.exec() does not return until this
      // lambda has run and called quit.
      QTimer::singleShot(0, &upload, [&] {
        act();
        upload.quit();
      });
      upload.exec();
    });
  }
  // What the operator could reach to open, load or save another file.
  QStringList reachableFileOperations() const {
    // Collects the objectName of every enabled action, menu and gbFiles button that leads to
    // another file. An empty list means nothing was reachable.
    QStringList reachable;
    for (QAction* a : {fm->ui->mnuOpenZML, fm->ui->mnuDefaultZML, fm->ui->mnuSaveZML,
                       fm->ui->mnuSaveAsZML}) {
      if (a->isEnabled()) reachable << a->objectName();
    }
    for (QMenu* m : {fm->ui->mnuWAVFile, fm->ui->mnuJPGFile}) {
      if (m->menuAction()->isEnabled()) reachable << m->objectName();
    }
    // findChildren searches the whole subtree, so buttons nested inside inner group boxes of
    // gbFiles are listed too.
    for (QPushButton* b : fm->ui->gbFiles->findChildren<QPushButton*>()) {
      if (b->isEnabled()) reachable << b->objectName();
    }
    return reachable;
  }
  // Every way the operator has to replace the document or the file being saved, tried at once.
  void tryEveryOtherFile(const QString& wavFile, const QString& jpgFile, const QString& zmlFile) {
    // Disabled actions ignore trigger() and disabled buttons ignore click(). Each queued pick or
    // answer is therefore consumed only if that way is open, and the tests then check that no
    // further file dialog ran.
    pick(wavFile);
    fm->ui->mnuOpenWAV->trigger();
    pick(jpgFile);
    // Yes would answer the question about the JPG's document, should the open get that far.
    dialogs.answers.push_back(mrYes);
    fm->ui->mnuOpenJPG->trigger();
    pick(zmlFile);
    fm->ui->mnuOpenZML->trigger();
    // Yes would answer the question asked before the default document replaces the current one.
    dialogs.answers.push_back(mrYes);
    fm->ui->mnuDefaultZML->trigger();
    // Nothing is picked for these two clicks, so any dialog they reach is cancelled.
    fm->ui->btnWaveFileOpen->click();
    fm->ui->btnJPGFileOpen->click();
  }
  // Runs a save during whose message pass the operator tries every other file; returns what was
  // reachable then.
  QStringList saveWhileOtherFilesAreTried(void (TfrmFileManager::*save)(), const QString& wavFile,
                                          const QString& jpgFile, const QString& zmlFile) {
    // reachable is filled inside the nested loop. If the save never lets a message pass, inside
    // stays false and the empty list returned would prove nothing, which is why inside is checked
    // at the end.
    QStringList reachable;
    bool inside = false;
    inANestedLoop([&] {
      inside = true;
      reachable = reachableFileOperations();
      tryEveryOtherFile(wavFile, jpgFile, zmlFile);
    });
    run(save);
    EXPECT_TRUE(inside) << "the save let the messages through";
    return reachable;
  }

  QTemporaryDir dir;
  std::unique_ptr<TfrmFileManager> fm;
};

// ---------------------------------------------------------------------------------------------
// Start, settings, close

TEST_F(FileManagerFiles, FirstStartWithoutSettings) {
  // No settings are written beforehand, so every value below is the window's built-in start state.
  start();
  EXPECT_EQ(fm->pos(), QPoint(40, 312)) << "the built-in position";
  EXPECT_TRUE(fm->isHidden());
  EXPECT_FALSE(fm->InUse);
  ASSERT_TRUE(fm->DocumentActive());
  EXPECT_EQ(fm->docZML->Source(), TXMLSource::Stream);
  EXPECT_EQ(panel(1), "ZML is Active");
  EXPECT_EQ(panel(0), "Stat:");
  EXPECT_EQ(panel(4), "Event");
  EXPECT_EQ(fm->ui->edZMLFileName->text(), "<default>");
  EXPECT_TRUE(fm->ui->moZML->toPlainText().isEmpty());
  EXPECT_EQ(fm->ui->pcFileManager->currentWidget(), fm->ui->tsZOKIStation);
  EXPECT_FALSE(fm->ui->mnuShowHints->isChecked());
  EXPECT_EQ(fm->ui->LblHints->text(), "Hints Off");
  // What the opened document leaves enabled.
  EXPECT_TRUE(fm->ui->ledZMLOpen->active());
  // Save is off because the default document has no file of its own, while Save As is on.
  EXPECT_FALSE(fm->ui->btnZMLSave->isEnabled());
  EXPECT_FALSE(fm->ui->mnuSaveZML->isEnabled());
  EXPECT_TRUE(fm->ui->btnZMLSaveAs->isEnabled());
  EXPECT_TRUE(fm->ui->mnuWAVFile->menuAction()->isEnabled());
  EXPECT_TRUE(fm->ui->mnuJPGFile->menuAction()->isEnabled());
  EXPECT_FALSE(fm->ui->btnSaveWAV->isEnabled());
  EXPECT_FALSE(fm->ui->btnSaveJPG->isEnabled());
  for (QGroupBox* g : {fm->ui->gbZML, fm->ui->gbWavFile, fm->ui->gbJPGFile}) EXPECT_FALSE(busy(g)) << g->objectName().toStdString();
  // Settings are written only on close, which is checked right after.
  EXPECT_EQ(setting("Left"), "<no key>") << "nothing is written at creation";

  // Close deactivates the document and writes the position with an empty ZMLFile, since the
  // default document came from a stream and not from a file.
  fm->close();
  EXPECT_FALSE(fm->DocumentActive());
  EXPECT_EQ(setting("Left"), "40");
  EXPECT_EQ(setting("Top"), "312");
  EXPECT_EQ(setting("ZMLFile"), "");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()) << "the default document is never saved";
}

TEST_F(FileManagerFiles, RememberedSettingsAndTheirFailures) {
  const QString a = writeDoc("a.xml", "Remembered");
  const QString broken = path("broken.xml");
  WriteFile(broken, "<ZOKI_Station><unclosed></ZOKI_Station>");
  // Each row is one start: the settings text, the monitor count, and the position, target, written
  // settings and error count expected after creation. With one monitor a Left of 900 comes back as
  // 200 while 640 stays. A missing Top or a Left that is not a number leads to the written text
  // "10 100 " with an empty ZMLFile, even though the shown position differs.
  const struct {
    const char* name;
    QString ini;
    int monitors;
    QPoint pos;
    QString target;      // of the start document
    QString written;     // Left, Top, ZMLFile after creation ("" when untouched)
    int errors;
  } cases[] = {
      {"one monitor", "Left=900\nTop=50\nZMLFile=" + a, 1, {200, 50}, "Remembered", {}, 0},
      {"two monitors", "Left=900\nTop=50\nZMLFile=" + a, 2, {900, 50}, "Remembered", {}, 0},
      {"left of 640 stays", "Left=640\nTop=60\n", 1, {640, 60}, "String", {}, 0},
      {"no Top", "Left=300\n", 1, {300, 312}, "String", "10 100 ", 0},
      {"a Left of another type", "Left=abc\nTop=7\nZMLFile=" + a, 1, {40, 312}, "String", "10 100 ", 0},
      {"remembered file deleted", "Left=1\nTop=2\nZMLFile=" + path("gone.xml"), 1, {1, 2}, "String", {}, 0},
      {"remembered file no longer parses", "Left=1\nTop=2\nZMLFile=" + broken, 1, {1, 2}, "String", {}, 1},
  };
  // Each row writes its settings, sets the monitors and clears the error list before creating a
  // new window. The section is named File%20Manager, the URL-encoded form of the key's last part.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeSettings("[File%20Manager]\n" + c.ini.toUtf8() + "\n");
    SetMonitorCount(c.monitors);
    dialogs.exceptions.clear();
    start();
    EXPECT_EQ(fm->pos(), c.pos);
    ASSERT_TRUE(fm->DocumentActive()) << "a start always has a document";
    EXPECT_EQ(formTarget(), c.target);
    EXPECT_EQ(dialogs.exceptions.size(), c.errors) << dialogs.exceptions.join('\n').toStdString();
    // Only rows with written set check the settings right after creation.
    if (!c.written.isEmpty()) {
      EXPECT_EQ(setting("Left") + ' ' + setting("Top") + ' ' + setting("ZMLFile"), c.written);
    }
    fm->close();
    // A start whose remembered file threw leaves ZMLFile empty on close, so the next start does
    // not meet the broken file again.
    if (c.errors > 0) {
      EXPECT_EQ(setting("ZMLFile"), "") << "a file that failed is not remembered";
    }
    // Resetting destroys the closed window, so the next row's start() runs FormCreate afresh.
    fm.reset();
  }
  EXPECT_EQ(ReadFile(broken), "<ZOKI_Station><unclosed></ZOKI_Station>") << "never written";
}

// ---------------------------------------------------------------------------------------------
// Station-document files

TEST_F(FileManagerFiles, OpenedFileReceivesTheLaterStoreOnClose) {
  const QString a = writeDoc("a.xml", "A");
  start();
  pick(a);
  // Opening through the dialog makes a.xml the file the document is written back to.
  run(&TfrmFileManager::btnOpenZMLFileClick);
  EXPECT_EQ(formTarget(), "A");
  EXPECT_TRUE(fm->ui->edZMLFileName->text().endsWith("a.xml"));
  EXPECT_TRUE(fm->ui->btnZMLSave->isEnabled());
  // setTarget changes only the form. GetZML stores the form into the document, and the file is
  // written only on close.
  fm->setTarget(QStringLiteral("stored by the scan control"));
  fm->GetZML();
  EXPECT_EQ(TargetOfFile(a), "A") << "nothing written before the close";
  fm->close();
  EXPECT_EQ(TargetOfFile(a), "stored by the scan control");
  EXPECT_EQ(setting("ZMLFile"), a);
}

TEST_F(FileManagerFiles, SaveAsKeepsTheAutoSaveTargetAndStampsCreatedOn) {
  const QString a = writeDoc("a.xml", "A");
  start();
  pick(a);
  run(&TfrmFileManager::btnOpenZMLFileClick);
  fm->setTarget(QStringLiteral("saved as B"));
  // The clock is fixed so the CreatedOn stamp can be compared exactly. LocaleDateTimeText gives
  // the text form the window writes.
  clock.now = QDateTime(QDate(2026, 7, 4), QTime(21, 30, 15), Qt::UTC);
  pick(path("b"));  // the default extension is added
  run(&TfrmFileManager::btnZMLSaveAsClick);
  const QString b = path("b.xml");
  ASSERT_TRUE(QFileInfo::exists(b));
  EXPECT_EQ(panel(1), "SaveAs Complete");
  EXPECT_EQ(fm->ZMLFileName(), b);
  TXMLDocument saved;
  saved.LoadFromFile(b);
  EXPECT_EQ(TargetOf(saved), "saved as B");
  EXPECT_EQ(GetZOKI_Station(saved)->Get_TitleBlock()->Get_Version()->Get_CreatedOn(),
            LocaleDateTimeText(clock.now));

  // After Save As, ZMLFileName names b.xml, yet the close writes the later store into a.xml, the
  // file that was loaded.
  fm->setTarget(QStringLiteral("later"));
  fm->GetZML();
  fm->close();
  EXPECT_EQ(TargetOfFile(b), "saved as B") << "B keeps the document as saved";
  EXPECT_EQ(TargetOfFile(a), "later") << "A, the file loaded, gets the later store";
  EXPECT_EQ(setting("ZMLFile"), b);
}

TEST_F(FileManagerFiles, SaveWritesTheFileOpenedLastThroughTheDialog) {
  const QString a = writeDoc("a.xml", "A"), c = writeDoc("c.xml", "C");
  // ZMLFile points at a.xml, so the start loads it without the dialog.
  writeSettings("[File%20Manager]\nLeft=1\nTop=1\nZMLFile=" + a.toUtf8() + "\n");
  start();
  ASSERT_EQ(formTarget(), "A");
  // Opened at the start, not through the dialog: Save does nothing.
  fm->setTarget(QStringLiteral("not saved"));
  run(&TfrmFileManager::btnZMLSaveClick);
  EXPECT_EQ(TargetOfFile(a), "A");
  EXPECT_NE(panel(1), "Save Complete");
  // Save As, cancelled or failing to write: nothing is written, and the status, the Save button
  // and the group are as they were.
  const QString status = panel(1);
  // The Save item's state is recorded rather than assumed, and is compared after the failed Save
  // As.
  const bool saveItem = fm->ui->mnuSaveZML->isEnabled();
  ASSERT_FALSE(fm->ui->btnZMLSave->isEnabled());
  // The first Save As has nothing picked, so its dialog is cancelled. The second picks a path in a
  // missing folder, so the write itself fails.
  run(&TfrmFileManager::btnZMLSaveAsClick);
  pick(path("no such folder/e.xml"));
  run(&TfrmFileManager::btnZMLSaveAsClick);
  EXPECT_EQ(dialogs.exceptions.size(), 1) << "the write's failure is shown";
  dialogs.exceptions.clear();
  EXPECT_FALSE(QFileInfo::exists(path("no such folder/e.xml")));
  EXPECT_EQ(panel(1), status);
  EXPECT_FALSE(fm->ui->btnZMLSave->isEnabled());
  EXPECT_EQ(fm->ui->mnuSaveZML->isEnabled(), saveItem);
  EXPECT_TRUE(fm->ui->gbZML->isEnabled());
  EXPECT_FALSE(busy(fm->ui->gbZML));
  EXPECT_EQ(fm->ZMLFileName(), a);

  pick(c);
  run(&TfrmFileManager::btnOpenZMLFileClick);
  // Save As to d.zml does not change the file Save writes. The Save below writes c.xml, the file
  // last opened through the dialog, and ZMLFileName names c.xml again afterwards.
  pick(path("d.zml"));
  run(&TfrmFileManager::btnZMLSaveAsClick);
  fm->setTarget(QStringLiteral("saved into C"));
  run(&TfrmFileManager::btnZMLSaveClick);
  EXPECT_EQ(panel(1), "Save Complete");
  EXPECT_EQ(TargetOfFile(c), "saved into C");
  EXPECT_EQ(fm->ZMLFileName(), c);
  // A successful Save clears the document's modified flag.
  EXPECT_FALSE(fm->docZML->Modified());
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
}

TEST_F(FileManagerFiles, AFileThatFailsToParseIsNeverWrittenNorRemembered) {
  const QString bad = path("notes.xml");
  // Text that is not XML at all: the open must fail with a parse error and leave no active
  // document.
  WriteFile(bad, "this is not a station document");
  start();
  pick(bad);
  run(&TfrmFileManager::btnOpenZMLFileClick);
  ASSERT_EQ(dialogs.exceptions.size(), 1);
  EXPECT_TRUE(dialogs.exceptions[0].contains("XML parse error")) << dialogs.exceptions[0].toStdString();
  EXPECT_FALSE(fm->DocumentActive());
  EXPECT_FALSE(fm->ui->ledZMLOpen->active());
  EXPECT_FALSE(fm->ui->gbWavFile->isEnabled());
  EXPECT_FALSE(fm->ui->mnuWAVFile->menuAction()->isEnabled());
  // Save stays enabled (Open enables it) but has no file to write; with the default document
  // loaded again it still does not write the file that failed.
  run(&TfrmFileManager::btnZMLSaveClick);
  fm->close();
  EXPECT_EQ(setting("ZMLFile"), "") << "the next start does not meet the file again";
  // Yes answers the question asked before the default document is loaded.
  dialogs.answers.push_back(mrYes);
  run(&TfrmFileManager::btnDefaultZMLClick);
  ASSERT_TRUE(fm->DocumentActive());
  // A Save with the default document active must still leave notes.xml untouched, which its
  // unchanged bytes show.
  run(&TfrmFileManager::btnZMLSaveClick);
  fm->close();
  EXPECT_EQ(ReadFile(bad), "this is not a station document");
  EXPECT_EQ(setting("ZMLFile"), "");
}

TEST_F(FileManagerFiles, DefaultQuestionCloseAndInactiveSaves) {
  const QString a = writeDoc("a.xml", "A");
  start();
  pick(a);
  run(&TfrmFileManager::btnOpenZMLFileClick);
  // Cancel keeps the opened document. The Yes below replaces it with the built-in one, whose
  // target is "String".
  dialogs.answers.push_back(mrCancel);
  run(&TfrmFileManager::btnDefaultZMLClick);
  EXPECT_EQ(dialogs.messages.last(), "Default ZML will overwrite any current. Continue?");
  EXPECT_EQ(formTarget(), "A");
  dialogs.answers.push_back(mrYes);
  run(&TfrmFileManager::btnDefaultZMLClick);
  EXPECT_EQ(formTarget(), "String");
  EXPECT_EQ(panel(1), "ZML is Active");
  EXPECT_TRUE(fm->ZMLFileName().isEmpty());
  EXPECT_FALSE(fm->ui->btnZMLSave->isEnabled());

  // This closes the file and not the window: the document goes inactive, the JPG group is off and
  // the ZML group shows busy.
  fm->mnuCloseFileClick();
  EXPECT_FALSE(fm->DocumentActive());
  EXPECT_EQ(panel(1), "Doc about to close");
  EXPECT_EQ(fm->ZMLFileName(), "No File");
  EXPECT_FALSE(fm->ui->ledZMLOpen->active());
  EXPECT_FALSE(fm->ui->gbJPGFile->isEnabled());
  EXPECT_FALSE(fm->ui->mnuJPGFile->menuAction()->isEnabled());
  EXPECT_TRUE(busy(fm->ui->gbZML));
  // SaveZML with no active document writes nothing and reports so in panel 5, and a.xml keeps its
  // target.
  fm->SaveZML(path("inactive.xml"));
  EXPECT_EQ(panel(5), "... No ZML saved.");
  EXPECT_FALSE(QFileInfo::exists(path("inactive.xml")));
  EXPECT_EQ(TargetOfFile(a), "A");
}

TEST_F(FileManagerFiles, AFailedSaveLeavesTheOldFileWhole) {
  const QString a = writeDoc("a.xml", "A");
  start();
  pick(a);
  run(&TfrmFileManager::btnOpenZMLFileClick);
  // A 20000-character note makes the new text far larger than the old file. A limit of the old
  // size plus 100 bytes then stops the write part way.
  fm->ui->edTargetNote->setText(QString(20000, QLatin1Char('n')));
  const QByteArray before = ReadFile(a);
  {
    // The limit holds only inside this block, so the read-backs below run without it.
    FileSizeLimit limit(before.size() + 100);
    run(&TfrmFileManager::btnZMLSaveClick);
  }
  ASSERT_EQ(dialogs.exceptions.size(), 1);
  EXPECT_EQ(ReadFile(a), before);
  // Only a.xml may remain, so any partly written file left beside it would fail the test.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.xml")}) << "nothing left beside it";
  // The failure is shown; the group is given back for the next try.
  EXPECT_TRUE(fm->ui->gbZML->isEnabled());
  EXPECT_FALSE(busy(fm->ui->gbZML));
}

// ---------------------------------------------------------------------------------------------
// WAV files

class FileManagerWav : public FileManagerFiles {
 protected:
  void SetUp() override {
    FileManagerFiles::SetUp();
    wav = path("tone.wav");
    // sox synthesises a quarter second of a 440 Hz sine at 8000 Hz, mono, 16 bit. That is 0.25 ×
    // 8000 = 2000 samples of 2 bytes each, hence the 4000 raw bytes asserted below and the "2000
    // samples" soxi reports.
    RunTool(Tool("sox"), {"-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "0.25", "sine", "440"});
    // The raw samples as sox decodes them, compared later to show that tagging leaves the sound
    // unchanged.
    samples = RunTool(Tool("sox"), {wav, "-t", "raw", "-"});
    ASSERT_EQ(samples.size(), 4000);
    start();
  }
  void openWav(const QString& file, int answer = mrOk) {
    // mrOk is the default for a file without a document, where no question is asked. Any other
    // answer is queued for the question.
    if (answer != mrOk) dialogs.answers.push_back(answer);
    pick(file);
    run(&TfrmFileManager::btnWaveFileOpenClick);
  }
  // The chunk identifiers of a RIFF file, in order.
  QStringList chunks(const QString& file) {
    TRiff riff;
    riff.LoadFromFile(file);
    QStringList ids;
    for (int i = 0; i < riff.GetChunkCount(); ++i) ids << riff.GetChunkName(i).ToString();
    return ids;
  }
  // Looks up the chunk whose identifier is "ZML " (a trailing space makes four characters) and
  // returns its bytes.
  QByteArray zmlChunk(const QString& file) {
    TRiff riff;
    riff.LoadFromFile(file);
    return riff.GetChunk(riff.IndexOf(TFourCC("ZML ")))->data();
  }
  QString wav;
  QByteArray samples;
};

TEST_F(FileManagerWav, TaggedTwiceTheChunkIsReplacedAndStaysLast) {
  openWav(wav);
  const QString shown = fm->ui->edWAVFileName->text();
  EXPECT_TRUE(shown.endsWith("tone.wav")) << shown.toStdString();
  EXPECT_EQ(panel(5), shown + " No ZML");
  EXPECT_TRUE(fm->ui->ledWAVOpen->active());
  EXPECT_TRUE(fm->ui->btnSaveWAV->isEnabled());
  EXPECT_TRUE(fm->ui->btnSaveAsWAV->isEnabled());
  EXPECT_EQ(fm->WAVFileName(), wav);

  fm->setTarget(QStringLiteral("first tag"));
  run(&TfrmFileManager::btnSaveWAVClick);
  EXPECT_EQ(panel(5), "... WAV save complete");
  EXPECT_FALSE(busy(fm->ui->gbWavFile));
  EXPECT_TRUE(fm->ui->gbWavFile->isEnabled());
  // The new chunk is placed after fmt and data.
  EXPECT_EQ(chunks(wav), (QStringList{"fmt ", "data", "ZML "}));
  const QByteArray first = zmlChunk(wav);
  EXPECT_EQ(first, fm->GetZML()) << "exactly the document's ANSI bytes, no terminator";
  EXPECT_EQ(TargetOfText(first), "first tag");
  EXPECT_EQ(fm->docZML->Source(), TXMLSource::Stream) << "the document stays where it came from";

  // The second save must replace the ZML chunk rather than add one, so the list stays three chunks
  // long.
  fm->setTarget(QStringLiteral("second tag"));
  run(&TfrmFileManager::btnSaveWAVClick);
  EXPECT_EQ(chunks(wav), (QStringList{"fmt ", "data", "ZML "}));
  EXPECT_EQ(TargetOfText(zmlChunk(wav)), "second tag");
  EXPECT_EQ(TargetOfText(zmlChunk(wav)), "second tag");

  // Real readers: the samples are unchanged and the document reads back whole.
  const QByteArray info = RunTool(Tool("soxi"), {wav});
  // soxi's report shows the rate and sample count unchanged by the added chunk.
  EXPECT_TRUE(info.contains("Sample Rate    : 8000")) << info.toStdString();
  EXPECT_TRUE(info.contains("2000 samples")) << info.toStdString();
  EXPECT_EQ(RunTool(Tool("sox"), {wav, "-t", "raw", "-"}), samples);
  TXMLDocument back;
  back.LoadFromStream(zmlChunk(wav));
  // The chunk parses back to the document the window holds, compared as XML text.
  EXPECT_EQ(back.XML(), fm->docZML->XML());
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
}

TEST_F(FileManagerWav, TheQuestionAndItsThreeAnswers) {
  openWav(wav);
  fm->setTarget(QStringLiteral("in the WAV"));
  run(&TfrmFileManager::btnSaveWAVClick);
  fm->setTarget(QStringLiteral("in the form"));
  fm->GetZML();  // the document now differs from the one in the WAV file

  // No keeps the form's document but still opens the WAV, so it can be saved.
  openWav(wav, mrNo);
  EXPECT_EQ(dialogs.messages.last(), "File: '" + fm->ui->edWAVFileName->text() + kQuestionTail);
  EXPECT_TRUE(fm->ui->edWAVFileName->text().endsWith("tone.wav"));
  EXPECT_EQ(formTarget(), "in the form");
  EXPECT_TRUE(fm->ui->ledWAVOpen->active());
  EXPECT_TRUE(fm->ui->btnSaveWAV->isEnabled());

  // Yes replaces the document with the one from the WAV. Its source is a stream because the bytes
  // come from the chunk.
  openWav(wav, mrYes);
  EXPECT_EQ(formTarget(), "in the WAV");
  EXPECT_EQ(fm->docZML->Source(), TXMLSource::Stream);
  EXPECT_TRUE(fm->ui->moZML->toPlainText().contains("TargetName=\"in the WAV\""));
  EXPECT_TRUE(fm->ui->ledWAVOpen->active());
  EXPECT_TRUE(fm->ui->btnSaveWAV->isEnabled()) << "enabled again after the load's open event";
  EXPECT_TRUE(fm->ui->btnSaveAsWAV->isEnabled());

  // Cancel drops the store: no save can then write the file with less than it had.
  const QByteArray before = ReadFile(wav);
  // Cancel also closes the WAV: its light and both save buttons go off.
  openWav(wav, mrCancel);
  EXPECT_FALSE(fm->ui->ledWAVOpen->active());
  EXPECT_FALSE(fm->ui->btnSaveWAV->isEnabled());
  EXPECT_FALSE(fm->ui->btnSaveAsWAV->isEnabled());
  const QString status = panel(1);
  // The menu item still runs. It answers with a message box and panel 5, leaving panel 1 and the
  // file as they were.
  fm->ui->mnuSaveWAV->trigger();
  EXPECT_EQ(dialogs.messages.last(), "No WAVRiff...");
  // The event panel says what happened; the status panel keeps the document's state.
  EXPECT_EQ(panel(5), "Nothing saved: no WAV file is open");
  EXPECT_EQ(panel(1), status);
  EXPECT_EQ(ReadFile(wav), before);
}

TEST_F(FileManagerWav, BrokenAndMissingFilesAndNoStore) {
  // Menu "&WAV File" > "Save &As" before any WAV was opened: nothing is written, and the group,
  // the file name and its field are given back as they were.
  const QString field = fm->ui->edWAVFileName->text();
  const QString name = fm->WAVFileName();
  pick(path("new.wav"));
  // Save As with no WAV open: the picked path must never be written.
  run(&TfrmFileManager::btnSaveAsWAVClick);
  EXPECT_EQ(dialogs.messages.last(), "No WAVRiff...");
  EXPECT_EQ(panel(5), "Nothing saved: no WAV file is open");
  EXPECT_EQ(panel(1), "ZML is Active");
  EXPECT_FALSE(QFileInfo::exists(path("new.wav")));
  EXPECT_TRUE(fm->ui->gbWavFile->isEnabled());
  EXPECT_FALSE(busy(fm->ui->gbWavFile));
  EXPECT_EQ(fm->ui->edWAVFileName->text(), field);
  EXPECT_EQ(fm->WAVFileName(), name);
  // The WAV opened next can be tagged.
  openWav(wav);
  EXPECT_TRUE(fm->ui->btnWaveFileOpen->isEnabled() && fm->ui->btnWaveFileOpen->isVisibleTo(fm.get()));
  EXPECT_TRUE(fm->ui->btnSaveWAV->isEnabled() && fm->ui->gbWavFile->isEnabled());
  EXPECT_TRUE(fm->ui->btnSaveAsWAV->isEnabled());
  run(&TfrmFileManager::btnSaveWAVClick);
  EXPECT_EQ(panel(5), "... WAV save complete");
  EXPECT_EQ(chunks(wav).last(), "ZML ");

  // A good file first, so the failures below must also switch its save off.
  openWav(wav);
  const QString noData = path("nodata.wav");
  // A copy of the tagged WAV without its data chunk, which the window must reject as corrupt.
  TRiff riff;
  riff.LoadFromFile(wav);
  riff.DeleteChunkByFourCC(TFourCC("data"));
  riff.SaveToFile(noData);
  const struct {
    QString file;
    QString panel5;  // "Corrupt file: " and the short name; empty: "Error Loading file."
    QString box;
  } cases[] = {
      {path("missing.wav"), {}, {}},
      {[&] { WriteFile(path("short.wav"), "RIFF\x04"); return path("short.wav"); }(), {}, {}},
      {noData, "Corrupt file: ", "This WAV File is corrupt..."},
  };
  // Three failures are tried: a missing file, a five-byte file too short for a RIFF header, and a
  // RIFF file without data. Only the last one is called corrupt and shows a box.
  for (const auto& c : cases) {
    dialogs.messages.clear();
    // Missing files compare as empty both before and after, so the check also proves the open did
    // not create them.
    const QByteArray before = QFileInfo::exists(c.file) ? ReadFile(c.file) : QByteArray();
    openWav(c.file);
    // An empty panel5 in the row stands for the generic "Error Loading file." text. Otherwise the
    // prefix is followed by the shown name.
    EXPECT_EQ(panel(5), c.panel5.isEmpty() ? QStringLiteral("Error Loading file.") : c.panel5 + fm->ui->edWAVFileName->text());
    EXPECT_EQ(dialogs.messages, c.box.isEmpty() ? QStringList() : QStringList{c.box});
    EXPECT_FALSE(fm->ui->ledWAVOpen->active());
    EXPECT_FALSE(fm->ui->btnSaveWAV->isEnabled());
    // A save after a failed open must not write. The message box shows the window has no RIFF to
    // write.
    fm->ui->mnuSaveWAV->trigger();
    EXPECT_EQ(dialogs.messages.last(), "No WAVRiff...") << "no save of what failed to load";
    EXPECT_EQ(QFileInfo::exists(c.file) ? ReadFile(c.file) : QByteArray(), before);
  }
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
}

TEST_F(FileManagerWav, SaveAsWritesTheWholeFileElsewhereAndAFailureLeavesTheTargetWhole) {
  openWav(wav);
  // No extension is picked, so the window adds .WAV in capitals, hence copy.WAV.
  pick(path("copy"));
  run(&TfrmFileManager::btnSaveAsWAVClick);
  const QString copy = path("copy.WAV");
  ASSERT_TRUE(QFileInfo::exists(copy)) << "the default extension is added";
  EXPECT_EQ(fm->WAVFileName(), copy);
  EXPECT_EQ(RunTool(Tool("sox"), {copy, "-t", "raw", "-"}), samples);
  EXPECT_EQ(TargetOfText(zmlChunk(copy)), formTarget());

  const QByteArray before = ReadFile(wav);
  // A 50000-character note, with the limit at the old size plus 1000 bytes, makes the tag write
  // fail part way.
  fm->ui->edTargetNote->setText(QString(50000, QLatin1Char('n')));
  {
    FileSizeLimit limit(before.size() + 1000);
    run(&TfrmFileManager::btnSaveWAVClick);
  }
  ASSERT_EQ(dialogs.exceptions.size(), 1);
  EXPECT_EQ(ReadFile(wav), before);
  // The failure is shown; the group is given back for the next try.
  EXPECT_TRUE(fm->ui->gbWavFile->isEnabled());
  EXPECT_FALSE(busy(fm->ui->gbWavFile));

  // A Save As that fails leaves the name of the file that was written last.
  const QString shown = fm->ui->edWAVFileName->text();
  // A Save As into a missing folder fails. The file name, the shown field and the document's field
  // all keep naming copy.WAV.
  pick(path("no such folder/other.wav"));
  run(&TfrmFileManager::btnSaveAsWAVClick);
  ASSERT_EQ(dialogs.exceptions.size(), 2);
  EXPECT_EQ(fm->WAVFileName(), copy);
  EXPECT_EQ(fm->ui->edWAVFileName->text(), shown);
  EXPECT_EQ(fm->Fields().edWAVFileName, copy) << "the document names the file it named before";
  EXPECT_TRUE(fm->ui->gbWavFile->isEnabled());
  EXPECT_FALSE(busy(fm->ui->gbWavFile));
}

TEST_F(FileManagerWav, TagAndSaveWritesTheFileOpenedLastNotTheLastSaveAs) {
  // Save As writes copy.wav with "first". The Save after it writes tone.wav, the file opened, and
  // leaves copy.wav alone.
  openWav(wav);
  fm->setTarget(QStringLiteral("first"));
  pick(path("copy.wav"));
  run(&TfrmFileManager::btnSaveAsWAVClick);
  fm->setTarget(QStringLiteral("second"));
  run(&TfrmFileManager::btnSaveWAVClick);
  EXPECT_EQ(TargetOfText(zmlChunk(wav)), "second");
  EXPECT_EQ(TargetOfText(zmlChunk(path("copy.wav"))), "first");
  EXPECT_TRUE(fm->ui->edWAVFileName->text().endsWith("tone.wav"));
}

TEST_F(FileManagerWav, NothingReplacesTheFileOrItsContentWhileASaveRuns) {
  const QString other = path("other.wav");
  // A second WAV, half a second at 880 Hz, whose bytes must be unchanged after every attempt to
  // open it.
  RunTool(Tool("sox"), {"-n", "-r", "8000", "-c", "1", "-b", "16", other, "synth", "0.5", "sine", "880"});
  const QString otherDoc = writeDoc("other.xml", "other document");
  const QByteArray otherBefore = ReadFile(other);
  openWav(wav);
  fm->setTarget(QStringLiteral("the saved file's"));
  // The empty list shows nothing was reachable mid-save. The checks after it show that the queued
  // attempts changed nothing.
  EXPECT_EQ(saveWhileOtherFilesAreTried(&TfrmFileManager::btnSaveWAVClick, other, path("none.jpg"),
                                        otherDoc),
            QStringList())
      << "nothing to open, load or save while the save runs";
  EXPECT_EQ(RunTool(Tool("sox"), {wav, "-t", "raw", "-"}), samples) << "its own sound";
  EXPECT_EQ(TargetOfText(zmlChunk(wav)), "the saved file's");
  EXPECT_EQ(chunks(wav), (QStringList{"fmt ", "data", "ZML "}));
  EXPECT_EQ(ReadFile(other), otherBefore);
  EXPECT_EQ(formTarget(), "the saved file's") << "the document stays";
  // Only the first open used a dialog; none of the attempts during the save opened one.
  EXPECT_EQ(dialogs.fileDialogs.size(), 1) << "no dialog but the first open";
  // Afterwards everything is as it was.
  EXPECT_TRUE(fm->ui->mnuWAVFile->menuAction()->isEnabled());
  EXPECT_TRUE(fm->ui->mnuOpenZML->isEnabled());
  EXPECT_TRUE(fm->ui->btnWaveFileOpen->isEnabled());
  EXPECT_TRUE(fm->ui->btnJPGFileOpen->isEnabled());
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
}

TEST_F(FileManagerWav, ADocumentTakenFromAWavShowsItsTextAsTheFileCarriesIt) {
  const QString carried = CarriedText(QStringLiteral("carried"));
  TRiff riff;
  riff.LoadFromFile(wav);
  // The ZML chunk is added directly through TRiff, carrying the differently laid out text as ANSI
  // bytes.
  riff.AddChunk(TFourCC("ZML "))->write(ToAnsi(carried));
  riff.SaveToFile(wav);
  // Yes takes the document from the chunk.
  openWav(wav, mrYes);
  EXPECT_EQ(formTarget(), "carried");
  EXPECT_EQ(fm->ui->moZML->toPlainText(), carried) << "line by line, not formatted";
  // The next change of the document shows its own text again.
  fm->GetZML();
  // The memo shows LF line ends, so the document's CRLF text is converted before the comparison.
  EXPECT_EQ(fm->ui->moZML->toPlainText(), fm->docZML->XML().replace("\r\n", "\n"));
}

// ---------------------------------------------------------------------------------------------
// JPG files

class FileManagerJpg : public FileManagerFiles {
 protected:
  void SetUp() override {
    FileManagerFiles::SetUp();
    // A 40×30 binary PPM: the header, then three bytes per pixel. Red comes from x, green from y
    // and blue from x·y, so the picture is not flat.
    QByteArray ppm = "P6\n40 30\n255\n";
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) ppm += Bytes({x * 6, y * 8, (x * y) & 0xFF});
    WriteFile(path("pic.ppm"), ppm);
    jpg = path("pic.jpg");
    // cjpeg writes the JPEG to standard output, which becomes pic.jpg. djpeg's decoded pixels are
    // the reference for later comparisons.
    WriteFile(jpg, RunTool(Tool("cjpeg"), {path("pic.ppm")}));
    pixels = RunTool(Tool("djpeg"), {jpg});
    start();
  }
  void openJpg(const QString& file, int answer = mrOk) {
    if (answer != mrOk) dialogs.answers.push_back(answer);
    pick(file);
    run(&TfrmFileManager::btnJPGFileOpenClick);
  }
  // Reads the comment from the file's bytes in memory, independent of the window.
  QString commentOf(const QString& file) {
    QBuffer b;
    b.setData(ReadFile(file));
    return ExtractComment(b);
  }
  QString jpg;
  QByteArray pixels;
};

TEST_F(FileManagerJpg, TaggedToANewNameThenAgainFromTheFileOnDisk) {
  openJpg(jpg);
  EXPECT_TRUE(fm->ui->edJPGFileName->text().endsWith("pic.jpg"));
  EXPECT_EQ(panel(5), fm->ui->edJPGFileName->text() + " No ZML");
  EXPECT_FALSE(fm->ui->JvImage1->pixmap().isNull()) << "the picture is shown";
  EXPECT_TRUE(fm->ui->ledJPGOpen->active());
  EXPECT_TRUE(fm->ui->btnSaveJPG->isEnabled());
  EXPECT_TRUE(fm->ui->btnSaveAsJPG->isEnabled());

  fm->setTarget(QStringLiteral("tagged"));
  // With no extension given, Save As adds .jpg. Since tagged.jpg does not yet exist, panel 2 says
  // it is being created.
  pick(path("tagged"));
  run(&TfrmFileManager::btnSaveAsJPGClick);
  const QString tagged = path("tagged.jpg");
  ASSERT_TRUE(QFileInfo::exists(tagged));
  EXPECT_EQ(panel(2), "File Does Not Exist so creating");
  EXPECT_EQ(panel(5), "... JPG save complete");
  EXPECT_EQ(fm->msJPG, nullptr) << "the save consumed the picture";
  EXPECT_EQ(RunTool(Tool("djpeg"), {tagged}), pixels) << "libjpeg decodes the same pixels";
  TXMLDocument back;
  back.LoadFromXML(commentOf(tagged));
  EXPECT_EQ(back.XML(), fm->docZML->XML());

  // A second tag: the picture is read again from the file opened (pic.jpg, still untagged).
  fm->setTarget(QStringLiteral("second"));
  // Save writes pic.jpg, the file opened, so panel 2 reports that it exists.
  run(&TfrmFileManager::btnSaveJPGClick);
  EXPECT_EQ(panel(2), "File Exists.  ");
  // The comment text is turned into Latin-1 bytes for the document parser.
  EXPECT_EQ(TargetOfText(commentOf(jpg).toLatin1()), "second");
  EXPECT_EQ(RunTool(Tool("djpeg"), {jpg}), pixels);
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();

  // Opened again, answered Yes: the document comes from the comment.
  fm->setTarget(QStringLiteral("in the form"));
  // Opening the tagged copy asks the question. Yes loads the document from the comment, so its
  // source is text rather than a stream or a file.
  openJpg(tagged, mrYes);
  EXPECT_EQ(dialogs.messages.last(), "File: '" + fm->ui->edJPGFileName->text() + kQuestionTail);
  EXPECT_TRUE(fm->ui->edJPGFileName->text().endsWith("tagged.jpg"));
  EXPECT_EQ(formTarget(), "tagged");
  EXPECT_EQ(fm->docZML->Source(), TXMLSource::Text);
  EXPECT_TRUE(fm->ui->btnSaveJPG->isEnabled());
}

// What the window writes into its status bar about the station's files (named as the analyser
// names its frame files) shows whole, each in its panel.
TEST_F(FileManagerJpg, TheStatusBarShowsWhatItSaysOfTheFilesWhole) {
  // A name shaped like the analyser's frame files. The numbers 2 to 5 appended below name four
  // separate files.
  const QString frame = path("ZOKI_20261213_235958_0004");
  RunTool(Tool("sox"), {"-n", "-r", "8000", "-c", "1", "-b", "16", frame + "2.wav", "synth", "0.25",
                        "sine", "440"});
  // A copy of the WAV without its data chunk, to bring up the corrupt-file message.
  TRiff riff;
  riff.LoadFromFile(frame + "2.wav");
  riff.DeleteChunkByFourCC(TFourCC("data"));
  riff.SaveToFile(frame + "3.wav");
  ASSERT_TRUE(QFile::copy(jpg, frame + "4.jpg"));
  const struct {
    const char* step;
    std::function<void()> act;
    int panel;
    QString starts;
  } steps[] = {
      {"a WAV file without a document",
       [&] {
         pick(frame + "2.wav");
         run(&TfrmFileManager::btnWaveFileOpenClick);
       },
       5, "..."},
      {"a WAV file without samples",
       [&] {
         pick(frame + "3.wav");
         run(&TfrmFileManager::btnWaveFileOpenClick);
       },
       5, "Corrupt file: ..."},
      {"a JPG picture without a document", [&] { openJpg(frame + "4.jpg"); }, 5, "..."},
      {"a JPG picture tagged under a new name",
       [&] {
         pick(frame + "5");
         run(&TfrmFileManager::btnSaveAsJPGClick);
       },
       2, "File Does Not Exist so creating"},
  };
  // Shown first, so the panels have their real widths when each step's texts are checked.
  fm->show();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.act();
    // Each step checks only the start of its panel's text, since the rest holds the long file
    // name.
    EXPECT_TRUE(panel(s.panel).startsWith(s.starts)) << panel(s.panel).toStdString();
    const QStringList cut = zoki::test::TextsThatDoNotFit(fm.get());
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
  }
}

TEST_F(FileManagerJpg, CancelAndUnreadableFilesWriteNothing) {
  fm->setTarget(QStringLiteral("x"));
  const QString field = fm->ui->edJPGFileName->text();
  const QString name = fm->JPGFileName();
  pick(path("out.jpg"));
  run(&TfrmFileManager::btnSaveAsJPGClick);  // no JPG opened at all
  EXPECT_EQ(panel(5), "Nothing saved: no JPG picture is open");
  EXPECT_FALSE(QFileInfo::exists(path("out.jpg")));
  EXPECT_TRUE(fm->ui->gbJPGFile->isEnabled());
  EXPECT_FALSE(busy(fm->ui->gbJPGFile));
  EXPECT_EQ(fm->ui->edJPGFileName->text(), field) << "the name that was not written is not shown";
  EXPECT_EQ(fm->JPGFileName(), name);

  fm->setTarget(QStringLiteral("in the JPG"));
  openJpg(jpg);
  run(&TfrmFileManager::btnSaveJPGClick);
  const QByteArray tagged = ReadFile(jpg);
  // Cancel to the question closes the JPG: the field goes back to "No JPG Selected" and both saves
  // are off.
  openJpg(jpg, mrCancel);
  EXPECT_EQ(fm->ui->edJPGFileName->text(), "No JPG Selected");
  EXPECT_FALSE(fm->ui->ledJPGOpen->active());
  EXPECT_FALSE(fm->ui->btnSaveJPG->isEnabled());
  EXPECT_FALSE(fm->ui->btnSaveAsJPG->isEnabled());
  // A save after Cancel writes nothing, so the tagged bytes stay.
  fm->ui->mnuSaveJPG->trigger();
  EXPECT_EQ(panel(5), "Nothing saved: no JPG picture is open");
  EXPECT_EQ(ReadFile(jpg), tagged);

  // A missing file brings up the invalid-format box with the short name.
  openJpg(path("missing.jpg"));
  EXPECT_EQ(dialogs.messages.last(), "missing.jpg is invalid or not a recognized JPG format");
  EXPECT_FALSE(fm->ui->ledJPGOpen->active());
  EXPECT_FALSE(fm->ui->btnSaveAsJPG->isEnabled());
  fm->ui->mnuSaveJPG->trigger();
  EXPECT_FALSE(QFileInfo::exists(path("missing.jpg")));
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
}

TEST_F(FileManagerJpg, NothingReplacesThePictureOrItsDocumentWhileASaveRuns) {
  const QString other = path("other.jpg");
  QByteArray ppm = "P6\n40 30\n255\n";
  // An all-red 40×30 picture, distinct from pic.jpg.
  for (int i = 0; i < 40 * 30; ++i) ppm += Bytes({255, 0, 0});
  WriteFile(path("other.ppm"), ppm);
  WriteFile(other, RunTool(Tool("cjpeg"), {path("other.ppm")}));
  const QString otherDoc = writeDoc("other.xml", "other document");
  openJpg(jpg);
  fm->setTarget(QStringLiteral("the saved picture's"));
  // A WAV path that does not exist, plus another JPG and another document. The empty list shows
  // none of them was reachable mid-save.
  EXPECT_EQ(saveWhileOtherFilesAreTried(&TfrmFileManager::btnSaveJPGClick, path("none.wav"), other,
                                        otherDoc),
            QStringList());
  EXPECT_EQ(RunTool(Tool("djpeg"), {jpg}), pixels) << "its own picture";
  EXPECT_EQ(TargetOfText(commentOf(jpg).toLatin1()), "the saved picture's");
  EXPECT_EQ(dialogs.fileDialogs.size(), 1) << "no dialog but the first open";
  EXPECT_TRUE(fm->ui->mnuJPGFile->menuAction()->isEnabled());
  EXPECT_TRUE(fm->ui->btnJPGFileOpen->isEnabled());
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
}

TEST_F(FileManagerJpg, ADocumentTakenFromAJpgShowsItsTextAsTheFileCarriesIt) {
  const QString carried = CarriedText(QStringLiteral("carried"));
  QBuffer text;
  text.setData(ToAnsi(carried));
  auto owned = std::make_unique<QBuffer>();
  owned->setData(ReadFile(jpg));
  // Writes the carried text into pic.jpg's comment before the window opens the file.
  AddCommentToStream(jpg, owned, text);
  openJpg(jpg, mrYes);
  EXPECT_EQ(formTarget(), "carried");
  EXPECT_EQ(fm->ui->moZML->toPlainText(), carried) << "line by line, not formatted";
}

// ---------------------------------------------------------------------------------------------
// Saving the station document, the default document, a document that lacks values

TEST_F(FileManagerFiles, ASaveLetsThePendingMessagesThroughWithItsGroupShownBusy) {
  const QString a = writeDoc("a.xml", "A");
  start();
  pick(a);
  run(&TfrmFileManager::btnOpenZMLFileClick);
  bool ran = false, busyThen = false;
  // Queued before the save, so it can run only if the save itself pumps messages. It records
  // whether the ZML group was then both disabled and busy.
  QTimer::singleShot(0, fm.get(), [&] {
    ran = true;
    busyThen = !fm->ui->gbZML->isEnabled() && busy(fm->ui->gbZML);
  });
  run(&TfrmFileManager::btnZMLSaveClick);
  EXPECT_TRUE(ran) << "dispatched during the save, before it returned";
  EXPECT_TRUE(busyThen);
  EXPECT_EQ(panel(1), "Save Complete");
  EXPECT_TRUE(fm->ui->gbZML->isEnabled());
}

TEST_F(FileManagerFiles, OpenEnablesSaveBeforeItsDialogEvenWhenItIsCancelled) {
  start();
  ASSERT_FALSE(fm->ui->btnZMLSave->isEnabled());
  ASSERT_FALSE(fm->ui->mnuSaveZML->isEnabled());
  run(&TfrmFileManager::btnOpenZMLFileClick);  // the dialog cancelled
  // The one dialog shown proves the handler reached it, and Save was already enabled by then.
  EXPECT_EQ(dialogs.fileDialogs.size(), 1);
  EXPECT_TRUE(fm->ui->btnZMLSave->isEnabled());
  EXPECT_TRUE(fm->ui->mnuSaveZML->isEnabled());
}

TEST_F(FileManagerFiles, TheDefaultDocumentNamesTheWindowsOwnWavAndJpgFiles) {
  start();
  // Names set on the window before the default document loads are written into its Files entry,
  // while ZML reads "<default>".
  fm->setWAVFileName(QStringLiteral("/home/station/wav/hit.wav"));
  fm->setJPGFileName(QStringLiteral("/home/station/jpg/hit.jpg"));
  dialogs.answers.push_back(mrYes);
  run(&TfrmFileManager::btnDefaultZMLClick);
  const auto files = GetZOKI_Station(*fm->docZML)->Get_TitleBlock()->Get_Files();
  EXPECT_EQ(files->Get_ZML(), "<default>");
  EXPECT_EQ(files->Get_WAV(), "/home/station/wav/hit.wav");
  EXPECT_EQ(files->Get_JPG(), "/home/station/jpg/hit.jpg");
}

TEST_F(FileManagerFiles, AFileThatLacksAValueStaysTheDocumentAndIsNotRewritten) {
  TXMLDocument doc;
  LoadDefault(doc);
  const auto target = GetZOKI_Station(doc)->Get_TitleBlock()->Get_Target();
  target->Set_TargetName(QStringLiteral("Lacking"));
  // Setting the attribute to an empty QVariant drops it, as the assertion on the saved bytes
  // confirms.
  target->SetAttribute(QStringLiteral("ConstID"), QVariant());
  const QString file = path("lacking.xml");
  doc.SaveToFile(file);
  const QByteArray bytes = ReadFile(file);
  ASSERT_FALSE(bytes.contains("ConstID"));

  // Remembered from the last run, and opened through the dialog.
  writeSettings("[File%20Manager]\nLeft=1\nTop=2\nZMLFile=" + file.toUtf8() + "\n");
  // Run twice: once remembered and loaded at start, once opened through the dialog. Each time the
  // missing ConstID is reported once, the file stays the document, and the file is left unwritten.
  for (bool throughTheDialog : {false, true}) {
    SCOPED_TRACE(throughTheDialog ? "opened" : "remembered");
    dialogs.exceptions.clear();
    start();
    if (throughTheDialog) {
      // The start itself loads the remembered file and reports it. That report is cleared so that
      // only the dialog open's report is counted.
      dialogs.exceptions.clear();
      pick(file);
      run(&TfrmFileManager::btnOpenZMLFileClick);
      EXPECT_TRUE(fm->ui->btnZMLSave->isEnabled());
      EXPECT_TRUE(fm->ui->btnZMLSaveAs->isEnabled());
    }
    ASSERT_EQ(dialogs.exceptions.size(), 1);
    EXPECT_TRUE(dialogs.exceptions[0].contains("ConstID")) << dialogs.exceptions[0].toStdString();
    ASSERT_TRUE(fm->DocumentActive());
    EXPECT_EQ(fm->docZML->Source(), TXMLSource::File);
    EXPECT_EQ(fm->ZMLFileName(), file);
    EXPECT_EQ(formTarget(), "Lacking");
    EXPECT_TRUE(fm->ui->edZMLFileName->text().endsWith("lacking.xml"));
    fm->close();
    EXPECT_EQ(ReadFile(file), bytes) << "a file only read is never written";
    EXPECT_EQ(setting("ZMLFile"), file);
    fm.reset();
  }
  // A store after it is the operator's document as the form has it, as for any file.
  start();
  fm->setConstellationID(21);
  fm->GetZML();
  fm->close();
  EXPECT_TRUE(ReadFile(file).contains("ConstID=\"21\""));
}

TEST_F(FileManagerFiles, EnterInEitherComboBoxBeepsAndPrintSetupHasNoHandler) {
  start();
  for (void (TfrmFileManager::*handler)(QChar&) :
       {&TfrmFileManager::ComboBox1KeyPress, &TfrmFileManager::ComboBox3KeyPress}) {
    const int before = dialogs.beeps;
    // Only Enter (carriage return) beeps; an ordinary key does not.
    QChar key = QLatin1Char('a');
    (fm.get()->*handler)(key);
    EXPECT_EQ(dialogs.beeps, before);
    key = QLatin1Char('\r');
    (fm.get()->*handler)(key);
    EXPECT_EQ(dialogs.beeps, before + 1);
  }
  // The Print Setup item exists, but triggering it opens no print dialog and shows no message.
  EXPECT_EQ(fm->ui->mnuPrintSetup->text(), "Prin&t Setup...");
  fm->ui->mnuPrintSetup->trigger();
  EXPECT_EQ(dialogs.printDialogs, 0);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Dialogs, menus, hints

TEST_F(FileManagerFiles, EachFileDialogWithItsTitleFolderAndFilter) {
  start();
  const QString xml = QStringLiteral("XML Files (*.xml);;ZML Files (*.zml)");
  const QString wav = QStringLiteral("Wav Files (*.wav)");
  // Each row holds a handler and the dialog it records: kind, title, start folder and filter.
  // Nothing is picked, so each dialog is cancelled.
  const struct {
    void (TfrmFileManager::*handler)();
    QStringList dialog;
  } cases[] = {
      {&TfrmFileManager::btnOpenZMLFileClick, {"Open", "ZML File To Open", QDir::homePath(), xml}},
      {&TfrmFileManager::btnZMLSaveAsClick, {"Save", "", QDir::homePath(), xml}},
      // Before any dialog ended, the dialogs without a folder of their own start at home too,
      // never in the folder the station was started from.
      {&TfrmFileManager::btnWaveFileOpenClick, {"Open", "WAV File to modify", QDir::homePath(), wav}},
      {&TfrmFileManager::btnSaveAsWAVClick, {"Save", "", QDir::homePath(), wav}},
      {&TfrmFileManager::btnJPGFileOpenClick, {"Open", "JPG FIle to Open", qEnvironmentVariable("ZOKI_DATA_DIR"), "JPG Files (*.jpg)"}},
      // The pattern, not the text's capitals, decides which files are listed.
      {&TfrmFileManager::btnSaveAsJPGClick, {"Save", "", QDir::homePath(), "JPG Files (*.JPG) (*.jpg)"}},
  };
  for (const auto& c : cases) {
    dialogs.fileDialogs.clear();
    run(c.handler);  // cancelled: nothing else happens
    EXPECT_EQ(dialogs.fileDialogs, QList<QStringList>{c.dialog});
  }
  // Later they start where the last dialog ended; those with a folder of their own keep it.
  pick(path("missing.wav"));
  // missing.wav sits in dir, so the WAV open ends there even though the load fails. The dialogs
  // without a folder of their own then start in dir.
  run(&TfrmFileManager::btnWaveFileOpenClick);
  dialogs.fileDialogs.clear();
  for (auto handler : {&TfrmFileManager::btnSaveAsWAVClick, &TfrmFileManager::btnSaveAsJPGClick,
                       &TfrmFileManager::btnOpenZMLFileClick})
    run(handler);
  ASSERT_EQ(dialogs.fileDialogs.size(), 3);
  EXPECT_EQ(dialogs.fileDialogs[0][2], dir.path());
  EXPECT_EQ(dialogs.fileDialogs[1][2], dir.path());
  // The ZML open dialog has its own folder, home, and ignores where the last dialog ended.
  EXPECT_EQ(dialogs.fileDialogs[2][2], QDir::homePath());
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
}

TEST_F(FileManagerFiles, MenusHintsAndAbout) {
  start();
  fm->FormActivate();
  // The hint text is "short|long". The long part goes to panel 3 while the pointer is on the
  // button, and the short part is the tooltip when hints are on.
  SetHint(fm->ui->btnOpenZMLFile, QStringLiteral("Open|Opens a station document"));
  ApplicationHintFromWidget(fm->ui->btnOpenZMLFile, true);
  EXPECT_EQ(panel(3), "Opens a station document");
  ApplicationHintFromWidget(fm->ui->btnOpenZMLFile, false);
  EXPECT_EQ(panel(3), "");

  int abouts = 0;
  QObject::connect(fm.get(), &TForm::aboutRequested, [&] { ++abouts; });
  fm->ui->mnuAbout->trigger();
  EXPECT_EQ(abouts, 1);

  // With the print dialog declined nothing follows. Once confirmed, the not-implemented message
  // appears.
  dialogs.printConfirmed = false;
  fm->ui->mnuPrint->trigger();
  EXPECT_EQ(dialogs.printDialogs, 1);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  dialogs.printConfirmed = true;
  fm->ui->mnuPrint->trigger();
  EXPECT_EQ(dialogs.messages, QStringList{"This function not implemented yet."});

  // The tooltip the button shows when the mouse rests on it.
  auto tooltipShown = [&] {
    // A tooltip "-" is shown first. Hints that are off leave it in place, while hints that are on
    // replace it with the short hint.
    QToolTip::showText(fm->ui->btnOpenZMLFile->mapToGlobal(QPoint(5, 5)), QStringLiteral("-"), fm->ui->btnOpenZMLFile);
    QHelpEvent rest(QEvent::ToolTip, QPoint(5, 5), fm->ui->btnOpenZMLFile->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(fm->ui->btnOpenZMLFile, &rest);
    return QToolTip::text();
  };
  fm->show();
  EXPECT_EQ(tooltipShown(), "-") << "hints start off: the button's tooltip does not replace what is shown";
  fm->ui->mnuShowHints->trigger();
  EXPECT_TRUE(fm->ui->mnuShowHints->isChecked());
  EXPECT_EQ(fm->ui->LblHints->text(), "Hints On");
  EXPECT_EQ(tooltipShown(), "Open");
  fm->ui->mnuShowHints->trigger();
  EXPECT_EQ(fm->ui->LblHints->text(), "Hints Off");
  EXPECT_EQ(tooltipShown(), "-");
  QToolTip::hideText();

  fm->ui->btnClearLog->click();
  EXPECT_TRUE(fm->ui->moLog->toPlainText().isEmpty());

  // Exit hides the window and closes the document. The window was never moved, so the built-in Top
  // of 312 is written.
  fm->ui->mnuFileExitItem->trigger();
  EXPECT_TRUE(fm->isHidden());
  EXPECT_FALSE(fm->DocumentActive()) << "closing makes the document inactive";
  EXPECT_EQ(setting("Top"), "312");
}

}  // namespace
}  // namespace zoki::test
