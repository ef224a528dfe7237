// The query's reading of its result: a page at a time for the views, the rest in the background
// as soon as the window is free, within the bound of what the query holds.
#include <QElapsedTimer>

#include "database/DBQuery.h"

namespace zoki {
namespace {

// Roughly what a value takes in memory, for the bound of the rows a query holds.
qint64 cellBytes(const QVariant& v) {
  constexpr qint64 kVariant = sizeof(QVariant), kShared = 32;
  switch (v.metaType().id()) {
    case QMetaType::QString:
      return kVariant + kShared + 2 * qint64(static_cast<const QString*>(v.constData())->size());
    case QMetaType::QByteArray:
      return kVariant + kShared + qint64(static_cast<const QByteArray*>(v.constData())->size());
    default:
      return kVariant;
  }
}

}  // namespace

qint64 TDBQuery::rowBytes(const TRow& row) {
  qint64 bytes = 64;
  for (const QVariant& v : row) bytes += cellBytes(v);
  return bytes;
}

QString TDBQuery::boundText() const {
  return "the first " + QString::number(rows_.size()) + " rows are shown (" +
         QString::number(HeldBytesLimit / (1024 * 1024)) + " MB); the text returns more";
}

void TDBQuery::readRows(const TReadLimit& limit, bool inRun) {
  if (!reading_) return;
  const int before = KnownRows();
  const qint64 start = heldBytes_;
  QElapsedTimer clock;
  clock.start();
  TMyRow row;
  while (reading_) {
    if (!draining_) {
      if (limit.upTo >= 0 && rows_.size() > limit.upTo) break;
      if (limit.bytes >= 0 && heldBytes_ - start >= limit.bytes) break;
    }
    if (limit.ms >= 0 && clock.elapsed() >= limit.ms) break;
    bool got = false;
    try {
      got = session_ && session_->Next(&row);
    } catch (const std::exception& e) {
      if (inRun && rows_.isEmpty() && !draining_) {
        reading_ = false;
        session_.reset();
        throw;  // the run failed before any row: nothing to show
      }
      readFailed(e, inRun);
      break;
    }
    if (!got) {
      reading_ = false;
      break;
    }
    if (draining_) continue;
    if (filterColumn_ >= 0 && (filterKey_.isNull() || row[filterColumn_].isNull() ||
                               row[filterColumn_].toString() != filterKey_.toString())) {
      continue;
    }
    const qint64 size = rowBytes(row);
    if (heldBytes_ + size > HeldBytesLimit && !rows_.isEmpty()) {
      if (mayLeave_) {
        endReading();
        cutAt(boundText());
        break;
      }
      // A statement that writes or locks runs to its end; the rest of its rows are dropped.
      draining_ = true;
      continue;
    }
    if (keyColumn_ >= 0 && !row[keyColumn_].isNull()) {
      keyRows_.insert(row[keyColumn_].toLongLong(), int(rows_.size()));
    }
    heldBytes_ += size;
    rows_ << std::move(row);
    row = TMyRow();
  }
  if (draining_ && !reading_) {
    draining_ = false;
    cutAt(boundText());
  }
  if (!reading_) placePosted();
  knownGrew(before);
}

void TDBQuery::readFailed(const std::exception& e, bool inRun) {
  const bool pastBound = draining_;
  reading_ = false;
  draining_ = false;
  session_.reset();
  const QString why = QString::fromUtf8(e.what());
  // The rows that came stay; the ones after them are not shown as if there were none.
  cutAt(pastBound ? boundText() + ", and then failed: " + why
                  : QString::number(rows_.size()) + " rows are shown; the rest could not be read: " + why);
  if (inRun) {
    const auto* my = dynamic_cast<const EMyError*>(&e);
    lateError_ = std::make_unique<EMyError>(my ? my->ErrorCode : 0, why);
  }
}

void TDBQuery::endReading() {
  background_.stop();
  // The server stops sending what the query leaves unread, and ends the statement.
  if (reading_ && session_ && session_->Reading()) session_->Abandon();
  if (session_ && !session_->Usable()) session_.reset();
  reading_ = false;
  draining_ = false;
}

void TDBQuery::cutAt(const QString& why) {
  cut_ = true;
  setRemark(why);
  emit Note(TableName + ": " + why);
}

void TDBQuery::placePosted() {
  if (keyColumn_ < 0) return;
  for (int i = 0; i < posted_.size(); ++i) {
    if (!posted_[i][keyColumn_].isNull()) {
      keyRows_.insert(posted_[i][keyColumn_].toLongLong(), int(rows_.size()) + i);
    }
  }
}

void TDBQuery::knownGrew(int before) {
  const int now = KnownRows();
  if (now <= before) return;
  if (!viewsHeld()) emit RowsKnown(now);
}

void TDBQuery::readInBackground() {
  readRows({-1, -1, kReadSliceMs}, false);
  if (reading_) background_.start();
}

bool TDBQuery::CanFetchMore() const { return active_ && reading_; }

void TDBQuery::FetchMore() {
  if (CanFetchMore()) readRows({int(rows_.size()) + kPageRows - 1, -1, -1}, false);
}

void TDBQuery::FinishReading() {
  if (CanFetchMore()) readRows({}, false);
}

int TDBQuery::RecordCount() {
  if (!active_) return 0;
  FinishReading();
  return KnownRows();
}

}  // namespace zoki
